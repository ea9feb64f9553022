// The screen's messages, by type: each to the part of the host that answers it.
import { did } from './actions.js';
import { connecting } from './answerers/server.js';
import { stopTurn } from './answerers/turn.js';
import { PAGES, openMessage } from './demo.js';
import { accountsSheet, submitSheet } from './forms.js';
import { earlierDay, isKeptSearch, keptSearch } from './kept/keeping.js';
import { close, covered, scrollOpen, setHole, setScale, show } from './middle.js';
import { pin } from './pins.js';
import { call, closeSheet } from './to-screen.js';
import { sizing } from './sizing.js';
import { appSearch, search, slashCommand } from './slash.js';
import { begin } from './startup.js';
import { send } from './turns.js';
import { readAloud } from './voice/voice.js';
import { APP } from './where.js';
import { QUIET } from '../shared/messages.js';
import { KEYS, store } from '../shared/storage.js';
import { clip, errText, isObject, list, noop, now, own, str } from '../shared/text.js';

export { handle, HANDLERS };

const KEEP_FEEDBACK = 100;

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

