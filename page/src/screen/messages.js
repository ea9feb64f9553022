// The messages in the log: the user's own, and the row of actions under each message with what they do.
import { now as nowSec } from '../shared/text.js';
import { editText, setLive } from './box.js';
import { coarsePointer, make, post } from './dom.js';
import { focusBox } from './focus.js';
import { follow, held, jumpDown, keepFollowing, mode, pin } from './follow.js';
import { closeHold } from './hold.js';
import { keepUser, promptFor, saidIn, setSaid, trim, userById } from './log.js';
import { COPIED_MS, body, log } from './page.js';
import { newDay, timeAgo } from './times.js';

export { addActs, makeLast, copyText, logMessage, onLogClick, showUser };

// The row of actions under each message
const svg = (paths) => `<svg viewBox="0 0 24 24" aria-hidden="true">${paths}</svg>`;
const THUMB = '<path d="M7 10.5V20H4.5a1 1 0 0 1-1-1v-7.5a1 1 0 0 1 1-1z"/>'
  + '<path d="M7 10.5l3.6-6.3a1.9 1.9 0 0 1 3.5 1.3l-.7 4h5.2a2 2 0 0 1 2 2.4l-1.4 6.5a2 2 0 0 1-2 1.6H7z"/>';
const ICONS = {
  copy: svg('<rect x="8" y="8" width="12" height="12" rx="2.5"/>'
    + '<path d="M16 8V6.5A2.5 2.5 0 0 0 13.5 4h-7A2.5 2.5 0 0 0 4 6.5v7A2.5 2.5 0 0 0 6.5 16H8"/>'),
  copied: svg('<path d="M5 12.5l4.5 4.5L19 7.5"/>'),
  speak: svg('<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M15.5 9a4 4 0 0 1 0 6"/>'
    + '<path d="M18.5 6.5a7.5 7.5 0 0 1 0 11"/>'),
  good: svg(THUMB),
  bad: svg(`<g transform="rotate(180 12 12)">${THUMB}</g>`),
  retry: svg('<path d="M20 12a8 8 0 1 1-2.34-5.66"/><path d="M20 4v5h-5"/>'),
  edit: svg('<path d="M16.5 3.5l4 4L8 20H4v-4z"/><path d="M14 6l4 4"/>'),
};

const ACTIONS = {
  copy: { name: 'Copy', run: (msg, btn) => copyText(saidIn(msg), btn) },
  speak: { name: 'Read aloud', run: (msg) => post({ type: 'speak', text: saidIn(msg) }) },
  good: { name: 'Good answer', run: (msg, btn) => feedback(msg, btn, true) },
  bad: { name: 'Bad answer', run: (msg, btn) => feedback(msg, btn, false) },
  retry: { name: 'Ask again', run: (msg) => askAgain(msg) },
  edit: { name: 'Edit', run: (msg) => editText(saidIn(msg)) },
};
const ROW_MINE = ['when', 'retry', 'edit', 'copy'];
const ROW_THEIRS = ['copy', 'speak', 'good', 'bad', 'retry', 'when'];

function actButton(key) {
  const btn = make('button', 'act');
  btn.type = 'button';
  btn.dataset.act = key;
  btn.title = ACTIONS[key].name;
  btn.setAttribute('aria-label', ACTIONS[key].name);
  btn.innerHTML = ICONS[key];
  return btn;
}

function timeOf(msg) {
  const ts = Number(msg.dataset.ts) || nowSec();
  const when = make('span', 'when', timeAgo(ts));
  when.dataset.ts = String(ts);
  return when;
}

function addActs(msg) {
  const mine = msg.classList.contains('you');
  if ((!mine && !msg.classList.contains('ai')) || msg.classList.contains('hello')) return null;
  const next = msg.nextElementSibling;
  if (next && next.classList.contains('acts')) return next;
  const row = make('div', 'acts ' + (mine ? 'mine' : 'theirs'));
  row.setAttribute('aria-label', mine ? 'Your message' : 'The answer');
  for (const key of mine ? ROW_MINE : ROW_THEIRS) {
    row.append(key === 'when' ? timeOf(msg) : actButton(key));
  }
  msg.after(row);
  return row;
}

function makeLast(row) {
  if (!row) return;
  for (const r of log.querySelectorAll(':scope > .acts.last')) r.classList.remove('last');
  row.classList.add('last');
}

// The message's own buttons: copying its text, and the thumbs.
async function copyText(text, btn) {
  let copied = false;
  try {
    await navigator.clipboard.writeText(text);
    copied = true;
  } catch (_) { /* no clipboard API, or it refused: fall back below */ }
  if (!copied) copyByCommand(text);
  post({ type: 'copy', text });
  if (btn) showCopied(btn);
}

function copyByCommand(text) {
  const area = make('textarea');
  area.value = text;
  area.readOnly = true;
  area.setAttribute('aria-hidden', 'true');
  area.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
  body.append(area);
  area.select();
  area.setSelectionRange(0, text.length);
  try { document.execCommand('copy'); } catch (_) { /* nothing more to try */ }
  area.remove();
  focusBox(false);
}

function showCopied(btn) {
  clearTimeout(btn.copiedTimer);
  btn.classList.add('did');
  btn.innerHTML = ICONS.copied;
  btn.copiedTimer = setTimeout(() => {
    btn.classList.remove('did');
    btn.innerHTML = ICONS.copy;
  }, COPIED_MS);
}

function feedback(msg, btn, good) {
  const on = !btn.classList.contains('on');
  for (const b of btn.parentNode.querySelectorAll('.act[data-act="good"], .act[data-act="bad"]')) {
    b.classList.toggle('on', b === btn && on);
  }
  post({
    type: 'feedback', id: msg.dataset.id || '', good, on,
    text: saidIn(msg), prompt: promptFor(msg),
  });
}

function askAgain(msg) {
  const text = msg.classList.contains('you') ? saidIn(msg) : promptFor(msg);
  if (!text) return;
  keepFollowing();
  post({ type: 'send', text });
}

const logMessage = (target) => {
  const msg = target.closest && target.closest('#log > .you, #log > .ai');
  return msg && msg.parentNode === log ? msg : null;
};

function onLogClick(e) {
  if (held) {
    closeHold();
    return;
  }
  const btn = e.target.closest('.acts .act');
  if (btn && log.contains(btn)) {
    const row = btn.closest('.acts');
    const msg = row.previousElementSibling;
    const action = ACTIONS[btn.dataset.act];
    if (msg && action) action.run(msg, btn);
    return;
  }
  const msg = coarsePointer ? logMessage(e.target) : null;
  const row = msg && msg.nextElementSibling;
  if (!row || !row.classList.contains('acts')) return;
  const open = !row.classList.contains('shown');
  for (const r of log.querySelectorAll(':scope > .acts.shown')) r.classList.remove('shown');
  row.classList.toggle('shown', open);
}

// The user's messages, remembered by id so the same id changes the words
function showUser(id, text) {
  setLive('');
  keepFollowing();
  const known = userById(id);
  if (known && known.isConnected) {
    known.textContent = text;
    setSaid(known, text);
    follow();
    return;
  }
  const msg = make('div', 'you enter', text);
  msg.dataset.id = id;
  msg.dataset.ts = String(nowSec());
  setSaid(msg, text);
  keepUser(id, msg);
  newDay(Number(msg.dataset.ts));
  log.append(msg);
  addActs(msg);
  trim();
  if (mode === 'chat') pin();
  else jumpDown();
}
