// The conversation put back and found again: the whole log from a transcript, an earlier day above it (also
// when reading back past the oldest message shown), finding a message again, and clearing the log.
import { list, num, str } from '../shared/text.js';
import { make, post, reducedMotion, renderNodes, scroller } from './dom.js';
import { jumpDown, mode, stick, stopFollowing } from './follow.js';
import { greet } from './greeting.js';
import { forgetAll, keepUser, setMarks, setSaid, trim } from './log.js';
import { addActs, makeLast } from './messages.js';
import { FOUND_MS, log } from './page.js';
import { dayHeader, dayKey, headed, today } from './times.js';

export { history, earlier, firstTimed, findMessage, reveal, clearLog, listenReadBack };

// Transcript items put back: the whole log, or an earlier day above it
function itemElement(item) {
  const role = str(item && item.role);
  const text = str(item && item.text);
  let el;
  if (role === 'assistant') {
    el = make('div', 'ai');
    const block = make('div', 'md');
    block.append(...renderNodes(text));
    el.append(block);
  } else {
    el = make('div', role === 'user' ? 'you' : 'gap', text);
  }
  if (item && item.id != null && item.id !== '') el.dataset.id = str(item.id);
  if (item && num(item.ts) !== null) el.dataset.ts = String(item.ts);
  setSaid(el, text);
  if (role === 'user' && el.dataset.id) keepUser(el.dataset.id, el);
  return el;
}

// The items with their rows; with headers, a day header before the first and before each of another day than the
// one before. Gives the last day put back and the row of the last answer.
function putBack(items, part, withHeaders) {
  let day = null;
  let lastRow = null;
  for (const item of list(items)) {
    const at = num(item && item.ts);
    if (withHeaders && at !== null && dayKey(at) !== day) {
      day = dayKey(at);
      part.append(dayHeader(at));
    }
    const el = itemElement(item);
    part.append(el);
    const row = addActs(el);
    if (el.classList.contains('ai')) lastRow = row;
  }
  return { day: day, lastRow: lastRow };
}

// Today's conversation alone needs no header; a day before today put back (the latest day kept, at start) shows
// its date, and what is said today comes under "Today" after it. The notices said since the page started (it had
// to restart, the kept file was set aside) stay, after it.
function history(items) {
  reachedStart = false;
  lastTop = 0;  // the log replaced is not the reader scrolling up
  const part = document.createDocumentFragment();
  const before = list(items).some((item) => num(item && item.ts) !== null && dayKey(item.ts) !== today());
  const { lastRow } = putBack(items, part, before);
  log.replaceChildren(part, ...log.querySelectorAll(':scope > .notice'));
  makeLast(lastRow);
  greet();
  trim();
  jumpDown();
}

// The day before what is shown goes above it with its header; the first day shown gets its own header then,
// unless it has one already (read back two days, the middle one's header stays the only one).
function earlier(items, id, ts) {
  const readBack = asking && id == null && ts == null;
  asking = false;
  if (readBack && !list(items).length) reachedStart = true;
  const part = document.createDocumentFragment();
  const { day } = putBack(items, part, true);
  const first = firstTimed();
  const firstTs = first ? Number(first.dataset.ts) : null;
  if (day !== null && first && dayKey(firstTs) !== day && !headed(firstTs)) part.append(dayHeader(firstTs));
  // What was read stays where it is on the screen, the day put back above it.
  const anchor = log.firstElementChild;
  const y = anchor ? anchor.getBoundingClientRect().top : 0;
  log.prepend(part);
  setMarks();
  const msg = findMessage(id, ts);
  if (msg) reveal(msg);
  else if (anchor) window.scrollBy(0, anchor.getBoundingClientRect().top - y);
}

// Reading back past the oldest message shown (scrolled up to the top, or the wheel turned up there) asks the
// host for the day before it: one ask at a time, and no more once the host has nothing earlier.
let asking = false;
let reachedStart = false;
let lastTop = 0;

function askEarlier() {
  const first = firstTimed();
  if (asking || reachedStart || mode !== 'chat' || !first) return;
  asking = true;
  post({ type: 'goto', id: null, ts: null, before: Number(first.dataset.ts) });
}

function onReadBack(e) {
  const top = scroller().scrollTop;
  const upPast = e.type === 'wheel' ? e.deltaY < 0 && top <= 0 : top <= 0 && lastTop > 0 && !stick;
  lastTop = top;
  if (upPast) askEarlier();
}

function listenReadBack() {
  // The screen places itself: a position the browser put back from before a reload belongs to another log,
  // and its drop to the top when the log is replaced would read as reading back.
  window.history.scrollRestoration = 'manual';
  window.addEventListener('scroll', onReadBack, { passive: true });
  window.addEventListener('wheel', onReadBack, { passive: true });
}

function firstTimed() {
  return log.querySelector(':scope > .you[data-ts], :scope > .ai[data-ts]');
}

// Finding a message again: by id, else the user's last one said by then, if the page reaches back
function findMessage(id, ts) {
  const yours = Array.from(log.querySelectorAll(':scope > .you'));
  if (id != null && id !== '') {
    const byId = yours.find((m) => m.dataset.id === String(id));
    if (byId) return byId;
  }
  if (num(ts) === null) return null;
  const limit = ts + 1;
  const first = log.querySelector(':scope > [data-ts]');
  if (!first || !(Number(first.dataset.ts) <= limit)) return null;
  return yours.filter((m) => Number(m.dataset.ts) <= limit).pop() || null;
}

let foundTimer = 0;
function reveal(msg) {
  stopFollowing();
  msg.scrollIntoView({ block: 'start', behavior: reducedMotion() ? 'auto' : 'smooth' });
  for (const m of log.querySelectorAll('.found')) m.classList.remove('found');
  msg.classList.add('found');
  clearTimeout(foundTimer);
  foundTimer = setTimeout(() => msg.classList.remove('found'), FOUND_MS);
}

function clearLog() {
  reachedStart = false;
  forgetAll();
  log.replaceChildren();
  greet();
  trim();
  jumpDown();
}
