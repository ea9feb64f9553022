// The time in other places and their time zones: cities, zones' short names, countries and states, summer
// time, and places found on the map (its service replaced by a stand-in fetch).
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { timeIn, timeZone } from '../../../page/src/host/written/zones.js';

const WINTER = Date.UTC(2025, 0, 15, 12, 0);
const SUMMER = Date.UTC(2025, 6, 15, 12, 0);
const MINUS = '\u2212';
// The time of day in a zone as the page says it, in the machine's own language.
const at = (now, timeZone) => new Date(now).toLocaleTimeString([], { timeZone, hour: 'numeric', minute: '2-digit' });

test('the time in a city, a zone\'s short name, or a state; summer time follows the date', (t) => {
  const cases = [
    [WINTER, 'what time is it in tokyo', 'Asia/Tokyo', 'Tokyo (Japan Standard Time, UTC+9)'],
    [WINTER, 'time in new york', 'America/New_York', `New York (Eastern Standard Time, UTC${MINUS}5)`],
    [WINTER, 'what time is it in IST', 'Asia/Kolkata', 'IST (India Standard Time, UTC+5:30)'],
    [WINTER, 'time in london', 'Europe/London', 'London (Greenwich Mean Time, UTC)'],
    [WINTER, 'time in adelaide', 'Australia/Adelaide', 'Adelaide (Australian Central Daylight Time, UTC+10:30)'],
    // Cities the browser may list by their old names (Europe/Kiev, Asia/Calcutta), by either name.
    [WINTER, 'time in kyiv', 'Europe/Kyiv', 'Kyiv (Eastern European Standard Time, UTC+2)'],
    [WINTER, 'time in kiev', 'Europe/Kyiv', 'Kiev (Eastern European Standard Time, UTC+2)'],
    [WINTER, 'time in kolkata', 'Asia/Kolkata', 'Kolkata (India Standard Time, UTC+5:30)'],
    [WINTER, 'time in kathmandu', 'Asia/Kathmandu', 'Kathmandu (Nepal Time, UTC+5:45)'],
    [WINTER, 'what time is it in punta gorda florida', 'America/New_York',
      `Florida (Eastern Standard Time, UTC${MINUS}5)`],
    [SUMMER, 'time in london', 'Europe/London', 'London (British Summer Time, UTC+1)'],
    [SUMMER, 'time in new york', 'America/New_York', `New York (Eastern Daylight Time, UTC${MINUS}4)`],
    [SUMMER, 'time in adelaide', 'Australia/Adelaide', 'Adelaide (Australian Central Standard Time, UTC+9:30)'],
  ];
  t.mock.timers.enable({ apis: ['Date'], now: WINTER });
  const got = cases.map(([now, typed]) => { t.mock.timers.setTime(now); return timeIn(typed)?.text; });
  assert.deepEqual(got, cases.map(([now, , zone, place]) => `It's ${at(now, zone)} in ${place}.`));
  assert.deepEqual(timeIn('what time is it'), { text: `It's ${at(SUMMER)}.` });
});

test('the zone a place is on, and the zone of this device', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: SUMMER });
  const cases = [
    ['what time zone is tokyo in', 'Asia/Tokyo', 'Tokyo is on Japan Standard Time (UTC+9)'],
    ['pst time zone', 'America/Los_Angeles', `PST is on Pacific Daylight Time (UTC${MINUS}7)`],
    ['which time zone is arizona', 'America/Phoenix', `Arizona is on Mountain Standard Time (UTC${MINUS}7)`],
    ['time zone in india', 'Asia/Kolkata', 'India is on India Standard Time (UTC+5:30)'],
  ];
  assert.deepEqual(cases.map(([typed]) => timeZone(typed)?.text),
    cases.map(([, zone, words]) => `${words}: it's ${at(SUMMER, zone)} there now.`));
  assert.match(timeZone('what is my time zone').text,
    /^This device is on .+ \(UTC[^)]*\), the zone of .+: it's .+ now\.$/);
  // Asked the time, a question about a zone is answered with the time.
  assert.match(timeZone('what time is it in est').text, /^It's .+ in EST \(Eastern Daylight Time, UTC.4\)\.$/);
});

test('a place the tables don\'t name is found on the map, or said not found', async (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: WINTER });
  const found = { results: [{ name: 'Springfield', country: 'United States', latitude: 39.8, longitude: -89.65,
    timezone: 'America/Chicago' }] };
  const asked = [];
  let reply = found;
  t.mock.method(globalThis, 'fetch', async (url) => { asked.push(new URL(url)); return Response.json(reply); });

  const a = timeIn('what time is it in springfield');
  assert.equal(a.text, undefined);
  assert.equal(asked.length, 0, 'looked up only when the answer is wanted');
  assert.deepEqual(await a.later(),
    { text: `It's ${at(WINTER, 'America/Chicago')} in Springfield (Central Standard Time, UTC${MINUS}6).` });
  assert.equal(asked[0].searchParams.get('name'), 'springfield');

  reply = { results: [] };
  assert.match((await timeZone('time zone of nowhereville').later()).text, /^I couldn't find Nowhereville on the map/);
});

test('a place is found by its own name: a name only like it is another place, said not found', async (t) => {
  const { weather } = await import('../../../page/src/host/lookups/places.js');
  const place = (name, admin1, lat) => ({ name, admin1, country: 'United States', latitude: lat, longitude: -90,
    timezone: 'America/Chicago' });
  // Open-Meteo's search answers with its nearest names, as it does for a name it has not got.
  const SEARCH = {
    atlantiss: [place('Atlantis', 'Florida', 26.6)],
    springfield: [place('Springfield', 'Missouri', 37.2), place('Springfield', 'Illinois', 39.8)],
    bombay: [{ ...place('Mumbai', 'Maharashtra', 19.07), country: 'India', timezone: 'Asia/Kolkata' }],
  };
  const asked = [];
  t.mock.method(globalThis, 'fetch', async (url) => {
    const u = new URL(url);
    asked.push(u);
    if (u.pathname === '/v1/forecast') {
      return Response.json({ daily: { time: ['2025-03-01'], weather_code: [3], temperature_2m_max: [12],
        temperature_2m_min: [4] } });
    }
    return Response.json({ results: SEARCH[u.searchParams.get('name').toLowerCase()] ?? [], generationtime_ms: 0.5 });
  });
  assert.equal((await weather('weather in Atlantiss').later()).text,
    'I couldn\'t find Atlantiss on the map, so I have no weather for it. Is there another name for it, or a town near it?');
  assert.ok(!asked.some((u) => u.pathname === '/v1/forecast'), 'no forecast for a place not asked about');
  assert.match((await timeIn('what time is it in atlantiss').later()).text, /^I couldn't find Atlantiss on the map/);

  assert.equal((await weather('weather in Springfield, Illinois').later()).text, 'Today in Springfield: cloudy, 4° to 12°.');
  assert.equal(asked.at(-2).searchParams.get('name'), 'Springfield');
  assert.equal(asked.at(-1).searchParams.get('latitude'), '39.8');
  // Another name of the same place is that place.
  assert.equal((await weather('weather in Bombay').later()).text, 'Today in Mumbai: cloudy, 4° to 12°.');
});
