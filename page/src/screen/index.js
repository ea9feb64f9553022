// The conversation screen: draws what the host tells it through window.CO and posts what the
// user does to the host as JSON strings. Everything here runs on the page's one thread.
//
// This module listens, publishes window.CO and starts the screen, once every other module is loaded.
import { num, str } from '../shared/text.js';
import { editText, fitInput, hint, listenBox, onBoxKey, partial, sendNow, setLive, stopNow } from './box.js';
import { fitPhone, listen, post, touchAlone } from './dom.js';
import { focusBox } from './focus.js';
import { follow, listenFollowing, scrollLog } from './follow.js';
import { greet, greetings, hereGreetings, setHere, settings } from './greeting.js';
import { clearLog, earlier, history, listenReadBack } from './history.js';
import { closeHold } from './hold.js';
import { listenKeys, onPageKey } from './keys.js';
import { fitComposer, listenLift } from './lift.js';
import { onLogClick, showUser } from './messages.js';
import { listenOverlays } from './overlays.js';
import { STATES, body, composer, input, log } from './page.js';
import {
  doneList, doneOne, fitPanel, listenPanels, messageOne, messagesList, onSwitch, panels, showMessages, tick,
} from './panels.js';
import { askOf, searchResults } from './search.js';
import { cancelForm, listenLock, showForm, showLock, submitForm, submitLock } from './sheets.js';
import { activity, aiDone, aiPiece, ensureAI, notice, settled } from './streaming.js';
import { listenTouch } from './touch.js';
import { frameTitle, openInPage, reportHole, setMode, toggleFull } from './view.js';

// Listeners
function installListeners() {
  window.addEventListener('resize', () => {
    fitPhone();
    fitPanel();
    closeHold();
    follow();
    reportHole();
  });
  window.addEventListener('focus', () => focusBox(false));
  document.addEventListener('keydown', onPageKey, true);
  log.addEventListener('click', onLogClick);
  log.addEventListener('animationend', settled);
  log.addEventListener('animationcancel', settled);
  if (input) {
    input.addEventListener('input', fitInput);
    input.addEventListener('keydown', onBoxKey);
  }
  listen('send', 'click', sendNow);
  listen('stop', 'click', stopNow);
  listen('frame-close', 'click', () => post({ type: 'close_content', pause: true }));
  listen('toggle-left', 'click', () => onSwitch('left'));
  listen('toggle-right', 'click', () => onSwitch('right'));
  listen('add-account', 'click', () => post({ type: 'add_account' }));
  listen('connect-first', 'click', () => post({ type: 'add_account' }));
  listen('sheet-form', 'submit', submitForm);
  listen('sheet-cancel', 'click', cancelForm);
  listen('lock-form', 'submit', submitLock);
  if (composer && window.ResizeObserver) new ResizeObserver(fitComposer).observe(composer);
  // A streaming answer grows the log: the room and the scroll follow it once the frame is laid out,
  // rather than by measuring in the middle of drawing, which would lay the page out twice.
  if (window.ResizeObserver) new ResizeObserver(() => follow()).observe(log);
  listenFollowing();
  listenKeys();
  listenBox();
  listenLift();
  listenPanels();
  listenOverlays();
  listenLock();
  listenTouch();
  listenReadBack();
}

// Start
fitPhone();
installListeners();

window.CO = {
  user: (id, text, final) => showUser(str(id), str(text)),
  partial,
  ai: aiPiece,
  aiStart: (id) => { ensureAI(str(id)); },
  aiDone,
  activity,
  notice,
  state: (name) => STATES.forEach((s) => body.classList.toggle(s, s === name)),
  mic: () => {},
  showMessages,
  searchResults,
  mode: setMode,
  hint,
  title: frameTitle,
  toggleFull: () => toggleFull(),
  openInPage,
  history,
  earlier,
  edit: editText,
  doneList,
  done: doneOne,
  messagesList,
  message: messageOne,
  accountForm: showForm,
  lock: showLock,
  settings: (name, model) => {
    settings(name, model);
    askOf(model);
  },
  here: setHere,
  greetingsNow: () => {
    const now = new Date();
    return { time: greetings(now), here: hereGreetings(now) };
  },
  panels,
  layout: (sizePx, columnPx) => {
    const rootStyle = document.documentElement.style;
    if (num(sizePx) > 0) rootStyle.setProperty('--co-size', sizePx + 'px');
    if (num(columnPx) > 0) rootStyle.setProperty('--co-column', columnPx + 'px');
    fitPanel();
    fitInput();
    follow();
    reportHole();
  },
  scroll: scrollLog,
  clear: clearLog,
};

setLive('');
toggleFull(true);
greet();
fitPanel();
fitInput();
tick();
settings('', '');
if (!touchAlone()) focusBox(false);
post({ type: 'ready' });
