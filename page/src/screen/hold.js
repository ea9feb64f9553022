// The menu of a message held on a phone: the message lifted over a shade, its menu placed beside it, and both
// put away. What the menu's choices do is overlays.js.
import { cover } from './covers.js';
import { rootPx } from './dom.js';
import { follow, held, setHeld } from './follow.js';
import { $, input } from './page.js';

export { openHold, closeHold };

const VIBRATE_MS = 8;

const canShare = () => typeof navigator.share === 'function'
  && (typeof navigator.canShare !== 'function' || navigator.canShare({ text: 'x' }));
const menuEntry = (what) => document.querySelector(`#hold-menu [data-do="${what}"]`);

// A message held on a phone: lifted over a shade, with its menu beside it.
function openHold(msg, y) {
  closeHold();
  const mine = msg.classList.contains('you');
  const offered = { share: canShare(), edit: mine, speak: !mine };
  for (const [what, on] of Object.entries(offered)) menuEntry(what).hidden = !on;
  if (document.activeElement === input) input.blur();
  setHeld(msg);
  msg.classList.add('held');
  cover('holding', true);
  try {
    if (navigator.vibrate) navigator.vibrate(VIBRATE_MS);
  } catch (_) { /* no vibration here */ }
  placeMenu(msg, y, mine);
}

// Below the message if it fits, else above it, else by the finger; lined up with the bubble's
// right edge for the user's words and the answer's left edge for answers.
function placeMenu(msg, y, mine) {
  const menu = $('hold-menu');
  const r = rootPx();
  const m = msg.getBoundingClientRect();
  const w = menu.offsetWidth;
  const h = menu.offsetHeight;
  const pad = 0.75 * r;
  const gap = (mine ? 0.85 : 1.1) * r;
  const H = window.innerHeight;
  const hold = (v, lo, hi) => Math.max(lo, Math.min(v, hi));
  let top = y + gap;
  let grows = 'top';
  if (m.bottom + gap + h <= H - pad) top = m.bottom + gap;
  else if (m.top - gap - h >= pad) [top, grows] = [m.top - gap - h, 'bottom'];
  else top = hold(top, pad, H - pad - h);
  const left = hold(mine ? m.right - w : m.left, pad, window.innerWidth - pad - w);
  Object.assign(menu.style, {
    left: left + 'px', top: top + 'px', transformOrigin: `${mine ? 'right' : 'left'} ${grows}`,
  });
}

function closeHold() {
  if (held) held.classList.remove('held');
  setHeld(null);
  cover('holding', false);
  follow();   // the log may have grown under the held message
}
