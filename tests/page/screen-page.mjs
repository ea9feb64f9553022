// Opens the conversation screen alone: the host script is replaced at the network edge by a
// recorder of the screen's messages, so each test drives the screen through window.CO only.
import { BASE } from './harness.mjs';

export { launch } from './harness.mjs';

const RECORDER = `
  window.posted = [];
  window.webkit = { messageHandlers: { tolvane: {
    postMessage(s) { window.posted.push(JSON.parse(s)); },
  } } };`;

// Like the harness's openPage, but the fake clock must be in place before the page loads.
// Options: reducedMotion, timezone (default UTC), clock (a time: Playwright's fake clock, paused,
// from the start), random (a fixed Math.random), viewport, host (the host script's text).
export async function openScreen(browser, opts = {}) {
  const context = await browser.newContext({
    viewport: opts.viewport || { width: 1280, height: 800 },
    timezoneId: opts.timezone || 'UTC',
    locale: 'en-GB',
    reducedMotion: opts.reducedMotion ? 'reduce' : 'no-preference',
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await context.route((url) => url.origin !== new URL(BASE).origin, (route) => route.abort('blockedbyclient'));
  await page.route('**/demo/host.js', (route) => route.fulfill({
    contentType: 'text/javascript', body: opts.host ?? RECORDER,
  }));
  if (opts.random != null) await page.addInitScript(`Math.random = () => ${opts.random};`);
  if (opts.init) await page.addInitScript(opts.init);   // a script (or function) run before the page's own
  if (opts.clock != null) {
    // Paused: time moves only by the test's page.clock.runFor.
    await page.clock.install({ time: opts.clock - 60000 });
    await page.clock.pauseAt(opts.clock);
  }
  await page.goto(new URL('/index.html', BASE).href);
  return { page, errors, context, posted: () => page.evaluate(() => window.posted) };
}

// Resolves after `n` animation frames of the page.
export const frames = (page, n = 1) => page.evaluate((k) => new Promise((done) => {
  const next = () => (k-- > 0 ? requestAnimationFrame(next) : done());
  next();
}), n);
