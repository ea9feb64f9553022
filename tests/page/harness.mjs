// Shared pieces of the page tests: Chromium as this machine runs it, one browser for a file's tests, the
// one way a test opens a page (its errors collected, the outside world kept out), and the scripts the
// fixtures run in the page.
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const BASE = process.env.TOLVANE_URL || 'http://127.0.0.1:42851';
export const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test-artifacts');
const ORIGIN = new URL(BASE).origin;

// Without the background-networking flags Chromium keeps dialling Google's hosts,
// which this machine's closed network refuses.
const FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic',
];

// `args`: flags beyond these, such as resolver rules.
export function launch({ args = [] } = {}) {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: [...FLAGS, ...args] });
}

// The one browser a test file's tests share: launched by `start` before the first of them (or the first of
// the suite it is called in) and closed after the last. What is asked of it goes to the browser launched.
export function sharedBrowser(start = () => launch()) {
  let launched;
  before(async () => { launched = await start(); });
  after(() => launched?.close());
  return new Proxy({}, {
    get(_, name) {
      const value = launched[name];
      return typeof value === 'function' ? value.bind(launched) : value;
    },
  });
}

// Waits are for a state, and their time limit is only a safety net: on a machine busy with other work
// a page may take many seconds to get there, so every context's waits get a generous limit.
export const WAIT_LIMIT_MS = 90_000;

// The time zone and language most tests fix, so that dates and words read the same on any machine.
export const UTC_EN_GB = { timezoneId: 'UTC', locale: 'en-GB' };

const fromServer = (url) => url.origin === ORIGIN || ['data:', 'blob:', 'about:'].includes(url.protocol);

// Opens a page of the server in a fresh context (its own storage). Options:
//   path        what to open under BASE ('/' by default); null opens nothing, the caller navigates
//   waitUntil   the load state to wait for ('load' by default)
//   viewport    { width, height }, 1280 × 820 by default (the app's window)
//   context     further options for browser.newContext (timezoneId, locale, screen, isMobile, hasTouch,
//               reducedMotion, javaScriptEnabled, userAgent…)
//   init        scripts run before the page's own, in this order: each a function, source text, or a
//               [function, argument] pair
//   routes      { pattern: (route) => … }: answers for some requests, such as a stand-in for a served script
//   answer      (url) => a handler (route) => … for a request leaving the server's origin, or nothing: that
//               request is then refused and its address kept in `outside`
//   intercept   false: no request is intercepted, so Chromium sends its own CORS preflights and its
//               resolver decides where a host name leads (answer and outside then do nothing)
//   consoleErrors  false: console errors are not counted in `errors` (a refused key logs one)
//   beforeLoad  (page) => … once the page exists and before it loads: clocks, listeners
// Returns { page, context, errors, consoled, outside }: `errors` gathers uncaught exceptions (of every
// page and frame of the context) and the page's console errors, `consoled` its every console message.
export async function openPage(browser, { path = '/', waitUntil = 'load', viewport = { width: 1280, height: 820 },
  context: contextOptions = {}, init = [], routes = {}, answer = () => null, intercept = true,
  consoleErrors = true, beforeLoad } = {}) {
  const context = await browser.newContext({ viewport, ...contextOptions });
  context.setDefaultTimeout(WAIT_LIMIT_MS);
  const errors = [];
  const consoled = [];
  const outside = [];
  context.on('weberror', (e) => errors.push(String(e.error()?.stack || e.error())));
  if (intercept) {
    await context.route((url) => !fromServer(url), (route) => {
      const url = new URL(route.request().url());
      const handler = answer(url);
      if (handler) return handler(route);
      outside.push(url.href);
      return route.abort('blockedbyclient');
    });
  }
  for (const [pattern, handler] of Object.entries(routes)) await context.route(pattern, handler);
  for (const script of [].concat(init)) {
    if (Array.isArray(script)) await context.addInitScript(script[0], script[1] ?? null);
    else await context.addInitScript(script);
  }
  const page = await context.newPage();
  page.on('console', (message) => {
    consoled.push(message.text());
    if (consoleErrors && message.type() === 'error') errors.push(message.text());
  });
  if (beforeLoad) await beforeLoad(page);
  if (path != null) await page.goto(BASE + path, { waitUntil });
  return { page, context, errors, consoled, outside };
}

// Answers a routed request with JSON, as the outside services do.
export function json(route, body, status = 200) {
  return route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body),
    headers: { 'access-control-allow-origin': '*' } });
}

export function artifact(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

// ---- init scripts, run in the page before its own --------------------------------------------------

// Records every call into the screen's interface as the screen defines it; the real screen still draws.
export function recordScreen() {
  window.__co = [];
  let co;
  Object.defineProperty(window, 'CO', {
    configurable: true,
    get: () => co,
    set(screen) {
      co = new Proxy(screen, {
        get(target, name) {
          const f = target[name];
          if (typeof f !== 'function') return f;
          return (...args) => {
            window.__co.push({ name, args: JSON.parse(JSON.stringify(args ?? null)) });
            return f.apply(target, args);
          };
        },
      });
    },
  });
}

// A desktop shell that records each command and answers from a table: a value resolves, { reject } rejects.
// As the shell does, it reports a site's load once it has shown it, unless `siteLoads` is false (the test
// then tells the page itself how the load went).
export function fakeShell(answers) {
  window.__shell = [];
  window.__answers = answers;
  window.shellBridge = {
    invoke(command, args) {
      window.__shell.push({ command, args });
      const a = window.__answers[command];
      if (a && a.reject) return Promise.reject(a.reject);
      if (command === 'show_site' && window.__answers.siteLoads !== false) {
        setTimeout(() => window.tolvaneApp && window.tolvaneApp({ url: args.url }), 0);
      }
      return Promise.resolve(a === undefined ? null : a);
    },
  };
}

// Seeds local storage once per tab, so a reload sees what the page itself kept.
export function keepStorage(storage) {
  try {
    if (sessionStorage.getItem('__kept')) return;
    sessionStorage.setItem('__kept', '1');
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, JSON.stringify(v));
  } catch (e) { /* a frame without storage (the side panel's parent) */ }
}

// A pop-up blocker that stops every new tab. Test code runs with a user gesture, so Chromium itself
// would always allow one; this is what window.open gives when a browser refuses.
export function refuseTabs() {
  window.open = () => null;
}

// ---- driving a page whose screen calls are recorded (recordScreen) ---------------------------------

// What a test reads and does in a frame of the real page: the calls into the screen, the shell's
// commands (fakeShell), messages posted as the screen posts them, what the page kept, the middle's frame.
export function hostDriver(frame) {
  const calls = (name) => frame.evaluate((n) => window.__co.filter((c) => !n || c.name === n), name ?? null);
  return {
    frame,
    calls,
    shell: (command) => frame.evaluate((c) => (window.__shell || []).filter((s) => !c || s.command === c),
      command ?? null),
    // A message as the screen sends it: an object, or text that is sent as it is.
    post: (msg) => frame.evaluate((m) => window.webkit.messageHandlers.tolvaneHost.postMessage(m),
      typeof msg === 'string' ? msg : JSON.stringify(msg)),
    // A key not remembered on this computer is kept in the tab's session storage.
    kept: (key) => frame.evaluate((k) => JSON.parse(sessionStorage.getItem(k) ?? localStorage.getItem(k)), key),
    // Resolves once the screen has been called with `name` at least `n` times in all.
    waitFor: (name, n = 1, timeout) => frame.waitForFunction(([k, m]) => window.__co.filter((c) => c.name === k)
      .length >= m, [name, n], { timeout }),
    // The whole text of answer `id`, once it is done.
    answer: async (id, timeout) => {
      await frame.waitForFunction((a) => window.__co.some((c) => c.name === 'aiDone' && c.args[0] === a), id,
        { timeout });
      return (await calls('ai')).filter((c) => c.args[0] === id).map((c) => c.args[1]).join('');
    },
    // The middle's frame as the page placed it, or null.
    viewFrame: () => frame.evaluate(() => {
      const f = document.getElementById('demo-view');
      return f && { src: f.getAttribute('src'), srcdoc: f.getAttribute('srcdoc'), display: f.style.display,
        left: f.style.left, top: f.style.top, width: f.style.width, height: f.style.height };
    }),
  };
}
