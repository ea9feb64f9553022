// Where the keys go: the PIN field while the screen is locked, a sheet's fields while one is open, else the
// message box. The lock and the sheet are shown by sheets.js, which sets them here. Tab goes round the controls
// of whatever is open over the screen (the lock, a sheet, the reader, a held message's menu), or round the
// screen's own, and never out of them; what had the focus before one of them opened gets it back after.
import { scroller, touchAlone } from './dom.js';
import { stopFollowing } from './follow.js';
import { $, body, input } from './page.js';

export { locked, form, setLocked, setForm, focusBox, focusSheet, lockFocus, cycleFocus, holdFocus, giveFocusBack };

let locked = false;
let form = null;                // the sheet's form, as the host gave it
const returns = new Map();      // each layer open over the screen: what had the focus before it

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

// The layer the keys stay in, topmost first.
const LAYERS = [
  [() => locked, 'lock'],
  [() => body.classList.contains('reading'), 'reader'],
  [() => body.classList.contains('holding'), 'hold-menu'],
  [() => form, 'sheet'],
];

function openLayer() {
  const open = LAYERS.find(([applies]) => applies());
  return (open && $(open[1])) || body;
}

const shown = (el) => (el.checkVisibility
  ? el.checkVisibility({ checkVisibilityCSS: true, visibilityProperty: true })
  : el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible');

const TABBABLE = 'button, input, select, textarea, a[href], [tabindex]';
const tabbable = (layer) => Array.from(layer.querySelectorAll(TABBABLE))
  .filter((el) => el.tabIndex >= 0 && !el.disabled && shown(el));

// Tab and Shift+Tab in document order, round from either end. A control taken into view above where the page
// was is the user reading back, so following stops.
function cycleFocus(e) {
  e.preventDefault();
  const order = tabbable(openLayer());
  if (!order.length) return;
  const at = order.indexOf(document.activeElement);
  const step = e.shiftKey ? -1 : 1;
  const next = at < 0 ? order[e.shiftKey ? order.length - 1 : 0] : order[(at + step + order.length) % order.length];
  const top = scroller().scrollTop;
  next.focus();
  if (scroller().scrollTop < top) stopFollowing();
}

function holdFocus(layer) {
  const el = document.activeElement;
  if (el && el !== body && !layer.contains(el) && !returns.has(layer)) returns.set(layer, el);
}

// Back to what had the focus, where it is still there to take it; else to the sheet below, or the box.
function giveFocusBack(layer) {
  const el = returns.get(layer);
  returns.delete(layer);
  if (el && el.isConnected && shown(el) && openLayer().contains(el)) el.focus({ preventScroll: true });
  else if (form && !locked) focusSheet();
  else focusBox(false);
}
