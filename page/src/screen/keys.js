// Keys for the whole page: every key looked at before its target (Tab going round, the lock, a sheet, typing
// from anywhere into the box), and Escape once its target has had it.
import { bare, clearBox, composing, isPaste, isStopKey, stopNow, typesOne } from './box.js';
import { cycleFocus, focusBox, focusSheet, form, lockFocus, locked } from './focus.js';
import { held } from './follow.js';
import { closeHold } from './hold.js';
import { closeReader, reading } from './overlays.js';
import { $, body, input } from './page.js';
import { hideMessages } from './panels.js';
import { searching } from './search.js';
import { cancelForm } from './sheets.js';
import { toggleFull } from './view.js';

export { onPageKey, listenKeys };

// Enter and Space press the control that has the focus; every other key that types still goes to the box.
const CONTROLS = 'button, a[href], select, [tabindex]:not([tabindex="-1"])';
const pressesControl = (e) => (e.key === 'Enter' || e.key === ' ') && e.target !== input
  && e.target instanceof Element && e.target.matches(CONTROLS);
const isTab = (e) => e.key === 'Tab' && bare(e) && !composing(e);

// Every key is looked at before its target: Tab goes round what is open, while locked a key goes to the PIN
// field, the stop key stops an answer coming, and a key that types goes to the box from wherever it was pressed.
function onPageKey(e) {
  if (isTab(e)) {
    cycleFocus(e);
    return;
  }
  if (locked) {
    if (e.target !== $('lock-pin') && !pressesControl(e)) lockFocus();
    return;
  }
  if (form && e.key !== 'Escape' && !$('sheet').contains(e.target)) {
    // Nothing under a sheet takes keys: the sheet takes the focus, and this key goes nowhere.
    e.preventDefault();
    e.stopPropagation();
    focusSheet();
    return;
  }
  if (isStopKey(e) && body.classList.contains('answering') && !composing(e)) {
    e.preventDefault();
    stopNow();
    return;
  }
  if (e.key === 'Escape' || form || reading() || pressesControl(e)) return;
  const types = bare(e) && (typesOne(e) || e.key === 'Backspace' || e.key === 'Enter');
  if (!types && !isPaste(e)) return;
  closeHold();
  if (e.target !== input) focusBox(true);
}

// Escape, once its target has had it: the first of these that is open closes; with nothing
// open the panels come in or go.
const ESCAPES = [
  [() => form, () => cancelForm()],
  [() => held, () => closeHold()],
  [() => reading(), () => closeReader()],
  [() => body.classList.contains('show-messages'), () => hideMessages()],
  [() => searching, () => clearBox()],
];

function onEscapeKey(e) {
  if (e.key !== 'Escape' || e.defaultPrevented || composing(e) || locked) return;
  e.preventDefault();
  const open = ESCAPES.find(([applies]) => applies());
  if (open) open[1]();
  else toggleFull();
}

// Escape is heard as it bubbles up to the document, after its target.
function listenKeys() {
  document.addEventListener('keydown', onEscapeKey);
}
