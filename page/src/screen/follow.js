// Following the end of the conversation: the room under the latest exchange, keeping to the end while the reader
// is there, and reading back through it. The screen's mode (the conversation, or something open over it) and the
// message held on a phone live here, since following depends on both; their owners set them through this module.
//
// Only the user stops the following: a wheel or a finger moving the page up, a key that reads back, a drag of the
// page's scrollbar. Scrolls the page makes itself (a glide, the browser holding the end as the page grows or
// shrinks) never do, however long they take on a busy machine; reaching the end again resumes it.
import { post, reducedMotion, scroller } from './dom.js';
import { GLIDE_MS, NEAR_END_PX, body, column, log, room } from './page.js';

export { mode, stick, held, switchMode, setHeld, keepFollowing, stopFollowing, follow, jumpDown, pin,
  scrollLog, listenFollowing };

// Following the end of the conversation and the room under the latest exchange
let mode = 'chat';
let stick = true;
let pinning = 0;
let held = null;
let roomPx = -1;
let lastTop = 0;
let dragging = false;           // the page's scrollbar held by the pointer
let touchY = null;

function nearEnd() {
  const s = scroller();
  return s.scrollHeight - s.scrollTop - s.clientHeight < NEAR_END_PX;
}
const gliding = () => performance.now() < pinning;

function onScroll() {
  const top = scroller().scrollTop;
  const up = top < lastTop;
  lastTop = top;
  if (mode !== 'chat') return;
  if (dragging) stick = nearEnd();
  else if (!up && nearEnd()) stick = true;
}

// The user moving the page up, away from the end
function leave() {
  stick = false;
  pinning = 0;
}

// Input inside a box that scrolls by itself (a panel's list, the reader, the "/" list, a long draft) moves that
// box and not the page.
function scrollsItself(target) {
  for (let el = target instanceof Element ? target : null; el && el !== body; el = el.parentElement) {
    if (el.scrollHeight > el.clientHeight && /auto|scroll/.test(getComputedStyle(el).overflowY)) return true;
  }
  return false;
}

const EDITABLE = 'input, textarea, select, [contenteditable]';
const isUpKey = (e) => ['PageUp', 'ArrowUp', 'Home'].includes(e.key) || (e.key === ' ' && e.shiftKey);

// The box's reading keys are scrollLog's; elsewhere the browser scrolls the page by these keys itself.
const AWAY = {
  wheel: (e) => e.deltaY < 0,
  keydown: (e) => isUpKey(e) && !(e.target instanceof Element && e.target.closest(EDITABLE)),
  touchmove: (e) => {
    const y = e.touches.length === 1 ? e.touches[0].clientY : null;
    const down = y != null && touchY != null && y > touchY;
    touchY = y;
    return down;
  },
};

function onUserInput(e) {
  if (mode === 'chat' && AWAY[e.type](e) && !scrollsItself(e.target)) leave();
}

// A press on the root element is a press on its scrollbar.
function onPointer(e) {
  if (e.type === 'pointerdown') dragging = e.target === document.documentElement;
  else dragging = false;
}

function listenFollowing() {
  window.addEventListener('scroll', onScroll, { passive: true });
  for (const type of Object.keys(AWAY)) window.addEventListener(type, onUserInput, { passive: true, capture: true });
  window.addEventListener('touchstart', (e) => { touchY = e.touches.length === 1 ? e.touches[0].clientY : null; },
    { passive: true, capture: true });
  for (const type of ['pointerdown', 'pointerup', 'pointercancel']) window.addEventListener(type, onPointer, true);
  // A glide ends when its scroll does; the time it is given is only for a browser that does not say so.
  window.addEventListener('scrollend', () => {
    if (!pinning) return;
    pinning = 0;
    follow();
  });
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

// The room lets the user's latest message be scrolled to the top of the screen: its height, from what is
// laid out now.
function roomFor() {
  const last = lastYours();
  if (!last || mode !== 'chat') return 0;
  const top = pageTop(last) - (parseFloat(getComputedStyle(last).scrollMarginTop) || 0);
  const end = column.offsetTop + column.offsetHeight - room.offsetHeight;
  return Math.max(0, Math.ceil(top + scroller().clientHeight - end));
}

function setRoom(px) {
  if (px === roomPx) return;
  roomPx = px;
  room.style.height = px + 'px';
}

const makeRoom = () => setRoom(roomFor());

// Following is called once a frame while an answer grows (the log's resize), when what it reads is laid out
// already: it writes only after all its reads, so it forces no layout of its own. The end it scrolls to is
// the end once the room has its new height; a room that shrinks (the answer growing into it) is set after
// the scroll, so the end is in reach before it.
function follow() {
  const before = roomPx;
  const px = roomFor();
  if (!(stick && mode === 'chat' && !gliding() && !held)) return setRoom(px);
  const s = scroller();
  const end = s.scrollHeight - s.clientHeight + (before < 0 ? 0 : px - before);
  if (before >= 0 && px <= before) {
    s.scrollTop = end;
    setRoom(px);
  } else {
    setRoom(px);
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

const stopFollowing = leave;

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
  if (to === 0 || by < 0) leave();
  const behavior = reducedMotion() ? 'auto' : 'smooth';
  if (to != null) window.scrollTo({ top: to, behavior });
  else window.scrollBy({ top: by, behavior });
}
