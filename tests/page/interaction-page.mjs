// The conversation screen alone for the interaction tests, opened as screen-page.mjs opens it with
// reduced motion unless asked otherwise (scrolling is then instant) and the first words cut short. A
// test can also ask for a touchscreen or a phone (device emulation) and drive touches through the
// DevTools protocol.
import { openScreen as openBare } from './screen-page.mjs';

export { sharedBrowser } from './harness.mjs';

// A phone as Chromium's device emulation makes one: touch alone, a narrow screen.
export const PHONE = { viewport: { width: 390, height: 760 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// Options: viewport, device (extra context options such as PHONE), clock (a time: Playwright's
// fake clock, paused there), reducedMotion (true by default), init (a script run before the page's own).
export async function openScreen(browser, opts = {}) {
  const { page, context, errors } = await openBare(browser, { ...opts, reducedMotion: opts.reducedMotion !== false });
  // The first words would otherwise begin in the log a moment later.
  await page.evaluate(() => CO.history([]));
  const screen = {
    page, context, errors,
    posted: (type) => page.evaluate((t) => window.posted.filter((m) => !t || m.type === t), type),
    forget: () => page.evaluate(() => { window.posted.length = 0; }),
    body: (cls) => page.evaluate((c) => document.body.classList.contains(c), cls),
    close: () => context.close(),
  };
  return screen;
}

// Touches through the DevTools protocol: points are [x, y] pairs in CSS pixels.
export async function touchscreen(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
  });
  return {
    start: (...points) => send('touchStart', points),
    move: (...points) => send('touchMove', points),
    end: () => send('touchEnd', []),
    // A two-finger pinch about (cx, cy) from `from` px apart to `to` px apart.
    async pinch(cx, cy, from, to) {
      await send('touchStart', [[cx - from / 2, cy], [cx + from / 2, cy]]);
      await send('touchMove', [[cx - to / 2, cy], [cx + to / 2, cy]]);
    },
    async tap(x, y) {
      await send('touchStart', [[x, y]]);
      await send('touchEnd', []);
    },
  };
}

// The middle of an element, in CSS pixels of the viewport.
export async function centre(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

// Two frames after a change, scrolled to the end: whether the last answer stands clear of the
// composer, and what it inherits of the page variable `property` (nothing, as it should).
export function lastAnswerClear(page, property) {
  return page.evaluate((name) => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
    scrollTo(0, document.scrollingElement.scrollHeight);
    const last = [...document.querySelectorAll('#log > .ai')].at(-1);
    done({
      clear: last.getBoundingClientRect().bottom <= document.getElementById('composer').getBoundingClientRect().top,
      inherited: getComputedStyle(last).getPropertyValue(name),
    });
  }))), property);
}

// An answer in the log, finished, with its row.
export function answer(page, id, text) {
  return page.evaluate(([i, t]) => { CO.ai(i, t); CO.aiDone(i); }, [id, text]);
}
