// One journey through the page as a new user takes it, by keyboard and mouse only: the name and the
// place told and asked back, the air and the weather at home, the panels and an Actions entry that
// leads back to its message, and a Claude key that Anthropic refuses. The outside services answer
// with small recorded responses shaped like theirs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openPage, json } from './harness.mjs';

const browser = sharedBrowser();

const routes = {
  'https://geocoding-api.open-meteo.com/**': (route) => json(route, { generationtime_ms: 0.4, results: [
    { id: 2988507, name: 'Paris', latitude: 48.85, longitude: 2.35, country: 'France', country_code: 'FR', timezone: 'Europe/Paris' }] }),
  'https://api.open-meteo.com/**': (route) => json(route, { latitude: 48.85, longitude: 2.35, timezone: 'Europe/Paris',
    current: { time: '2025-03-01T10:00', interval: 900, temperature_2m: 12.4, weather_code: 3, is_day: 1 },
    daily: { time: ['2025-03-01', '2025-03-02'], weather_code: [61, 3], temperature_2m_max: [14, 15], temperature_2m_min: [6, 7],
      precipitation_probability_max: [70, 10] } }),
  'https://air-quality-api.open-meteo.com/**': (route) => json(route, { current: { time: '2025-03-01T10:00', us_aqi: 42, pm2_5: 8.2, pm10: 14.1 } }),
  'https://api.anthropic.com/**': (route) => (route.request().method() === 'OPTIONS'
    ? route.fulfill({ status: 204, headers: { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*', 'access-control-allow-methods': 'POST, OPTIONS' } })
    : json(route, { type: 'error', error: { type: 'authentication_error', message: 'invalid x-api-key' } }, 401)),
};

test('a first visit: told and asked back, the weather and air at home, the panels, and a refused Claude key', async () => {
  const { page, context, errors, outside } = await openPage(browser, { path: '/index.html', routes, context: { timezoneId: 'UTC', locale: 'en-GB' } });
  // Typing anywhere goes into the box; Enter sends, and the answer comes in under the message.
  const say = async (text, answer) => {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await page.waitForFunction(([t, a]) => {
      const you = [...document.querySelectorAll('#log .you')].at(-1);
      let next = you && you.textContent === t ? you.nextElementSibling : null;
      while (next && !next.matches('.ai')) next = next.nextElementSibling; // past the message's row
      return next && !next.matches('.thinking') && next.textContent.includes(a);
    }, [text, answer]);
  };
  await page.waitForFunction(() => !document.body.classList.contains('intro'));
  await say('call me Sam', 'Nice to meet you, Sam!');
  await say('I live in Paris', 'Got it: you live in Paris, France.');
  await say('where do I live?', 'You live in Paris.');
  await say('how is the air quality?', 'The air in Paris now is good');
  await say('weather', 'Today in Paris: light rain, 6° to 14°');

  // Escape brings the panels in; the weather's entry in Actions leads back to the message that asked.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.body.classList.contains('full'));
  await page.locator('#done-list .done-item', { hasText: 'Looked up the weather for Paris' }).click();
  await page.waitForFunction(() => document.querySelector('#log .you.found')?.textContent === 'weather');

  // "/" lists Connect Claude; a key Anthropic refuses keeps the form up with its reason, and Escape cancels.
  await page.keyboard.type('/claude');
  await page.locator('#results .res.sel', { hasText: 'Connect Claude' }).waitFor();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.classList.contains('sheet'));
  assert.equal(await page.locator('#sheet-title').textContent(), 'Connect Claude');
  await page.keyboard.type('sk-ant-api03-not-a-real-key');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('sheet-error').textContent !== '');
  assert.equal(await page.locator('#sheet-error').textContent(), 'Anthropic didn\'t accept that key: invalid x-api-key');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.body.classList.contains('sheet'));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'input');

  // The refused key's 401 is the browser's own report of the answer; nothing else may complain.
  assert.deepEqual(errors.filter((e) => !/status of 401/.test(e)), []);
  assert.deepEqual(outside, []);
  await context.close();
});
