// The side panels: whether the screen has room for them, their switches, the Actions and Messages lists with
// their pins, going back to the message an action came from, and the minute clock. The full view, which puts
// the panels away, is view.js.
import { list, now as nowSec, str } from '../shared/text.js';
import { fitHint } from './box.js';
import { fill, listen, make, post, rootPx, symbol } from './dom.js';
import { follow, mode } from './follow.js';
import { findMessage, firstTimed, reveal } from './history.js';
import { $, NEAR_END_PX, body } from './page.js';
import { clockTime, dayKey, dayLabel, daysAgo, timeOfDay, today, wordTimes } from './times.js';
import { full, reportHole, setMode } from './view.js';

export { fitPanel, panels, onSwitch, doneList, doneOne, messagesList, messageOne, showMessages, hideMessages,
  listenPanels, tick };

// Side panels: their fit, the switches, Actions and Messages, pins and the clock
const DONE_MAX = 300;
const MSG_MAX = 400;
const CLOCK_PAST_MS = 50;       // the clock ticks this long after each minute begins
const shown = { left: true, right: true };
let doneEntries = [];
let doneById = new Map();
let doneDay = null;             // the day of the last header drawn in Actions
let labelsFor = null;           // the day whose "Today" and "Yesterday" the lists show
let messageItems = [];
let accounts = [];
const SOURCE_ICONS = { email: 'i-email', telegram: 'i-telegram', whatsapp: 'i-chat' };
const SIDES = {
  left: { cls: 'hide-left', toggle: 'toggle-left', word: 'Messages' },
  right: { cls: 'hide-right', toggle: 'toggle-right', word: 'Actions' },
};

function fitPanel() {
  const w = window.innerWidth;
  const r = rootPx();
  const c = parseFloat(document.documentElement.style.getPropertyValue('--co-column')) || 30 * r;
  body.classList.toggle('panel', 0.17 * w >= 11 * r && 0.66 * w - 3 * r >= 0.8 * c);
  fitHint();
}

function showSide(side, on) {
  const s = SIDES[side];
  shown[side] = on;
  body.classList.toggle(s.cls, !on);
  const toggle = $(s.toggle);
  if (toggle) {
    const label = (on ? 'Hide ' : 'Show ') + s.word;
    toggle.setAttribute('aria-pressed', String(on));
    toggle.setAttribute('aria-label', label);
    toggle.title = label;
  }
}

function panels(s) {
  if (!s || typeof s !== 'object') return;
  for (const side of Object.keys(SIDES)) {
    if (typeof s[side] === 'boolean' && s[side] !== shown[side]) showSide(side, s[side]);
  }
  follow();
  reportHole();
}

function onSwitch(side) {
  showSide(side, !shown[side]);
  follow();
  reportHole();
  post({ type: 'panels', left: shown.left, right: shown.right });
}

const tsOf = (record) => {
  const t = Number(record && record.ts);
  return Number.isFinite(t) ? t : nowSec();
};
const byPin = (a, b) => Number(b.pinned) - Number(a.pinned);
const copies = (records) => list(records).filter((r) => r && typeof r === 'object')
  .map((r) => Object.assign({}, r));

function pinButton(pinned) {
  const btn = make('button', 'pin');
  btn.type = 'button';
  const label = pinned ? 'Unpin' : 'Pin to the top';
  btn.title = label;
  btn.setAttribute('aria-label', label);
  btn.dataset.label = pinned ? 'Unpin' : 'Pin';
  btn.append(symbol('i-pin'));
  return btn;
}

// An item is reached by the keys like a button, and Enter or Space does what a click on it does.
function itemOf(cls, id) {
  const item = make('li', cls);
  item.tabIndex = 0;
  item.dataset.id = id;
  return item;
}

// A list drawn again keeps the focus where it was: on the same item, or on its pin.
function focusedItem(panel) {
  const el = document.activeElement;
  const item = el && $(panel) && $(panel).contains(el) ? el.closest('.item') : null;
  return item && { id: item.dataset.id, pin: el.classList.contains('pin') };
}

function focusAgain(panel, had) {
  const item = had && $(panel).querySelector(`.item[data-id="${CSS.escape(had.id)}"]`);
  const el = item && (had.pin ? item.querySelector('.pin') : item);
  if (el && document.activeElement !== el) el.focus();
}

const dayItem = (tsSec) => make('li', 'side-day', dayLabel(tsSec));

// Pinning is kept here at once; the host stores it for next time.
function togglePin(listName, record) {
  if (record.pinned) delete record.pinned;
  else record.pinned = nowSec();
  post({ type: 'pin', list: listName, id: str(record.id), on: !!record.pinned });
  if (listName === 'done') drawDone();
  else drawMessages();
}

const atListEnd = (el) => el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_END_PX;

// An Actions entry: when (with its day when pinned from another day), what, and its pin. It
// remembers the message that asked for it, to go back to.
function doneItem(entry) {
  const pinned = !!entry.pinned;
  const item = itemOf('item done-item' + (pinned ? ' pinned' : ''), str(entry.id));
  item.dataset.prompt = str(entry.prompt_id);
  item.dataset.ts = str(entry.prompt_ts) !== '' ? str(entry.prompt_ts) : str(entry.ts);
  const ts = tsOf(entry);
  const time = timeOfDay(ts);
  const when = pinned && daysAgo(ts) !== 0 ? `${dayLabel(ts)} ${time}` : time;
  item.append(make('span', 'done-when', when), make('span', 'done-what', str(entry.text)), pinButton(pinned));
  return item;
}

function appendDone(target, entry) {
  const day = dayKey(tsOf(entry));
  if (day !== doneDay) {
    target.append(dayItem(tsOf(entry)));
    doneDay = day;
  }
  target.append(doneItem(entry));
}

function drawDone() {
  const target = $('done-list');
  if (!target) return;
  const had = focusedItem('done');
  doneById = new Map(doneEntries.map((entry) => [str(entry.id), entry]));
  fill($('done-pinned'), doneEntries.filter((e) => e.pinned).sort(byPin).map(doneItem));
  target.replaceChildren();
  doneDay = null;
  for (const entry of doneEntries) if (!entry.pinned) appendDone(target, entry);
  labelsFor = today();
  body.classList.toggle('has-done', doneEntries.length > 0);
  target.scrollTop = target.scrollHeight;
  focusAgain('done', had);
}

function doneList(entries) {
  doneEntries = copies(entries).slice(-DONE_MAX);
  drawDone();
}

// One more entry is added at the end alone, unless the oldest must go, the day names have
// changed or it comes pinned: then everything is drawn again.
function doneOne(entry) {
  if (!entry || typeof entry !== 'object') return;
  const target = $('done-list');
  if (!target) return;
  const atEnd = atListEnd(target);
  const record = Object.assign({}, entry);
  doneEntries.push(record);
  doneById.set(str(record.id), record);
  if (doneEntries.length > DONE_MAX || labelsFor !== today() || record.pinned) {
    doneEntries = doneEntries.slice(-DONE_MAX);
    drawDone();
  } else {
    appendDone(target, record);
    body.classList.add('has-done');
  }
  if (atEnd) target.scrollTop = target.scrollHeight;
}

function onDoneClick(e) {
  const item = e.target.closest('.done-item');
  const entry = item && doneById.get(item.dataset.id);
  if (!entry) return;
  if (e.target.closest('.pin')) {
    togglePin('done', entry);
    return;
  }
  goBackTo(item.dataset.prompt, item.dataset.ts === '' ? null : Number(item.dataset.ts));
}

// With something open, it is closed first and the message found once the conversation is back.
function goBackTo(id, ts) {
  if (mode !== 'content') {
    goTo(id, ts);
    return;
  }
  post({ type: 'close_content', pause: false });
  setMode('chat');
  requestAnimationFrame(() => goTo(id, ts));
}

// Not on the page: the host puts its day back with CO.earlier.
function goTo(id, ts) {
  const msg = findMessage(id, ts);
  if (msg) {
    reveal(msg);
    return;
  }
  const first = firstTimed();
  post({ type: 'goto', id: id || null, ts, before: first ? Number(first.dataset.ts) : null });
}

// A message: its source's icon, who, when, then its words after the service's name.
function msgItem(m) {
  const item = itemOf('item msg' + (m.unread ? ' unread' : '') + (m.pinned ? ' pinned' : ''), str(m.id));
  const top = make('div', 'msg-top');
  top.append(symbol(SOURCE_ICONS[str(m.source)] || 'i-social'), make('span', 'msg-who', str(m.who)),
    make('span', 'msg-when', timeOfDay(tsOf(m))));
  const text = make('div', 'msg-text');
  text.append(make('span', 'msg-src', `${str(m.label) || str(m.source)}: `), str(m.text));
  item.append(top, text, pinButton(!!m.pinned));
  return item;
}

function drawMessages() {
  const target = $('messages-list');
  if (!target) return;
  const atTop = target.scrollTop < NEAR_END_PX;
  const had = focusedItem('messages');
  fill($('messages-pinned'), messageItems.filter((m) => m.pinned).sort(byPin).map(msgItem));
  const rows = [];
  let day = null;
  const newestFirst = messageItems.filter((m) => !m.pinned).sort((a, b) => tsOf(b) - tsOf(a));
  for (const m of newestFirst) {
    if (dayKey(tsOf(m)) !== day) {
      day = dayKey(tsOf(m));
      rows.push(dayItem(tsOf(m)));
    }
    rows.push(msgItem(m));
  }
  target.replaceChildren(...rows);
  labelsFor = today();
  body.classList.toggle('has-messages', messageItems.length > 0 || accounts.length > 0);
  if (atTop) target.scrollTop = 0;
  focusAgain('messages', had);
}

// Above the limit the oldest unpinned messages go; pinned ones never do.
function trimMessages() {
  const extra = messageItems.length - MSG_MAX;
  if (extra <= 0) return;
  const oldest = messageItems.filter((m) => !m.pinned).sort((a, b) => tsOf(a) - tsOf(b));
  const going = new Set(oldest.slice(0, extra));
  messageItems = messageItems.filter((m) => !going.has(m));
}

function messagesList(items, accountList) {
  messageItems = copies(items);
  accounts = list(accountList);
  trimMessages();
  drawMessages();
}

// A pin the item had stays unless the new record says otherwise.
function messageOne(m) {
  if (!m || typeof m !== 'object') return;
  const at = messageItems.findIndex((old) => str(old.id) === str(m.id));
  const next = Object.assign({}, m);
  if (at >= 0 && !('pinned' in m) && messageItems[at].pinned) next.pinned = messageItems[at].pinned;
  if (at >= 0) messageItems[at] = next;
  else messageItems.push(next);
  trimMessages();
  drawMessages();
}

function onMessagesClick(e) {
  const item = e.target.closest('.msg');
  const m = item && messageItems.find((x) => str(x.id) === item.dataset.id);
  if (!m) return;
  if (e.target.closest('.pin')) {
    togglePin('messages', m);
    return;
  }
  m.unread = false;
  hideMessages();
  post({ type: 'open_message', id: str(m.id) });
  drawMessages();
}

// Where the panels show, Messages is already there: back to its newest.
function showMessages() {
  if (body.classList.contains('panel') && !full) {
    const target = $('messages-list');
    if (target) target.scrollTop = 0;
    return;
  }
  body.classList.add('show-messages');
}

function hideMessages() {
  body.classList.remove('show-messages');
}

function onItemKey(e) {
  if ((e.key !== 'Enter' && e.key !== ' ') || !e.target.classList.contains('item')) return;
  e.preventDefault();
  e.target.click();
}

function listenPanels() {
  for (const id of ['done-pinned', 'done-list', 'messages-pinned', 'messages-list']) {
    // Pressing on a list never takes the focus from the box.
    listen(id, 'mousedown', (e) => e.preventDefault());
    listen(id, 'click', id.startsWith('done') ? onDoneClick : onMessagesClick);
    listen(id, 'keydown', onItemKey);
  }
}

// The minute clock: the date and time in Actions, and every row time worded again
let clockTimer = 0;
function tick() {
  const now = new Date();
  const date = $('clock-date');
  const time = $('clock-time');
  if (date) {
    date.textContent = now.toLocaleDateString(undefined,
      { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
  }
  if (time) time.textContent = clockTime(now);
  // Past midnight "Today" has become "Yesterday".
  if (labelsFor !== today()) {
    drawDone();
    drawMessages();
  }
  wordTimes();
  clearTimeout(clockTimer);
  clockTimer = setTimeout(tick, 60000 - (now.getSeconds() * 1000 + now.getMilliseconds()) + CLOCK_PAST_MS);
}
