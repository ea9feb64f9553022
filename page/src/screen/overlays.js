// What opens over the conversation from a message: the choices of the menu of a message held on a phone, the
// reader showing one message alone, and the toast. The hold menu itself is hold.js; the sheet and the lock are
// sheets.js.
import { str } from '../shared/text.js';
import { editText } from './box.js';
import { listen, make, post, renderNodes } from './dom.js';
import { giveFocusBack, holdFocus } from './focus.js';
import { held } from './follow.js';
import { closeHold } from './hold.js';
import { saidIn } from './log.js';
import { copyText } from './messages.js';
import { $, body } from './page.js';

export { reading, closeReader, listenOverlays };

const TOAST_MS = 1400;
let toastTimer = 0;

function shareText(text) {
  try {
    navigator.share({ text }).catch(() => {});
  } catch (_) { /* refused: nothing to say */ }
}

const HOLD_CHOICES = {
  copy: (msg) => { copyText(saidIn(msg)); toast('Copied'); },
  share: (msg) => shareText(saidIn(msg)),
  select: (msg) => openReader(msg),
  edit: (msg) => editText(saidIn(msg)),
  speak: (msg) => post({ type: 'speak', text: saidIn(msg) }),
};

function onHoldChoice(e) {
  const entry = e.target.closest('[data-do]');
  const choice = entry && HOLD_CHOICES[entry.dataset.do];
  const msg = held;
  closeHold();
  if (choice && msg) choice(msg);
}

const reading = () => body.classList.contains('reading');

// The reader shows one message alone, selectable with the system's own handles.
function openReader(msg) {
  const text = $('reader-text');
  const mine = msg.classList.contains('you');
  text.replaceChildren();
  text.className = mine ? 'plain' : '';
  if (mine) {
    text.textContent = saidIn(msg);
  } else {
    const block = make('div', 'md');
    block.append(...renderNodes(saidIn(msg)));
    text.append(block);
  }
  holdFocus($('reader'));
  body.classList.add('reading');
  text.scrollTop = 0;
  $('reader-close').focus({ preventScroll: true });
}

function closeReader() {
  if (!reading()) return;
  body.classList.remove('reading');
  const selection = window.getSelection();
  if (selection) selection.removeAllRanges();
  giveFocusBack($('reader'));
}

function toast(text) {
  const el = $('toast');
  el.textContent = str(text);
  el.classList.add('on');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => el.classList.remove('on'), TOAST_MS);
}

function listenOverlays() {
  listen('hold-shade', 'click', closeHold);
  listen('hold-menu', 'click', onHoldChoice);
  listen('reader-close', 'click', closeReader);
}
