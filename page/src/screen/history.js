// The conversation put back and found again: the whole log from a transcript, an earlier day above it, finding
// a message again, and clearing the log.
export { history, earlier, firstTimed, findMessage, reveal, clearLog };

import { list, num, str } from '../shared/text.js';
import { make, reducedMotion, renderNodes } from './dom.js';
import { jumpDown, stopFollowing } from './follow.js';
import { greet } from './greeting.js';
import { forgetAll, keepUser, setMarks, setSaid, trim } from './log.js';
import { addActs, makeLast } from './messages.js';
import { FOUND_MS, log } from './page.js';
import { dayKey, dayLabel } from './times.js';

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

function history(items) {
  log.replaceChildren();
  let lastRow = null;
  for (const item of list(items)) {
    const el = itemElement(item);
    log.append(el);
    const row = addActs(el);
    if (el.classList.contains('ai')) lastRow = row;
  }
  makeLast(lastRow);
  greet();
  trim();
  jumpDown();
}

function dayHeader(tsSec) {
  return make('div', 'day', dayLabel(tsSec));
}

function earlier(items, id, ts) {
  const part = document.createDocumentFragment();
  let day = null;
  for (const item of list(items)) {
    const at = num(item && item.ts);
    if (at !== null && dayKey(at) !== day) {
      day = dayKey(at);
      part.append(dayHeader(at));
    }
    const el = itemElement(item);
    part.append(el);
    addActs(el);
  }
  const first = firstTimed();
  if (day !== null && first && dayKey(Number(first.dataset.ts)) !== day) {
    part.append(dayHeader(Number(first.dataset.ts)));
  }
  log.prepend(part);
  setMarks();
  const msg = findMessage(id, ts);
  if (msg) reveal(msg);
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
  forgetAll();
  log.replaceChildren();
  greet();
  trim();
  jumpDown();
}
