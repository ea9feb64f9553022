// The written answers' tests open the real page (host and screen) with the outside services answered
// by recorded responses shaped like theirs: Wikipedia's action API, Open-Meteo's geocoding, forecast and
// air-quality APIs, and small pages for what only shows (maps, Google, YouTube's player). A request to
// any other outside host is refused and reported in `outside`.
import assert from 'node:assert/strict';
import { sharedBrowser, openPage, hostDriver, UTC_EN_GB, recordScreen, fakeShell, keepStorage } from './harness.mjs';

export { sharedBrowser };
// The app's shell as these answers need it: the user's name, and no files.
const SHELL = { about: { name: 'Robin Quillfeather' }, search_files: [] };

// Pages that only show: answered so the frames load without reaching out.
const SHOWN = ['wikipedia.org', 'www.openstreetmap.org', 'www.google.com', 'maps.google.com', 'www.youtube.com',
  'www.bbc.com'];

// A stand-in for YouTube's embedded player that speaks its window-message protocol: it records every
// message it gets, answers "listening" with its state, and lets a test make it say things.
export const PLAYER = `<!doctype html><title>YouTube</title><p>Player</p><script>
window.got = [];
addEventListener('message', (e) => {
  let m; try { m = JSON.parse(e.data); } catch (err) { return; }
  got.push(m);
  if (m.event === 'listening' && !window.quiet) {
    parent.postMessage(JSON.stringify({ event: 'initialDelivery', info: { playerState: -1, muted: true } }), '*');
  }
});
window.say = (m) => parent.postMessage(JSON.stringify(m), '*');
window.quiet = new URLSearchParams(location.search).get('start') === '7';
</script>`;

// routes: { 'https://host/path**': (url) => response body (an object for JSON) or a promise of one,
// or undefined to leave the request hanging }. Each request is recorded in `asked`.
// timezoneId (UTC by default); storage: local-storage values set before the first load; app: the desktop
// app's fake shell; init: scripts run before the page's own; clock: the page's Date fixed there (its
// timers keep running); timers: the page's timers on a clock the test moves; beforeLoad: run with the page before
// it loads (to route its own requests).
export async function open(browser, opts = {}) {
  const asked = [];
  const routes = opts.routes || {};
  const { page, context, errors, outside } = await openPage(browser, {
    path: '/index.html',
    viewport: { width: 1280, height: 800 },
    context: { ...UTC_EN_GB, screen: { width: 1920, height: 1200 }, timezoneId: opts.timezoneId || 'UTC' },
    answer: (url) => {
      asked.push(url.href);
      const key = Object.keys(routes).find((k) => url.href.startsWith(k));
      if (key) return (route) => recorded(route, routes[key](url));
      if (url.hostname === 'www.youtube-nocookie.com') {
        return (route) => route.fulfill({ contentType: 'text/html', body: PLAYER });
      }
      if (SHOWN.includes(url.hostname)) {
        return (route) => route.fulfill({ contentType: 'text/html', body: '<title>Shown</title><p>Shown</p>' });
      }
      return null;
    },
    init: [recordScreen, ...(opts.storage ? [[keepStorage, opts.storage]] : []),
      ...(opts.app ? [[fakeShell, SHELL]] : []), ...[].concat(opts.init || [])],
    beforeLoad: async (p) => {
      if (opts.clock) await p.clock.setFixedTime(opts.clock); // Date only: timers keep running
      // Timers on Playwright's clock: time flows as usual, and a test may move it on with page.clock.runFor.
      if (opts.timers) await p.clock.install();
      if (opts.beforeLoad) await opts.beforeLoad(p);
    },
  });
  await page.waitForFunction(() => window.__co.some((c) => c.name === 'doneList'));
  return makeHost(page, { context, errors, outside, asked });
}

// A recorded answer: a body (an object for JSON), a status number, or undefined: never answered.
async function recorded(route, answer) {
  const body = await answer;
  if (body === undefined) return undefined;
  if (typeof body === 'number') return route.fulfill({ status: body, body: 'error' });
  return route.fulfill({ contentType: 'application/json', body: JSON.stringify(body),
    headers: { 'access-control-allow-origin': '*' } });
}

function makeHost(page, extra) {
  let sent = 0;
  const host = {
    ...extra,
    ...hostDriver(page),
    page,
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
    // Texts of the Actions entries made for the n-th user message (1-based).
    doneFor: async (n) => {
      const all = await host.calls();
      const you = all.filter((c) => c.name === 'user')[n - 1].args[0];
      return all.filter((c) => c.name === 'done' && c.args[0].prompt_id === you).map((c) => c.args[0].text);
    },
    close: () => extra.context.close(),
  };
  return host;
}

// Sends every text at once (each answer is worked out when its text arrives, in order) and checks each
// answer's words (the whole text's start, a pattern, or a test) and, when given, the Actions entries made
// for it.
export async function table(host, cases) {
  const ids = [];
  for (const [text] of cases) ids.push(await host.send(text));
  for (const [i, [text, words, done]] of cases.entries()) {
    const said = await host.answer(ids[i]);
    if (words instanceof RegExp) assert.match(said, words, text);
    else if (typeof words === 'function') assert.ok(words(said), text + ' → ' + said);
    else assert.ok(said.startsWith(words), text + ' → ' + said);
    if (done) assert.deepEqual(await host.doneFor(Number(ids[i].slice(1))), done, text);
  }
}

// Recorded answers, shaped like the services' own.
export const geo = (name, country, lat, lon) => ({ results: [{ id: 1, name, latitude: lat, longitude: lon, country,
  country_code: 'XX', timezone: 'UTC' }], generationtime_ms: 0.5 });
export const NO_GEO = { generationtime_ms: 0.4 };

export function forecastOf({ code = [61, 3], min = [24.2, 25], max = [31.6, 32], rain = [70, 10],
  current = { temperature_2m: 28.4, weather_code: 2, is_day: 1 } } = {}) {
  const daily = { time: ['2025-03-01', '2025-03-02'], weather_code: code, temperature_2m_max: max,
    temperature_2m_min: min };
  if (rain) daily.precipitation_probability_max = rain;
  return { latitude: 1.3, longitude: 103.8, timezone: 'Asia/Singapore', current_units: {},
    current: current && { time: '2025-03-01T10:00', interval: 900, ...current }, daily_units: {}, daily };
}

export const wikiPages = (...pages) => ({ batchcomplete: true, query: { pages: pages.map((p, i) => ({ pageid: 100 + i,
  ns: 0, index: p.index ?? i + 1, title: p.title, extract: p.extract,
  fullurl: 'https://en.wikipedia.org/wiki/' + p.title.replace(/ /g, '_') })) } });
