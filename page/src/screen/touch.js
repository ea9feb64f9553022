// Touch gestures: the keyboard coming and going, pinching the text size, holding a message, double and triple
// taps selecting words, moving the caret in a held box, swiping a panel item to show its pin, and swiping in
// from the screen's edges.
import { post, rootPx, touchAlone } from './dom.js';
import { openHold } from './hold.js';
import { logMessage } from './messages.js';
import { $, body, boxEl, input, log } from './page.js';
import { hideMessages, showMessages } from './panels.js';

export { listenTouch };

// Touch gestures: the keyboard, pinching the text size, holding, taps, the caret and swipes
const HOLD_MS = 500;            // a touch kept still this long is held
const MOVE_PX = 10;             // |dx| + |dy| beyond this makes a touch a move
const TAP_MS = 350;             // taps closer in time and place than these run together
const TAP_PX = 24;
const SWIPE_PX = 40;            // a panel item swiped this far shows its Pin
const PINCH_MIN = 0.5;
const PINCH_MAX = 2.5;
const PINCH_STEP = 0.05;        // a smaller change of size is put back
const WORD_CHAR = /[A-Za-z0-9_\u00C0-\uFFFF'-]/;
const PARAGRAPHS = 'p, li, pre, blockquote, td, th';
let touch = null;
let pinch = null;
let holdTimer = 0;
let taps = { n: 0, at: 0, x: 0, y: 0 };

const isPhone = () => body.classList.contains('phone');
const fingerGap = (a, b) => Math.max(1, Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY));
const panelItem = (el) => el.closest('.side-pinned > .item, .side-list > .item');
const takesKeys = (el) => (boxEl && boxEl.contains(el)) || el.matches('#sheet-fields input, #lock-pin');

// Only once the finger lifts, moves or holds a message: giving the keyboard's room back at the
// touch's start would move the page under the finger.
function keyboardAway() {
  post({ type: 'keyboard', show: false });
  if (touchAlone() && document.activeElement === input) input.blur();
}

function closeSwipes(except) {
  for (const item of document.querySelectorAll('.item.swiped')) {
    if (item !== except) item.classList.remove('swiped');
  }
}

function onTouchStart(e) {
  clearTimeout(holdTimer);
  const fingers = e.touches.length;
  if (fingers === 2 && !pinch) {
    touch = null;
    if (!isPhone()) startPinch(e.touches);
    return;
  }
  if (fingers !== 1) {
    endPinch(false);
    touch = null;
    return;
  }
  const finger = e.touches[0];
  const target = e.target instanceof Element ? e.target : body;
  const keys = takesKeys(target);
  if (keys) post({ type: 'keyboard', show: true });
  touch = {
    x: finger.clientX, y: finger.clientY, target, moved: false, held: false, horiz: null,
    item: panelItem(target), msg: logMessage(target), away: !keys, caret: null,
  };
  touch.wasOpen = !!touch.item && touch.item.classList.contains('swiped');
  if (!touch.wasOpen) closeSwipes();
  if (body.classList.contains('show-messages') && !$('messages').contains(target)) hideMessages();
  holdTimer = setTimeout(onHeld, HOLD_MS);
}

// On a phone, holding the box is left to the phone (its magnifier and handles).
function onHeld() {
  const t = touch;
  if (!t || t.moved || (isPhone() && t.target === input)) return;
  t.held = true;
  if (t.away && t.msg) {
    keyboardAway();
    t.away = false;
  }
  if (t.target === input) startCaret(t);
  else if (t.msg && isPhone()) openHold(t.msg, t.y);
  else if (t.msg) selectWhole(t.msg);
}

function onTouchMove(e) {
  if (isPhone() && e.touches.length >= 2) {
    e.preventDefault();
    return;
  }
  if (pinch && e.touches.length === 2) {
    e.preventDefault();
    movePinch(e.touches);
    return;
  }
  const t = touch;
  if (!t || e.touches.length !== 1) return;
  const dx = e.touches[0].clientX - t.x;
  const dy = e.touches[0].clientY - t.y;
  if (!t.moved && Math.abs(dx) + Math.abs(dy) > MOVE_PX) {
    t.moved = true;
    if (!t.held) clearTimeout(holdTimer);
    t.horiz = Math.abs(dx) > Math.abs(dy);
    if (t.away) {
      keyboardAway();
      t.away = false;
    }
  }
  if (t.caret) {
    e.preventDefault();
    moveCaret(t.caret, dx, dy);
  } else if (t.item && t.horiz) {
    e.preventDefault();
    t.item.classList.toggle('swiped', dx < -SWIPE_PX || (t.wasOpen && dx < SWIPE_PX));
  }
}

function onTouchEnd(e) {
  clearTimeout(holdTimer);
  if (pinch) {
    if (e.touches.length < 2) endPinch(true);
    return;
  }
  const t = touch;
  touch = null;
  if (!t || e.touches.length) return;
  if (t.held && (t.caret || t.msg)) {
    e.preventDefault();           // the lift is not also a tap
    return;
  }
  if (t.moved) {
    taps.n = 0;
    return;
  }
  if (t.away) keyboardAway();
  countTap(t, e.changedTouches[0] || { clientX: t.x, clientY: t.y });
}

function onTouchCancel() {
  clearTimeout(holdTimer);
  touch = null;
  endPinch(false);
}

// A second tap selects the word at the finger and a third the paragraph, once the browser has
// placed the caret for the tap.
function countTap(t, finger) {
  const now = performance.now();
  const x = finger.clientX;
  const y = finger.clientY;
  const runs = taps.n > 0 && now - taps.at < TAP_MS && Math.hypot(x - taps.x, y - taps.y) < TAP_PX;
  taps = { n: runs ? taps.n + 1 : 1, at: now, x, y };
  if (isPhone() || (taps.n !== 2 && taps.n !== 3)) return;
  const what = taps.n === 2 ? 'word' : 'paragraph';
  setTimeout(() => selectAt(t.target, x, y, what), 0);
}

function startPinch(fingers) {
  const rootStyle = document.documentElement.style;
  pinch = {
    gap: fingerGap(fingers[0], fingers[1]), size: rootPx(), factor: 1,
    was: rootStyle.getPropertyValue('--co-size'),
  };
}

function movePinch(fingers) {
  pinch.factor = Math.max(PINCH_MIN, Math.min(PINCH_MAX, fingerGap(fingers[0], fingers[1]) / pinch.gap));
  document.documentElement.style.setProperty('--co-size', (pinch.size * pinch.factor).toFixed(1) + 'px');
}

// A pinch that lifted having changed the size enough asks the host for it, which answers with
// CO.layout; anything else puts the size back.
function endPinch(lifted) {
  if (!pinch) return;
  const p = pinch;
  pinch = null;
  if (lifted && Math.abs(p.factor - 1) > PINCH_STEP) {
    post({ type: 'text_scale', factor: Math.round(p.factor * 100) / 100 });
    return;
  }
  const rootStyle = document.documentElement.style;
  if (p.was) rootStyle.setProperty('--co-size', p.was);
  else rootStyle.removeProperty('--co-size');
}

// Moving the caret by whole lines and characters from where it was when the box was held.
function startCaret(t) {
  const style = getComputedStyle(input);
  const at = input.selectionStart || 0;
  const before = input.value.slice(0, at).split('\n');
  t.caret = {
    line: before.length - 1, column: before[before.length - 1].length,
    lineH: parseFloat(style.lineHeight) || 36, charW: 0.55 * (parseFloat(style.fontSize) || 24),
  };
}

function moveCaret(c, dx, dy) {
  const lines = input.value.split('\n');
  const line = Math.max(0, Math.min(lines.length - 1, c.line + Math.round(dy / c.lineH)));
  const column = Math.max(0, Math.min(lines[line].length, c.column + Math.round(dx / c.charW)));
  const at = lines.slice(0, line).reduce((n, l) => n + l.length + 1, 0) + column;
  input.setSelectionRange(at, at);
}

// Holding an answer selects its words; the user's message selects itself.
function selectWhole(msg) {
  const blocks = msg.querySelectorAll(':scope > .md');
  const range = document.createRange();
  if (!blocks.length) range.selectNodeContents(msg);
  else {
    range.setStart(blocks[0], 0);
    const last = blocks[blocks.length - 1];
    range.setEnd(last, last.childNodes.length);
  }
  selectRange(range);
}

function selectRange(range) {
  const selection = window.getSelection();
  if (!selection) return;
  selection.removeAllRanges();
  selection.addRange(range);
}

// How far word characters reach back and forward from `at` in `text`.
function wordAround(text, at) {
  let from = at;
  let to = at;
  while (from > 0 && WORD_CHAR.test(text[from - 1])) from -= 1;
  while (to < text.length && WORD_CHAR.test(text[to])) to += 1;
  return [from, to];
}

function selectAt(target, x, y, what) {
  if (target === input) selectInBox(what);
  else selectInMessage(target, x, y, what);
}

function selectInBox(what) {
  const text = input.value;
  const at = input.selectionStart || 0;
  const [from, to] = what === 'word' ? wordAround(text, at) : lineAround(text, at);
  input.setSelectionRange(from, to);
}

function lineAround(text, at) {
  const from = at > 0 ? text.lastIndexOf('\n', at - 1) + 1 : 0;
  const end = text.indexOf('\n', at);
  return [from, end < 0 ? text.length : end];
}

function selectInMessage(target, x, y, what) {
  const msg = logMessage(target);
  if (!msg) return;
  const range = document.createRange();
  if (what === 'paragraph') {
    const near = target.closest(PARAGRAPHS);
    range.selectNodeContents(near && msg.contains(near) ? near : msg.querySelector('.md') || msg);
    selectRange(range);
    return;
  }
  const point = caretAt(x, y);
  if (!point || point.node.nodeType !== Node.TEXT_NODE) return;
  const [from, to] = wordAround(point.node.data, point.offset);
  if (from === to) return;
  range.setStart(point.node, from);
  range.setEnd(point.node, to);
  selectRange(range);
}

function caretAt(x, y) {
  if (document.caretPositionFromPoint) {
    const p = document.caretPositionFromPoint(x, y);
    return p && { node: p.offsetNode, offset: p.offset };
  }
  const r = document.caretRangeFromPoint && document.caretRangeFromPoint(x, y);
  return r && { node: r.startContainer, offset: r.startOffset };
}

// Swipes in from the screen's edges: up from the bottom closes what the middle shows, down from the top shows
// the messages.
const EDGE_PX = 28;
const EDGE_SWIPE_PX = 48;
let edgeSwipe = null;

function edgeStart(e) {
  edgeSwipe = null;
  if (e.touches.length !== 1) return;
  const y = e.touches[0].clientY;
  if (y >= window.innerHeight - EDGE_PX) edgeSwipe = { from: 'bottom', y: y };
  else if (y <= EDGE_PX) edgeSwipe = { from: 'top', y: y };
}

function edgeEnd(e) {
  const s = edgeSwipe;
  edgeSwipe = null;
  const t = e.changedTouches[0];
  if (!s || !t) return;
  if (s.from === 'bottom' && t.clientY < s.y - EDGE_SWIPE_PX) post({ type: 'close_content', pause: false });
  else if (s.from === 'top' && t.clientY > s.y + EDGE_SWIPE_PX) showMessages();
}

// The browser's own pinch and, on a phone, its menu over the log are kept out.
function listenTouch() {
  document.addEventListener('touchstart', edgeStart, { capture: true, passive: true });
  document.addEventListener('touchend', edgeEnd, { capture: true, passive: true });
  document.addEventListener('touchstart', onTouchStart, { capture: true, passive: true });
  document.addEventListener('touchmove', onTouchMove, { capture: true, passive: false });
  document.addEventListener('touchend', onTouchEnd, { capture: true, passive: false });
  document.addEventListener('touchcancel', onTouchCancel, { capture: true });
  for (const type of ['gesturestart', 'gesturechange', 'gestureend']) {
    document.addEventListener(type, (e) => { if (touchAlone()) e.preventDefault(); }, true);
  }
  document.addEventListener('contextmenu', (e) => {
    if (isPhone() && e.target instanceof Element && log.contains(e.target)) e.preventDefault();
  }, true);
}
