// The written answers' tests open the real page (host and screen) with the outside services answered
// by recorded responses shaped like theirs: Wikipedia's action API, Open-Meteo's geocoding, forecast and
// air-quality APIs, and small pages for what only shows (maps, Google, YouTube's player). A request to
// any other outside host is refused and reported in `outside`.
import { BASE as ORIGIN, launch, recordScreen, fakeShell, keepStorage as keep } from './harness.mjs';

export { launch };
export const BASE = ORIGIN + '/';
export const PAGE_URL = new URL('index.html', BASE).href;
// The app's shell as these answers need it: the user's name, and no files.
const SHELL = { about: { name: 'Robin Quillfeather' }, search_files: [] };

// Pages that only show: answered so the frames load without reaching out.
const SHOWN = ['wikipedia.org', 'www.openstreetmap.org', 'www.google.com', 'maps.google.com', 'www.youtube.com', 'www.bbc.com'];

// A stand-in for YouTube's embedded player that speaks its window-message protocol: it records every
// message it gets, answers "listening" with its state, and lets a test make it say things.
export const PLAYER = `<!doctype html><title>YouTube</title><p>Player</p><script>
window.got = [];
addEventListener('message', (e) => {
  let m; try { m = JSON.parse(e.data); } catch (err) { return; }
  got.push(m);
  if (m.event === 'listening' && !window.quiet) parent.postMessage(JSON.stringify({ event: 'initialDelivery', info: { playerState: -1, muted: true } }), '*');
});
window.say = (m) => parent.postMessage(JSON.stringify(m), '*');
window.quiet = new URLSearchParams(location.search).get('start') === '7';
</script>`;

// routes: { 'https://host/path**': (route, url) => response body (an object for JSON) or a promise of one,
// or undefined to leave the request hanging }. Each request is recorded in `asked`.
export async function open(browser, opts = {}) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    screen: { width: 1920, height: 1200 },
    timezoneId: opts.timezoneId || 'UTC',
    locale: 'en-GB',
  });
  const outside = [];
  const asked = [];
  const routes = opts.routes || {};
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin === new URL(BASE).origin) return route.continue();
    asked.push(url.href);
    const key = Object.keys(routes).find((k) => url.href.startsWith(k));
    if (key) {
      const body = await routes[key](url);
      if (body === undefined) return; // never answered
      if (typeof body === 'number') return route.fulfill({ status: body, body: 'error' });
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify(body), headers: { 'access-control-allow-origin': '*' } });
    }
    if (url.hostname === 'www.youtube-nocookie.com') return route.fulfill({ contentType: 'text/html', body: PLAYER });
    if (SHOWN.includes(url.hostname)) return route.fulfill({ contentType: 'text/html', body: '<title>Shown</title><p>Shown</p>' });
    outside.push(url.href);
    return route.abort();
  });
  const errors = [];
  context.on('weberror', (e) => errors.push(String(e.error())));
  await context.addInitScript(recordScreen);
  if (opts.storage) await context.addInitScript(keep, opts.storage);
  if (opts.app) await context.addInitScript(fakeShell, SHELL);
  for (const script of [].concat(opts.init || [])) await context.addInitScript(script);
  const page = await context.newPage();
  if (opts.clock) await page.clock.setFixedTime(opts.clock); // Date only: timers keep running
  // Timers on Playwright's clock: time flows as usual, and a test may move it on with page.clock.runFor.
  if (opts.timers) await page.clock.install();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(PAGE_URL);
  await page.waitForFunction(() => window.__co.some((c) => c.name === 'doneList'));
  return makeHost(page, { context, errors, outside, asked });
}

function makeHost(page, extra) {
  const calls = (name) => page.evaluate((n) => window.__co.filter((c) => !n || c.name === n), name ?? null);
  let sent = 0;
  const host = {
    ...extra,
    page,
    calls,
    shell: (command) => page.evaluate((c) => (window.__shell || []).filter((s) => !c || s.command === c), command ?? null),
    post: (msg) => page.evaluate((m) => window.webkit.messageHandlers.tolvane.postMessage(JSON.stringify(m)), msg),
    // Sends a text and gives the id its answer will have (its number among the user's messages), once
    // the host has taken it. Waiting keeps texts sent one after another in their order: on Playwright's
    // clock, a zero-delay timer set while the clock is between two of its own timers fires a tick late,
    // after one set later, so two texts in flight at once could be taken the other way round.
    send: async (text) => {
      sent += 1;
      await host.post({ type: 'send', text });
      await page.waitForFunction((n) => window.__co.filter((c) => c.name === 'user').length >= n, sent);
      return 'a' + sent;
    },
    kept: (key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key),
    waitFor: (name, n = 1) => page.waitForFunction(([k, m]) => window.__co.filter((c) => c.name === k).length >= m, [name, n]),
    // The whole text of answer `id` once it is done, with the Actions entries made for its message.
    answer: async (id, timeout) => {
      await page.waitForFunction((a) => window.__co.some((c) => c.name === 'aiDone' && c.args[0] === a), id, { timeout });
      const all = await calls();
      return all.filter((c) => c.name === 'ai' && c.args[0] === id).map((c) => c.args[1]).join('');
    },
    // Texts of the Actions entries made for the n-th user message (1-based).
    doneFor: async (n) => {
      const all = await calls();
      const you = all.filter((c) => c.name === 'user')[n - 1].args[0];
      return all.filter((c) => c.name === 'done' && c.args[0].prompt_id === you).map((c) => c.args[0].text);
    },
    viewFrame: () => page.evaluate(() => {
      const f = document.getElementById('demo-view');
      return f && { src: f.getAttribute('src'), srcdoc: f.getAttribute('srcdoc'), display: f.style.display };
    }),
    close: () => extra.context.close(),
  };
  return host;
}

// Recorded answers, shaped like the services' own.
export const geo = (name, country, lat, lon) => ({ results: [{ id: 1, name, latitude: lat, longitude: lon, country, country_code: 'XX', timezone: 'UTC' }], generationtime_ms: 0.5 });
export const NO_GEO = { generationtime_ms: 0.4 };

export function forecastOf({ code = [61, 3], min = [24.2, 25], max = [31.6, 32], rain = [70, 10], current = { temperature_2m: 28.4, weather_code: 2, is_day: 1 } } = {}) {
  const daily = { time: ['2025-03-01', '2025-03-02'], weather_code: code, temperature_2m_max: max, temperature_2m_min: min };
  if (rain) daily.precipitation_probability_max = rain;
  return { latitude: 1.3, longitude: 103.8, timezone: 'Asia/Singapore', current_units: {}, current: current && { time: '2025-03-01T10:00', interval: 900, ...current }, daily_units: {}, daily };
}

export const wikiPages = (...pages) => ({ batchcomplete: true, query: { pages: pages.map((p, i) => ({ pageid: 100 + i, ns: 0, index: p.index ?? i + 1, title: p.title, extract: p.extract, fullurl: 'https://en.wikipedia.org/wiki/' + p.title.replace(/ /g, '_') })) } });
