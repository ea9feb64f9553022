// What the interaction tests add to the conversation screen alone (screen-page.mjs): how they open it,
// a touchscreen or a phone (device emulation) with touches driven through the DevTools protocol, and
// where the last answer stands.

// A phone as Chromium's device emulation makes one: touch alone, a narrow screen.
export const PHONE = { viewport: { width: 390, height: 760 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// The screen as these tests open it (see screen-page.mjs): reduced motion, so scrolling is instant, and
// the first words cut short.
export const QUIET = { reducedMotion: true, firstWords: false };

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
