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

export function launch(options = {}) {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: FLAGS, ...options });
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
