// Shared pieces of the page tests: Chromium as this machine runs it, the page
// opened with its errors collected, and the outside world kept out.
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const BASE = process.env.TOLVANE_URL || 'http://127.0.0.1:42851';
export const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test-artifacts');

// Without the background-networking flags Chromium keeps dialling Google's hosts,
// which this machine's closed network refuses.
const FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic',
];

export async function launch(options = {}) {
  return patient(await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: FLAGS, ...options }));
}

// Waits are for a state, and their time limit is only a safety net: on a machine busy with other work
// a page may take many seconds to get there, so every context's waits get a generous limit.
export const WAIT_LIMIT_MS = 90_000;
export function patient(browser) {
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(WAIT_LIMIT_MS);
    return context;
  };
  return browser;
}

const isLocal = (url) => url.startsWith(BASE) || url.startsWith('data:') || url.startsWith('blob:') ||
  url.startsWith('about:');

// Opens the page in a fresh context (its own storage).
//   path      what to open under BASE ('/' by default)
//   viewport  { width, height }, 1280 × 820 by default (the app's window)
//   init      scripts run before the page's own, e.g. a fake shellBridge: a function or source text
//   routes    { 'https://host/**': (route) => … } answers for outside services
//   context   extra options for browser.newContext (isMobile, hasTouch, reducedMotion…)
// Returns { page, context, errors, outside }: `errors` gathers console errors and
// uncaught exceptions; `outside` every request to an outside host nobody routed (all refused).
export async function openPage(browser, { path = '/', viewport = { width: 1280, height: 820 }, init = [],
  routes = {}, context: contextOptions = {}, waitUntil = 'load' } = {}) {
  const context = await browser.newContext({ viewport, ...contextOptions });
  const errors = [];
  const outside = [];
  await context.route((url) => !isLocal(url.href), (route) => {
    outside.push(route.request().url());
    return route.abort('blockedbyclient');
  });
  for (const [pattern, handler] of Object.entries(routes)) await context.route(pattern, handler);
  for (const script of [].concat(init)) await context.addInitScript(script);
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error && error.stack || error)));
  await page.goto(BASE + path, { waitUntil });
  return { page, context, errors, outside };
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

// ---- init scripts, run in the page before its own (context.addInitScript(fn, arg)) ----------------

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
export function fakeShell(answers) {
  window.__shell = [];
  window.__answers = answers;
  window.shellBridge = {
    invoke(command, args) {
      window.__shell.push({ command, args });
      const a = window.__answers[command];
      return a && a.reject ? Promise.reject(a.reject) : Promise.resolve(a === undefined ? null : a);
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
