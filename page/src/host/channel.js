// The screen's messages, by type; the sheets the host shows; start-up once the screen is ready.
import { did } from './actions.js';
import { builtInCheck, builtInDownload } from './answerers/built-in.js';
import { recallKey } from './answerers/claude.js';
import { connectClaude, forget } from './answerers/claude-turn.js';
import { gemmaCheck, gemmaRemove, gemmaStart } from './answerers/gemma.js';
import { modelChosen, serverChosen } from './answerers/server-connect.js';
import { connecting, modelName, recallServer, server, serverForget } from './answerers/server.js';
import { stopTurn } from './answerers/turn.js';
import { HERE } from './written/here-words.js';
import { ACCOUNTS, MESSAGES, PAGES, actionsList, openMessage } from './demo.js';
import { status } from './hints.js';
import { KEPT_SHEETS, earlierDay, isKeptSearch, keptSearch, startKeeping } from './kept/keeping.js';
import { sayHere } from './lookups/places.js';
import { close, covered, layout, scrollOpen, setHole, setScale, show } from './middle.js';
import { pin, withPin } from './pins.js';
import { call, closeSheet } from './to-screen.js';
import { sizing } from './sizing.js';
import { appSearch, search, slashCommand } from './slash.js';
import { send } from './turns.js';
import { askComputerName, greetWith } from './user.js';
import { earCheck, earRemove, earStart } from './voice/better-ear.js';
import { readAloud, startTalking } from './voice/voice.js';
import { APP } from './where.js';
import { QUIET } from '../shared/messages.js';
import { KEYS, openSettings, rememberKeys, store } from '../shared/storage.js';
import { clip, errText, isObject, list, noop, now, own, str } from '../shared/text.js';

export { hasStarted, handle, HANDLERS };

const KEEP_FEEDBACK = 100;
let started = false;
const hasStarted = () => started;

function accountsSheet() {
  return { id: 'accounts', title: 'Connect an account', ok: 'OK', text: HERE.accounts };
}

const SHEETS = {
  claude: (values) => { rememberKeys(values.remember === true); return connectClaude(str(values.key).trim()); },
  'claude-off': () => { forget(); closeSheet(); did('Disconnected Claude'); },
  server: (values) => { rememberKeys(values.remember === true); return serverChosen(values); },
  'server-model': (values) => modelChosen(values),
  'server-off': () => {
    const name = modelName(server.model);
    serverForget();
    closeSheet();
    did('Disconnected ' + name);
  },
  talk: () => { closeSheet(); startTalking(); },
  builtIn: () => builtInDownload(),
  gemma: () => { closeSheet(); Promise.resolve().then(() => gemmaStart(true)).catch(noop); },
  'gemma-remove': () => { closeSheet(); gemmaRemove(); },
  ear: () => { closeSheet(); Promise.resolve().then(() => earStart(true)).catch(noop); },
  'ear-remove': () => { closeSheet(); earRemove(); },
  ...KEPT_SHEETS,
};

function submitSheet(form, values) {
  if (own(SHEETS, form)) SHEETS[form](isObject(values) ? values : {});
  else closeSheet();
}

function keepFeedback(m) {
  const record = { ts: now(), good: !!m.good, on: !!m.on, prompt: clip(m.prompt, 300), answer: clip(m.text, 600) };
  store(KEYS.feedback, list(store(KEYS.feedback)).concat([record]).slice(-KEEP_FEEDBACK));
}

function searchFor(m) {
  const q = str(m.q);
  if (isKeptSearch(q)) return keptSearch(m.n, q);
  if (APP) return appSearch(m.n, q);
  const results = search(q);
  call('searchResults', m.n, q, results, results.length ? '' : 'Nothing here matches “' + q + '”.');
}

function openFile(m) {
  const path = str(m.path);
  if (APP) {
    return APP.app('open_file', { path: path })
      .then((name) => did('Opened ' + str(name)), (e) => call('notice', errText(e), 'warn'));
  }
  if (own(PAGES, path)) show({ html: PAGES[path]() });
}


// The screen's messages (shared/messages.js), by type.
const HANDLERS = {
  ready: () => begin(),
  send: (m) => send(str(m.text)),
  stop: (m) => stopTurn(m.id == null ? '' : str(m.id)),
  hole: (m) => setHole({ x: Number(m.x) || 0, y: Number(m.y) || 0, w: Number(m.w) || 0, h: Number(m.h) || 0 }),
  close_content: () => close(),
  covered: (m) => covered(m.on === true),
  scroll_open: (m) => scrollOpen(str(m.how)),
  open_message: (m) => openMessage(str(m.id)),
  pin: (m) => pin(str(m.list), str(m.id), !!m.on),
  goto: (m) => earlierDay(m),
  speak: (m) => readAloud(str(m.text)),
  feedback: keepFeedback,
  search: searchFor,
  open_file: openFile,
  command: (m) => slashCommand(str(m.id)),
  text_scale: (m) => setScale(sizing.scale * (Number(m.factor) || 1)),
  panels: (m) => store(KEYS.panels, { left: !!m.left, right: !!m.right }),
  add_account: () => call('accountForm', accountsSheet()),
  account: (m) => submitSheet(str(m.form), m.values),
  account_cancel: () => { connecting(null); closeSheet(); },
  ...Object.fromEntries(QUIET.map((type) => [type, noop])),
};

function handle(msg) {
  if (isObject(msg) && own(HANDLERS, msg.type)) HANDLERS[msg.type](msg);
}

// The keys kept in the desktop's keyring, once they are in: the answerers take them, and the screen says so.
function keysIn() {
  recallKey();
  recallServer();
  if (!started) return;
  greetWith();
  status();
}

// In the app, the settings are read from its own store before anything uses them.
async function begin() {
  const warn = (sentence) => call('notice', sentence, 'warn');
  const trouble = APP ? await openSettings(APP.app, warn, keysIn) : null;
  recallKey();
  recallServer();
  start();
  if (trouble) warn(trouble);
}

// Start-up, when the screen is ready: everything it shows from the host, in this order.
function start() {
  started = true;
  call('openInPage', !APP);
  layout();
  greetWith();
  sayHere();
  if (APP) askComputerName();
  const panels = store(KEYS.panels);
  if (panels != null) call('panels', panels);
  call('doneList', actionsList());
  call('messagesList', MESSAGES.map(withPin), ACCOUNTS);
  status();
  startKeeping();
  Promise.resolve().then(builtInCheck).catch(noop).then(gemmaCheck).catch(noop);
  earCheck().catch(noop);
}
