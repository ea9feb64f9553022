// The conversation kept on this computer: every message and answer written as it is said (an answer as it
// streams, marked cut off until it ends), the latest day put back at start, earlier days brought back when asked
// for, found again from the "/" list, saved as Markdown, and forgotten on request. Nothing kept leaves the
// computer, and the user's key is never among it: only what the screen was told is kept.
import { appStore } from './app-store.js';
import { browserStore } from './browser-store.js';
import { DAY_END, KEEP_AT_MOST, NEAR_BOUND, asMarkdown, boundWords, dayBounds, fileName, partWords, shownText, snippet }
  from './as-text.js';
import { did } from '../actions.js';
import { forgetAll, resumeAll } from '../answerers/order.js';
import { whenText } from '../when.js';
import { EARLIER, actionsList } from '../demo.js';
import { unpinAll } from '../pins.js';
import { call, closeSheet, sheet, watchCalls } from '../to-screen.js';
import { APP } from '../where.js';
import { forgetSaid, keepSaid } from '../../shared/storage.js';
import { errText, isObject, list, now, num, str, uid } from '../../shared/text.js';

export { startKeeping, earlierDay, keptSearch, isKeptSearch, keptCommand, KEPT_ENTRIES, KEPT_SHEETS, kept };

const MOST = 2000;  // messages put back at once
const FOUND = 12;  // found messages listed
const FIND = /^find(?:\s+([\s\S]*))?$/i;

// `store` where the conversation is kept (null when there is none), `open` once it opened, `keep` the user's
// choice, `from` the earliest time the page shows, `writes` the chain every write waits its turn on, `waiting`
// what is not kept yet (the latest of each message, in the order said), `stuck` while keeping fails; `count`
// how many are kept, as far as this page knows, `oldest` the time of the first to go at the bound, `counted` the
// messages this page added, `warned` how near the bound it last said they were.
const kept = { store: null, open: false, keep: true, from: null, writes: Promise.resolve(), waiting: new Map(),
  stuck: false, count: 0, oldest: null, counted: new Set(), warned: 0 };
const answers = new Map();  // the screen's answer id → the answer as kept while it streams
const users = new Map();  // the user's message id → its record, for the Actions done for it
let lastUser = '';

// What went wrong, in words: the app's store says it in a sentence of its own; anything else is put in one.
function sentence(e, lead) {
  const said = errText(e);
  return /^Tolvane\b/.test(said) ? said : lead + said.replace(/\.?$/, '.');
}

// Every write waits its turn on one chain, after what is waiting. While keeping fails (a full disk, a store that
// would not open) the conversation goes on: that is said once, what is said meanwhile waits, and keeping is
// tried again with the next message (not with each piece of a streaming answer); once it works, what waited is
// kept first and that is said too.
function write(item) {
  if (!kept.store || !kept.keep) return Promise.resolve();
  kept.waiting.set(item.id, item);
  kept.writes = kept.writes.then(() => keepWaiting(!item.cut));
  return kept.writes;
}

const CANNOT_NOW = "Tolvane can't keep the conversation now, and tries again with the next message: ";

async function keepWaiting(retry) {
  if (kept.stuck && !retry) return;
  try {
    if (!kept.open && !(await openStore())) return;
    for (const [id, item] of kept.waiting) {
      await kept.store.put(item);
      if (kept.waiting.get(id) === item) kept.waiting.delete(id);
      if (!kept.counted.has(id)) counted(item);
    }
  } catch (e) {
    if (!kept.stuck) call('notice', sentence(e, CANNOT_NOW), 'warn');
    kept.stuck = true;
    return;
  }
  if (kept.stuck) call('notice', 'Tolvane keeps the conversation again.');
  kept.stuck = false;
}

// Opens the store: false when the native half has none, so nothing is kept; a store set aside is said once.
async function openStore() {
  const state = await kept.store.open();
  if (!isObject(state)) {
    kept.store = null;
    return false;
  }
  kept.open = true;
  kept.keep = state.keep !== false;
  keepSaid(kept.keep);
  kept.count = num(state.kept) || 0;
  kept.oldest = num(state.oldest);
  kept.warned = 0;
  if (state.notice) call('notice', state.notice, 'warn');
  warnOfBound();
  return true;
}

// The store keeps KEEP_AT_MOST messages and drops the oldest for new ones: that is said before any goes, once
// they come near the bound and again once they reach it (each once a start, and again after forgetting).
const nearness = (count) => (count >= KEEP_AT_MOST ? 2 : count >= NEAR_BOUND ? 1 : 0);

function warnOfBound() {
  const near = nearness(kept.count);
  const say = near > kept.warned && kept.keep && kept.oldest != null;
  if (say) call('notice', boundWords(kept.count, kept.oldest), 'warn');
  kept.warned = Math.max(kept.warned, near);
}

// A new message kept: past the bound the oldest made room for it.
function counted(item) {
  kept.counted.add(item.id);
  if (kept.oldest == null) kept.oldest = item.ts;
  kept.count = Math.min(kept.count + 1, KEEP_AT_MOST);
  warnOfBound();
}

// An answer is written as it grows: one write at a time, the latest words each time, cut off until it ends.
function writeAnswer(a) {
  if (a.writing || a.dropped || !a.text) return;
  a.writing = true;
  a.dirty = false;
  const item = { id: a.id, role: 'assistant', ts: a.ts, text: a.text, cut: !a.ended };
  write(item).then(() => {
    a.writing = false;
    if (a.dirty || (a.ended && item.cut)) writeAnswer(a);
  });
}

function answerFor(id) {
  let a = answers.get(id);
  if (!a) {
    a = { id: uid('k'), ts: now(), text: '', promptId: lastUser, ended: false, writing: false, dirty: false };
    answers.set(id, a);
  }
  return a;
}

// What the screen is told, as it is told.
const HEARD = {
  user: ([id, text]) => {
    const u = users.get(id) || { id: str(id), role: 'user', ts: now(), extra: { done: [] } };
    u.text = str(text);
    users.set(u.id, u);
    lastUser = u.id;
    write(u);
  },
  aiStart: ([id]) => { answerFor(id); },
  ai: ([id, piece]) => {
    const a = answerFor(id);
    a.text += str(piece);
    a.dirty = true;
    writeAnswer(a);
  },
  aiDone: ([id]) => {
    const a = answers.get(id);
    if (!a) return;
    answers.delete(id);
    a.ended = true;
    a.dirty = true;
    writeAnswer(a);
  },
  done: ([entry]) => {
    const u = entry && users.get(entry.prompt_id);
    if (!u) return;
    u.extra.done.push({ id: str(entry.id), text: str(entry.text) });
    write(u);
  },
  history: ([items]) => { kept.from = firstTime(items, now()); },
  earlier: ([items]) => { kept.from = Math.min(kept.from == null ? now() : kept.from, firstTime(items, DAY_END)); },
};

const firstTime = (items, otherwise) => {
  const t = num(list(items)[0] && list(items)[0].ts);
  return t == null ? otherwise : t;
};

watchCalls((name, args) => {
  if (kept.store && kept.keep && Object.prototype.hasOwnProperty.call(HEARD, name)) HEARD[name](args);
});

// A kept message as the screen puts it back.
const forScreen = (item) => ({ role: item.role, id: item.id, ts: item.ts, text: shownText(item) });

// At start: open the store and put the latest day back, for the screen and for the answerers that carry a
// conversation on. A store that cannot open now is tried again with the next message.
async function startKeeping() {
  Object.assign(kept, { store: APP ? appStore() : browserStore(), open: false, from: now(), stuck: false });
  kept.waiting.clear();
  kept.counted.clear();
  kept.writes = kept.writes.then(() => keepWaiting(true));
  await kept.writes;
  if (!kept.open) return;
  try {
    const last = await kept.store.lastBefore(DAY_END);
    if (last == null) return;
    const items = await kept.store.between(dayBounds(last)[0], DAY_END, MOST);
    if (!items.length) return;
    call('history', items.map(forScreen));
    carryOn(items);
  } catch (e) {
    call('notice', sentence(e, "Tolvane couldn't read the conversation it kept: "), 'warn');
  }
}

// Every answerer goes on from what was said, as its own memory keeps it.
function carryOn(items) {
  resumeAll(items.filter((m) => m.role === 'user' || m.role === 'assistant')
    .map((m) => ({ role: m.role, text: shownText(m), ts: m.ts })));
}

// The screen's "goto": the day it asks for, up to what it shows; or, scrolled up past the oldest shown, the day
// before that. The browser demo's made-up days stay as they are.
async function earlierDay(m) {
  const id = m.id == null ? null : str(m.id);
  const ts = num(m.ts);
  const before = num(m.before) == null ? DAY_END : num(m.before);
  const demo = EARLIER.some((e) => e.id === id);
  if (!kept.open || demo) return call('earlier', ts == null && !demo ? [] : EARLIER, id, ts);
  try {
    const at = ts == null ? await kept.store.lastBefore(before) : ts;
    const items = at == null ? [] : await kept.store.between(dayBounds(at)[0], before, MOST);
    call('earlier', items.map(forScreen), id, ts);
  } catch (e) {
    call('earlier', [], id, ts);
    call('notice', sentence(e, "Tolvane couldn't read the conversation it kept: "), 'warn');
  }
}

// "/find words": the kept messages holding every word, newest first, with their day and a snippet.
const isKeptSearch = (q) => FIND.test(str(q).trim());

async function keptSearch(n, q) {
  const words = str(str(q).trim().match(FIND)[1]).trim();
  if (!words) return call('searchResults', n, q, [], 'Type words after “find” to look through what was said.');
  if (!kept.open) return call('searchResults', n, q, [], 'Nothing of the conversation is kept here.');
  try {
    const found = await kept.store.find(words, FOUND);
    const lower = words.toLowerCase().split(/\s+/);
    const rows = found.map((m) => ({
      command: 'kept:' + m.id + ':' + m.ts, icon: m.role === 'user' ? 'i-chat' : 'i-spark',
      name: snippet(m.text, lower), where: (m.role === 'user' ? 'You said' : 'The answer') + ', ' + whenText(m.ts),
      when: new Date(m.ts * 1000).toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short' }),
    }));
    call('searchResults', n, q, rows, rows.length ? '' : 'Nothing kept matches “' + words + '”.');
  } catch (e) {
    call('searchResults', n, q, [], errText(e));
  }
}

// A found message: on the page already, or its day put back above what is shown.
function showFound(id, ts) {
  const from = kept.from == null ? now() : kept.from;
  if (ts >= from) return call('earlier', [], id, ts);
  return earlierDay({ id: id, ts: ts, before: from });
}

// The latest day kept: "this conversation".
async function latestDay() {
  const last = await kept.store.lastBefore(DAY_END);
  return last == null ? null : dayBounds(last);
}

// Everything kept in [from, to), oldest first, read a page at a time from the latest back. Each page is the
// latest MOST up to and with the moment of the oldest in the page before: a moment can hold more than one
// message, so that moment is asked for again and what came already is left out. `missed` is the trouble that
// stopped the reading when something earlier was left unread.
async function readAll(from, to) {
  const pages = [];
  const read = (missed) => ({ items: pages.reverse().flat(), missed: missed });
  let before = to;
  let came = new Set();
  for (;;) {
    let page;
    try {
      page = list(await kept.store.between(from, before, MOST));
    } catch (e) {
      return read(e);
    }
    const fresh = page.filter((m) => !came.has(m.id));
    pages.push(fresh);
    if (page.length < MOST) return read(null);
    if (!fresh.length) return read(new Error('more than ' + MOST + ' messages are kept at one moment'));
    came = new Set(page.map((m) => m.id));
    before = justAfter(page[0].ts);
  }
}

// The next time after `ts` that a number can hold, so [from, justAfter(ts)) takes `ts` in.
const justAfter = (ts) => ts + Math.max(Number.MIN_VALUE, Math.abs(ts) * Number.EPSILON);

// "Save this conversation" and "Save all conversations": everything kept of it, or as much as could be read,
// which the file and the notice then say.
async function save(all) {
  const day = all ? [0, DAY_END] : await latestDay();
  if (!day) return call('notice', 'Nothing of the conversation is kept yet.');
  const { items, missed } = await readAll(day[0], day[1]);
  if (!items.length) {
    if (!missed) return call('notice', 'Nothing of the conversation is kept yet.');
    return call('notice', sentence(missed, "Tolvane couldn't read the conversation to save it: "), 'warn');
  }
  const name = fileName(all ? null : day[0]);
  const part = missed ? partWords(items[0].ts) : '';
  const text = asMarkdown(items, all ? 'Conversations with Tolvane' : 'Conversation with Tolvane', part);
  const saved = APP ? savedName(await APP.app('history_save', { name: name, text: text })) : download(name, text);
  const where = APP ? ' in Downloads' : '';
  if (!missed) {
    if (APP) call('notice', 'Saved ' + saved + where + '.');
    return did('Saved ' + saved);
  }
  call('notice', 'Saved ' + saved + where + ', but ' + part + '. ' +
    sentence(missed, "Tolvane couldn't read the earlier messages: "), 'warn');
  did('Saved part of ' + saved);
}

const savedName = (saved) => str(saved && saved.name);

function download(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/markdown;charset=utf-8' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.hidden = true;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  return name;
}

// Forgetting: the turns under way stop and show nothing more, and no answerer keeps anything of them; the
// answers being written are written no more; the writes already under way land, then the store forgets, and
// the screen. Everything forgotten takes what was said beside it too: the Actions, the feedback, and the
// conversations once set aside as damaged.
async function forget(all) {
  forgetAll();
  answers.forEach((a) => { a.dropped = true; });
  answers.clear();
  users.clear();
  lastUser = '';
  kept.waiting.clear();
  await kept.writes;
  const day = all ? [0, DAY_END] : await latestDay();
  if (day) {
    kept.count = Math.max(0, kept.count - (num(await kept.store.forget(day[0], day[1], all)) || 0));
    kept.warned = nearness(kept.count);
    if (!kept.count) kept.oldest = null;
  }
  if (all) forgetBeside();
  call('clear');
  kept.from = now();
}

function forgetBeside() {
  forgetSaid();
  unpinAll('done');
  call('doneList', actionsList());
}

async function setKeep(keep) {
  await kept.store.setKeep(keep);
  kept.keep = keep;
  keepSaid(keep);
  if (!keep) await forget(true);
}

// What forgetting everything leaves: what the user made and chose, not what was said.
const STAYS = 'Your lists, your name and place, your connections and your settings stay.';

const asked = (id, title, text, ok) => () => call('accountForm', sheet(id, title, text, ok));

// What each "/" entry of the kept conversation does; the forgetting ones ask first, once.
const KEPT_COMMANDS = {
  'kept-save': () => save(false),
  'kept-save-all': () => save(true),
  'kept-forget': asked('kept-forget', 'Forget this conversation?',
    ['Everything said today, or on the last day anything was said, goes from this computer for good.'], 'Forget'),
  'kept-forget-all': asked('kept-forget-all', 'Forget everything?',
    ['Every conversation kept on this computer goes for good, with its Actions and the answers you marked good or bad.',
      STAYS], 'Forget everything'),
  'kept-off': asked('kept-off', 'Keep nothing?',
    ['Tolvane forgets every conversation it kept, its Actions and the answers you marked, and keeps none of them ' +
      'from now on.', STAYS], 'Keep nothing'),
  'kept-on': () => setKeep(true).then(() => call('notice', 'Conversations are kept on this computer again.')),
};

const KEPT_SHEETS = {
  'kept-forget': () => { closeSheet(); return forget(false); },
  'kept-forget-all': () => { closeSheet(); return forget(true); },
  'kept-off': () => { closeSheet(); return setKeep(false); },
};

function keptCommand(id) {
  const found = /^kept:(.+):([\d.]+)$/.exec(id);
  if (found) return showFound(found[1], Number(found[2]));
  if (!kept.open || !Object.prototype.hasOwnProperty.call(KEPT_COMMANDS, id)) return;
  Promise.resolve().then(KEPT_COMMANDS[id]).catch((e) => call('notice', errText(e), 'warn'));
}

// The "/" list's entries, in the order they show; none while nothing can be kept.
const keeping = () => kept.open && kept.keep;
const KEPT_ENTRIES = [
  () => keeping() && { command: 'kept-save', icon: 'i-file', name: 'Save this conversation',
    where: 'As Markdown, ' + (APP ? 'in Downloads' : 'downloaded') },
  () => keeping() && { command: 'kept-save-all', icon: 'i-file', name: 'Save all conversations',
    where: 'Everything kept, as Markdown' },
  () => keeping() && { command: 'kept-forget', icon: 'i-chat', name: 'Forget this conversation',
    where: 'Removed from this computer for good' },
  () => keeping() && { command: 'kept-forget-all', icon: 'i-chat', name: 'Forget everything',
    where: 'Every conversation kept here' },
  () => kept.open && (kept.keep
    ? { command: 'kept-off', icon: 'i-chat', name: 'Keep nothing',
      where: 'Kept here now: the last ' + KEEP_AT_MOST + ' messages; type “/find” and words to search them' }
    : { command: 'kept-on', icon: 'i-chat', name: 'Keep conversations', where: 'Nothing is kept now' }),
];

// Ctrl+F in the app: "/find " in the box (in a browser, Ctrl+F stays the browser's own).
if (APP) {
  window.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || e.key.toLowerCase() !== 'f') return;
    e.preventDefault();
    call('edit', '/find ');
  }, true);
}
