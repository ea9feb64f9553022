// Looking at what the window draws rather than asking the page what it holds: where the page lies on the
// screen, whether an element of it is drawn there, and whether two things on the screen overlap.
import { MAGENTA } from './sites.mjs';
import { box, grab } from './screen.mjs';
import { until } from './webdriver.mjs';

const RING = 8;          // how far round a box its background is looked for, in pixels
const NEAR = 2;          // a channel this close to the background's is the background
// A drawn box has this share of its pixels not its background, or this many (a line of text in a big box).
const SHARE = 0.01;
const PIXELS = 200;

const INVOKE = 'return shellBridge.invoke(arguments[0], arguments[1])';

// The page's top left corner on the screen: where a site view laid at the page's (0, 0) shows.
export async function pageOrigin(app, url) {
  await app.run(INVOKE, 'show_site', { url, x: 0, y: 0, w: 40, h: 30 });
  const at = await until(() => {
    const found = box(grab(), MAGENTA);
    return found && found.w === 40 && found.h === 30 && found;
  }, 'the site view at the page\'s corner', 20000, 200);
  await app.run(INVOKE, 'close_site', {});
  await until(() => !box(grab(), MAGENTA), 'the site view closed', 20000, 200);
  return { x: at.x, y: at.y };
}

// An element's laid-out box (getBoundingClientRect) on the screen, whole pixels inside it.
export function onScreen(origin, r) {
  const x = Math.ceil(origin.x + r.x), y = Math.ceil(origin.y + r.y);
  return { x, y, w: Math.floor(origin.x + r.x + r.width) - x, h: Math.floor(origin.y + r.y + r.height) - y };
}

const key = ([r, g, b]) => (r << 16) | (g << 8) | b;

// The commonest colour in a ring just outside the box.
function background(shot, b) {
  const counts = new Map();
  const count = (x, y) => {
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return;
    const k = key(shot.rgb(x, y));
    counts.set(k, (counts.get(k) || 0) + 1);
  };
  for (let x = b.x - RING; x < b.x + b.w + RING; x++) {
    for (let d = 1; d <= RING; d++) { count(x, b.y - d); count(x, b.y + b.h - 1 + d); }
  }
  for (let y = b.y; y < b.y + b.h; y++) {
    for (let d = 1; d <= RING; d++) { count(b.x - d, y); count(b.x + b.w - 1 + d, y); }
  }
  const [[k]] = [...counts].sort((p, q) => q[1] - p[1]);
  return [k >> 16, (k >> 8) & 0xff, k & 0xff];
}

// Whether a box on the screen is drawn: it has room, and enough of its pixels are not the background
// round it (a box drawn over by something else has none). Gives { ok, why }.
export function drawn(shot, b) {
  if (!(b.w > 0 && b.h > 0)) return { ok: false, why: `an empty box, ${b.w} × ${b.h}` };
  if (b.x < 0 || b.y < 0 || b.x + b.w > shot.width || b.y + b.h > shot.height) {
    return { ok: false, why: `${b.w} × ${b.h} at (${b.x}, ${b.y}), off the screen` };
  }
  const ground = background(shot, b);
  let other = 0;
  for (let y = b.y; y < b.y + b.h; y++) {
    for (let x = b.x; x < b.x + b.w; x++) {
      const p = shot.rgb(x, y);
      if (p.some((c, i) => Math.abs(c - ground[i]) > NEAR)) other++;
    }
  }
  const share = other / (b.w * b.h);
  return share >= SHARE || other >= PIXELS ? { ok: true, share }
    : { ok: false, why: `${b.w} × ${b.h} at (${b.x}, ${b.y}), ${(100 * share).toFixed(2)}% not rgb(${ground})` };
}

export const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

// Waits until the element `selector` of the page is drawn on the screen; gives its box there.
export async function seen(app, origin, selector, what = selector) {
  let last = 'not looked at yet';
  return until(async () => {
    const r = await app.run(`const el = document.querySelector(arguments[0]);
      return el && el.getBoundingClientRect().toJSON()`, selector);
    if (!r) return (last = 'not in the page', null);
    const b = onScreen(origin, r);
    const look = drawn(grab(), b);
    last = look.why;
    return look.ok && b;
  }, () => `${what} drawn (${last})`, 15000, 250);
}
