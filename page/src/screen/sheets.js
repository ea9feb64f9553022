// The sheets over the whole screen: a form the host asks the user to fill in (an account to connect), and the
// lock with its PIN pad and clock.
import { list, str } from '../shared/text.js';
import { cover } from './covers.js';
import { fill, make, listen, post } from './dom.js';
import { focusSheet, form, giveFocusBack, holdFocus, lockFocus, locked, setForm, setLocked } from './focus.js';
import { closeHold } from './hold.js';
import { closeReader } from './overlays.js';
import { $, body } from './page.js';
import { hideMessages } from './panels.js';
import { clockTime } from './times.js';

export { showForm, submitForm, cancelForm, showLock, submitLock, listenLock };

const PIN_MAX = 12;
const LOCK_PAST_MS = 20;        // the lock's clock ticks this long after each second
let lockTimer = 0;

function showForm(f) {
  const was = form;
  setForm(f && typeof f === 'object' ? f : null);
  cover('sheet', !!form);
  body.classList.toggle('sheet-busy', !!(form && form.busy));
  if (!form) {
    if (was) giveFocusBack($('sheet'));
    return;
  }
  holdFocus($('sheet'));
  $('sheet-title').textContent = str(form.title);
  $('sheet-text').replaceChildren(...list(form.text).map((p) => make('p', '', str(p))));
  $('sheet-fields').replaceChildren(...list(form.fields).map(formField));
  const oldChoices = $('sheet').querySelector('.choices');
  if (oldChoices) oldChoices.remove();
  if (list(form.choices).length) $('sheet-fields').after(choicesRow(list(form.choices)));
  showError(str(form.error));
  const ok = $('sheet-ok');
  ok.textContent = form.ok == null ? 'Connect' : str(form.ok);
  ok.hidden = form.ok === '';
  hideMessages();
  focusSheet();
}

const showError = (text) => fill($('sheet-error'), text ? [text] : []);

// A text input, or for the type "select" a list to choose one of its `options` (texts) from; a "checkbox" is
// ticked by a true `value`, and its value sent is whether it is ticked.
function formField(field) {
  const label = make('label', '', str(field && (field.label || field.name)));
  const select = !!field && field.type === 'select';
  const box = make(select ? 'select' : 'input');
  box.name = str(field && field.name);
  const option = (o) => Object.assign(make('option', '', str(o)), { value: str(o) });
  if (select) box.append(...list(field.options).map(option));
  else box.type = str(field && field.type) || 'text';
  if (box.type === 'checkbox') box.checked = field.value === true;
  else box.value = str(field && field.value);
  box.autocomplete = 'off';
  box.spellcheck = false;
  if (field && field.placeholder) box.setAttribute('aria-describedby', 'sheet-text');
  label.append(box);
  return label;
}

// A choice asks the host for that provider's form; this one stays until the host answers.
function choicesRow(choices) {
  const row = make('div', 'choices');
  for (const choice of choices) {
    const btn = make('button', '', str(choice && choice.label));
    btn.type = 'button';
    btn.addEventListener('click', () => post({ type: 'add_account', provider: str(choice && choice.value) }));
    row.append(btn);
  }
  return row;
}

function submitForm(e) {
  e.preventDefault();
  if (!form || body.classList.contains('sheet-busy')) return;
  const values = {};
  for (const field of $('sheet-fields').querySelectorAll('input, select')) {
    values[field.name] = field.type === 'checkbox' ? field.checked : field.value;
  }
  body.classList.add('sheet-busy');
  showError('');
  post({ type: 'account', form: str(form.id), values });
}

function cancelForm() {
  if (form) post({ type: 'account_cancel', form: str(form.id) });
  showForm(null);
}

// Locking also puts away a held message and the reader, whose layers are above the lock's.
function showLock(info) {
  const was = locked;
  setLocked(!!info && typeof info === 'object');
  body.classList.toggle('locked', locked);
  const pinField = $('lock-pin');
  if (pinField) pinField.value = '';
  if ($('lock-error')) $('lock-error').textContent = locked ? str(info.error) : '';
  if (locked && info.note && $('lock-note')) $('lock-note').textContent = str(info.note);
  if (locked && !was) {
    holdFocus($('lock'));
    closeHold();
    closeReader();
    hideMessages();
    lockTick();
  }
  if (locked) lockFocus();
  else if (was) giveFocusBack($('lock'));
}

function lockTick() {
  clearTimeout(lockTimer);
  if (!locked) return;
  const now = new Date();
  $('lock-time').textContent = clockTime(now);
  $('lock-date').textContent = now.toLocaleDateString(undefined,
    { weekday: 'long', month: 'long', day: 'numeric' });
  lockTimer = setTimeout(lockTick, 1000 - now.getMilliseconds() + LOCK_PAST_MS);
}

// The PIN field keeps digits only, at most twelve of them.
function keepDigits() {
  const pinField = $('lock-pin');
  const digits = pinField.value.replace(/[^0-9]/g, '').slice(0, PIN_MAX);
  if (digits !== pinField.value) pinField.value = digits;
}

// The pad's digits and delete; its OK is the form's submit button.
function onPad(e) {
  const key = e.target.closest('#lock-pad > button');
  if (!key || key.dataset.key === 'ok') return;
  const pinField = $('lock-pin');
  if (key.dataset.key === 'del') pinField.value = pinField.value.slice(0, -1);
  else if (/^[0-9]$/.test(key.dataset.key) && pinField.value.length < PIN_MAX) pinField.value += key.dataset.key;
  $('lock-error').textContent = '';
}

function submitLock(e) {
  e.preventDefault();
  const pinField = $('lock-pin');
  const pinCode = pinField.value.replace(/\D/g, '');
  pinField.value = '';
  if (pinCode) post({ type: 'unlock', pin: pinCode });
}

function listenLock() {
  listen('lock-pin', 'input', keepDigits);
  listen('lock-pad', 'click', onPad);
}
