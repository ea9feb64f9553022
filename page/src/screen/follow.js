// Following the end of the conversation: the room under the latest exchange, keeping to the end while the reader
// is there, and reading back through it. The screen's mode (the conversation, or something open over it) and the
// message held on a phone live here, since following depends on both; their owners set them through this module.
export { mode, stick, held, switchMode, setHeld, keepFollowing, stopFollowing, onScroll, follow, jumpDown, pin,
  scrollLog };

import { post, reducedMotion, scroller } from './dom.js';
import { GLIDE_MS, NEAR_END_PX, body, column, log, room } from './page.js';

// Following the end of the conversation and the room under the latest exchange
let mode = 'chat';
let stick = true;
let pinning = 0;
let held = null;
let roomPx = -1;

function nearEnd() {
  const s = scroller();
  return s.scrollHeight - s.scrollTop - s.clientHeight < NEAR_END_PX;
}
const gliding = () => performance.now() < pinning;

function onScroll() {
  if (mode === 'chat' && !gliding()) stick = nearEnd();
}

function pageTop(el) {
  let top = 0;
  for (let e = el; e; e = e.offsetParent) top += e.offsetTop;
  return top;
}

// The user's latest message, looked for from the end: the log may hold hundreds of messages.
function lastYours() {
  let e = log.lastElementChild;
  while (e && !e.classList.contains('you')) e = e.previousElementSibling;
  return e;
}

// The room lets the user's latest message be scrolled to the top of the screen.
function makeRoom() {
  const last = lastYours();
  let px = 0;
  if (last && mode === 'chat') {
    const top = pageTop(last) - (parseFloat(getComputedStyle(last).scrollMarginTop) || 0);
    const end = column.offsetTop + column.offsetHeight - room.offsetHeight;
    px = Math.max(0, Math.ceil(top + scroller().clientHeight - end));
  }
  if (px !== roomPx) {
    roomPx = px;
    room.style.height = px + 'px';
  }
}

function follow() {
  makeRoom();
  if (stick && mode === 'chat' && !gliding() && !held) {
    const s = scroller();
    s.scrollTop = s.scrollHeight;
  }
}

function jumpDown() {
  stick = true;
  pinning = 0;
  follow();
}

// The page's end is the user's message at the top, since the room leaves exactly that below it.
function pin() {
  stick = true;
  makeRoom();
  const s = scroller();
  const top = s.scrollHeight - s.clientHeight;
  if (reducedMotion()) {
    pinning = 0;
    s.scrollTop = top;
  } else {
    pinning = performance.now() + GLIDE_MS;
    window.scrollTo({ top, behavior: 'smooth' });
    setTimeout(follow, GLIDE_MS);   // catches up with what was drawn below the glide's end meanwhile
  }
}

// Set by their owners: the mode (view.js), the held message (hold.js), and following again once the user has
// spoken or asked, or no longer while a message found again is shown.
function switchMode(m) {
  mode = m;
}

function setHeld(msg) {
  held = msg;
}

function keepFollowing() {
  stick = true;
}

function stopFollowing() {
  stick = false;
  pinning = 0;
}

// Reading back through the conversation
const SCROLLS = {
  page_up: (L, H) => ({ by: -0.85 * H }),
  page_down: (L, H) => ({ by: 0.85 * H }),
  up: (L) => ({ by: -3 * L }),
  down: (L) => ({ by: 3 * L }),
  top: () => ({ to: 0 }),
  bottom: () => ({ to: scroller().scrollHeight }),
};

function scrollLog(how) {
  if (mode === 'content') {
    post({ type: 'scroll_open', how });
    return;
  }
  const move = Object.prototype.hasOwnProperty.call(SCROLLS, how) ? SCROLLS[how] : null;
  if (!move) return;
  const L = parseFloat(getComputedStyle(body).lineHeight) || 36;
  const H = scroller().clientHeight;
  const { by, to } = move(L, H);
  const behavior = reducedMotion() ? 'auto' : 'smooth';
  if (to != null) window.scrollTo({ top: to, behavior });
  else window.scrollBy({ top: by, behavior });
}
