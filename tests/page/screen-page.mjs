// Opens the conversation screen alone: the host script is replaced at the network edge by a
// recorder of the screen's messages, so each test drives the screen through window.CO only.
import { openPage, UTC_EN_GB } from './harness.mjs';

export { sharedBrowser } from './harness.mjs';

// The host's place taken by a recorder: every message the screen posts, parsed, in window.posted.
const RECORDER = `
  window.posted = [];
  window.webkit = { messageHandlers: { tolvaneHost: {
    postMessage(s) { window.posted.push(JSON.parse(s)); },
  } } };`;

// Options: viewport (1280 × 800 by default), reducedMotion, device (further context options, such as a
// phone's), clock (a time: Playwright's fake clock, paused there from the start), random (a fixed
// Math.random), init (a script run before the page's own), host (the host script's text in place of the
// recorder), firstWords (false: cut short, so the log starts empty; on a log still empty they would begin
// again a moment later).
export async function openScreen(browser, opts = {}) {
  const { page, context, errors } = await openPage(browser, {
    path: '/index.html',
    viewport: opts.viewport || { width: 1280, height: 800 },
    context: { ...UTC_EN_GB, reducedMotion: opts.reducedMotion ? 'reduce' : 'no-preference', ...opts.device },
    routes: {
      '**/demo/host.js': (route) => route.fulfill({ contentType: 'text/javascript', body: opts.host ?? RECORDER }),
    },
    init: [...(opts.random != null ? [`Math.random = () => ${opts.random};`] : []), ...(opts.init ? [opts.init] : [])],
    // Paused: time moves only by the test's page.clock.runFor.
    beforeLoad: opts.clock == null ? undefined : async (p) => {
      await p.clock.install({ time: opts.clock - 60000 });
      await p.clock.pauseAt(opts.clock);
    },
  });
  if (opts.firstWords === false) await page.evaluate(() => CO.history([]));
  return {
    page, context, errors,
    // What the screen posted, of one type or all.
    posted: (type) => page.evaluate((t) => window.posted.filter((m) => !t || m.type === t), type),
    forget: () => page.evaluate(() => { window.posted.length = 0; }),
    body: (cls) => page.evaluate((c) => document.body.classList.contains(c), cls),
    close: () => context.close(),
  };
}

// Resolves after `n` animation frames of the page.
export const frames = (page, n = 1) => page.evaluate((k) => new Promise((done) => {
  const next = () => (k-- > 0 ? requestAnimationFrame(next) : done());
  next();
}), n);
