// Where the keys go: the PIN field while the screen is locked, a sheet's fields while one is open, else the
// message box. The lock and the sheet are shown by sheets.js, which sets them here.
export { locked, form, setLocked, setForm, focusBox, focusSheet, lockFocus };

import { touchAlone } from './dom.js';
import { $, input } from './page.js';

let locked = false;
let form = null;                // the sheet's form, as the host gave it

function setLocked(on) {
  locked = on;
}

function setForm(f) {
  form = f;
}

// On a touchscreen alone the focus brings up the keyboard, so only a touch or a key forces it.
function focusBox(force) {
  if (locked) {
    lockFocus();
    return;
  }
  if (!input || form || (touchAlone() && !force)) return;
  if (document.activeElement !== input) input.focus({ preventScroll: true });
}

// The first empty field, else the first field, else the first button: never the box under the sheet.
function focusSheet() {
  const fields = Array.from($('sheet-fields').querySelectorAll('input, select'));
  const first = fields.find((field) => !field.value) || fields[0]
    || Array.from($('sheet').querySelectorAll('button')).find((b) => !b.hidden);
  if (first) first.focus({ preventScroll: true });
}

function lockFocus() {
  const pinField = $('lock-pin');
  if (pinField) pinField.focus({ preventScroll: true });
}
