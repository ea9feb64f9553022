// The message box: its size, sending, editing, the live bubble of what is heard, the hint that fits and the keys
// the box takes itself. The "/" list is search.js; the room the box and a keyboard take, lift.js.
import { str } from '../shared/text.js';
import { post, touchAlone } from './dom.js';
import { focusBox } from './focus.js';
import { answering, firstAnswering } from './log.js';
import { follow, jumpDown, keepFollowing, scrollLog } from './follow.js';
import { body, boxEl, input, liveText, resultsEl } from './page.js';
import { checkSearch, chosenResult, markResult, searching, stepResult } from './search.js';
import { timeTyping } from './typing-delays.js';
import { reportHole } from './view.js';

export { fitInput, clearBox, sendNow, stopNow, isStopKey, editText, setLive, partial, fitHint, hint, composing, bare,
  typesOne, isPaste, onBoxKey, listenBox };

const placeholder = input ? input.getAttribute('placeholder') || '' : '';
// The box's own hints, longest first: all of it, without Escape, and its first words alone.
const HINTS = [placeholder, placeholder.replace(' or press “Esc”', ''), placeholder.split(' or ')[0]];
const hintCanvas = document.createElement('canvas').getContext('2d');
let hintNow = '';
let hintFrame = 0;

// Where the browser sizes the box to its text itself, no key has to lay the page out to measure it.
const sizesItself = Boolean(window.CSS && CSS.supports && CSS.supports('field-sizing', 'content'));

function fitInput() {
  if (!input) return;
  if (!sizesItself) {
    input.style.height = 'auto';
    input.style.height = input.scrollHeight + 'px';
  }
  body.classList.toggle('drafting', input.value.trim() !== '');
  body.classList.toggle('typed', input.value !== '');
  checkSearch();
}

function onResultClick(e) {
  const row = e.target.closest('.res');
  if (!row) return;
  markResult(Array.from(resultsEl.querySelectorAll('.res')).indexOf(row));
  openResult();
}

// The chosen row: a command, a file, or the ask line (which needs words to ask about).
function openResult() {
  const q = input.value.slice(1).trim();
  const item = chosenResult();
  if (!item && !q) return;
  clearBox();
  if (item && item.command != null) post({ type: 'command', id: str(item.command) });
  else if (item) post({ type: 'open_file', path: str(item.path) });
  else post({ type: 'send', text: `Find “${q}” on my computer.` });
  jumpDown();
  doneTyping();
}

function clearBox() {
  input.value = '';
  fitInput();
}

// On a touchscreen alone the on-screen keyboard goes away after sending, so the answer shows.
function doneTyping() {
  if (!touchAlone()) return;
  input.blur();
  post({ type: 'keyboard', show: false });
}

function sendNow() {
  if (searching) {
    openResult();
    return;
  }
  const text = input.value.trim();
  if (!text) return;
  clearBox();
  post({ type: 'send', text });
  keepFollowing();
  doneTyping();
}

// The stop control and its key (Control+., or Command+. on a Mac, as Cancel is there): the answer being
// written when it is pressed stops, keeping what it said. A press this soon after another (a double click,
// the key pressed twice) is the same press: it never reaches an answer that was waiting behind the one that
// press stopped. An answer asked for since is stopped as any other.
const AGAIN_MS = 500;
let lastStop = { id: '', at: -Infinity, behind: [] };

function stopNow() {
  if (!body.classList.contains('answering')) return;
  const at = performance.now();
  const first = firstAnswering();
  const again = at - lastStop.at < AGAIN_MS && lastStop.behind.includes(first);
  const id = again ? lastStop.id : first;
  lastStop = { id, at, behind: again ? lastStop.behind : answering().filter((a) => a !== id) };
  post({ type: 'stop', id });
}

const isStopKey = (e) => e.key === '.' && (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;

function onBoxClick(e) {
  if (e.target === input || e.target.closest('button, #results')) return;
  focusBox(true);
}

// With words selected the selection stays, so they can be copied.
function onMouseUp() {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed) focusBox(false);
}

function editText(text) {
  input.value = str(text);
  fitInput();
  focusBox(true);
  input.setSelectionRange(input.value.length, input.value.length);
}

function setLive(text) {
  if (liveText) liveText.textContent = text;
  body.classList.toggle('hearing', text !== '');
}

function partial(text) {
  text = str(text);
  setLive(text);
  if (text) jumpDown();
  else follow();
}

// The longest hint that fits, measured with a canvas rather than by laying text out. The Escape
// hint only where Escape has panels to bring in and a real keyboard to press it on.
function fitHint() {
  if (!input) return;
  const own = body.classList.contains('panel') && !touchAlone() ? HINTS : HINTS.slice(1);
  const candidates = hintNow ? [hintNow] : own;
  const style = getComputedStyle(input);
  const room = input.clientWidth - (parseFloat(style.paddingLeft) || 0)
    - (parseFloat(style.paddingRight) || 0) - 2;
  if (hintCanvas) {
    hintCanvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  }
  const fits = (text) => !hintCanvas || hintCanvas.measureText(text).width <= room;
  const hint = candidates.find(fits) || candidates[candidates.length - 1];
  if (input.getAttribute('placeholder') !== hint) input.setAttribute('placeholder', hint);
}

function fitHintSoon() {
  if (!hintFrame) hintFrame = requestAnimationFrame(() => { hintFrame = 0; fitHint(); });
}

function hint(text) {
  hintNow = str(text);
  fitHint();
}

// Keys that read back through the conversation: always, or only while the box is empty
const READING_KEYS = {
  PageUp: { how: 'page_up', always: true },
  PageDown: { how: 'page_down', always: true },
  ArrowUp: { how: 'up' },
  ArrowDown: { how: 'down' },
  Home: { how: 'top' },
  End: { how: 'bottom' },
};

const RESULT_STEPS = { ArrowDown: 1, ArrowUp: -1 };
const composing = (e) => e.isComposing || e.keyCode === 229;
const bare = (e) => !(e.ctrlKey || e.altKey || e.metaKey);
const typesOne = (e) => Array.from(e.key).length === 1;
const isPaste = (e) => (e.ctrlKey || e.metaKey) && (e.key === 'v' || e.key === 'V');

function onBoxKey(e) {
  if (composing(e)) return;
  const step = searching ? RESULT_STEPS[e.key] : 0;
  if (step) {
    e.preventDefault();
    stepResult(step);
    return;
  }
  if (e.key === 'Enter' && bare(e) && !e.shiftKey) {
    e.preventDefault();
    sendNow();
    return;
  }
  const reading = READING_KEYS[e.key];
  if (reading && (reading.always || input.value === '')) {
    e.preventDefault();
    scrollLog(reading.how);
    return;
  }
  if (typesOne(e) && bare(e)) timeTyping(e);
}

// Escape is listened for first, by keys.js.
function listenBox() {
  document.addEventListener('mouseup', onMouseUp);
  if (boxEl) boxEl.addEventListener('click', onBoxClick);
  if (resultsEl) {
    // Pressing on a row must not take the focus from the box.
    resultsEl.addEventListener('mousedown', (e) => e.preventDefault());
    resultsEl.addEventListener('click', onResultClick);
  }
  if (window.ResizeObserver) {
    if (input) new ResizeObserver(fitHintSoon).observe(input);
    if (resultsEl) new ResizeObserver(() => reportHole()).observe(resultsEl);
  }
  if (document.fonts) document.fonts.ready.then(fitHint, () => {});
}
