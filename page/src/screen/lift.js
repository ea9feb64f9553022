// The room the message box and an on-screen keyboard take at the bottom of the screen: the composer's height and
// the keyboard's lift, set where the conversation, the welcome and the toast keep clear of them.
import { follow } from './follow.js';
import { $, body, boxEl, column, composer } from './page.js';
import { reportHole } from './view.js';

export { fitComposer, listenLift };

const LIFT_MIN_PX = 2;          // a smaller keyboard lift is noise
const ZOOM_EPSILON = 0.01;      // a visual viewport scaled further than this is pinch-zoomed
let kb = 0;

// The composer's height and the keyboard's lift are set on the boxes that keep clear of them, not on
// the root: a custom property there is inherited by every element, so each new line in the box, or
// each step of a keyboard coming up, would restyle the whole conversation.
const keepingClear = [column, composer, $('welcome'), $('toast')].filter(Boolean);

function keepClear(property, value) {
  for (const el of keepingClear) el.style.setProperty(property, value);
}

// How far an on-screen keyboard covers the box; nothing while the page is pinch-zoomed.
function fitKeyboard() {
  const view = window.visualViewport;
  if (!view || !boxEl) return;
  const bottom = boxEl.getBoundingClientRect().bottom + kb;
  let lift = Math.max(0, Math.round(bottom - (view.offsetTop + view.height)));
  if (lift < LIFT_MIN_PX || Math.abs(view.scale - 1) > ZOOM_EPSILON) lift = 0;
  if (lift === kb) return;
  kb = lift;
  keepClear('--kb', kb + 'px');
  body.classList.toggle('keyboard', kb > 0);
  follow();
  reportHole();
}

// The box grew or shrank: what keeps clear of it follows.
function fitComposer() {
  keepClear('--composer-h', composer.offsetHeight + 'px');
  follow();
  reportHole();
}

function listenLift() {
  if (!window.visualViewport) return;
  window.visualViewport.addEventListener('resize', fitKeyboard);
  window.visualViewport.addEventListener('scroll', fitKeyboard);
}
