// What the page keeps, and the keys it keeps it under. In the app the host's settings live in the app's own store,
// beside the kept conversation, whatever port the page came from: read once at start (`openSettings`), then written
// through as they change. Elsewhere, and in an app without such a store, they live in local storage, which may be
// missing or throw (private modes, quotas, something unreadable kept): then nothing is remembered, and nothing fails.
import { errText, isObject } from './text.js';

export { KEYS, REMEMBER, store, recall, remember, keepSaid, forgetSaid, openSettings, rememberKeys, keyKept, keyFor };

// The host's keys hold JSON; the screen's own (`greeting`) hold plain text.
const KEYS = Object.freeze({
  scale: 'tolvane-demo-scale',
  phoneScale: 'tolvane-demo-phone-scale',
  name: 'tolvane-demo-name',
  place: 'tolvane-demo-place',
  here: 'tolvane-demo-here',
  pins: 'tolvane-demo-pins',
  lists: 'tolvane-demo-lists',
  panels: 'tolvane-demo-panels',
  feedback: 'tolvane-demo-feedback',
  appDone: 'tolvane-app-done',
  claudeKey: 'tolvane-demo-claude-key',
  modelServer: 'tolvane-demo-model-server',
  gemmaStarting: 'tolvane-demo-gemma-starting',
  betterEar: 'tolvane-demo-better-ear',
  greeting: 'tolvane-greeting',
});

// What was said, kept beside the conversation: the thumbs' feedback and the app's Actions. They go when the
// conversation is forgotten, and none is written while the user keeps nothing.
const SAID = new Set([KEYS.feedback, KEYS.appDone]);
let keepingSaid = true;

function keepSaid(keep) { keepingSaid = !!keep; }
function forgetSaid() {
  SAID.forEach((key) => store(key, null));
  if (app.values) app.forgetAside();
}

// The app's store, once it answered: its values as JSON text (each read gets a fresh copy), how a change is
// written there, how a key is kept in the keyring or forgotten there, how one is read back from it, and how the
// store's files once set aside as damaged are removed.
const app = { values: null, write: null, keep: null, find: null, forgetAside: null };

// Keys are never kept with the rest of what the user sets: in the app each goes to the desktop's keyring, under a
// label the user recognises there, and only the rest of its setting (`rest`) to the app's store. The page never
// holds a key there: `join` puts `true` in its place, the mark that one is kept, and each request reads the key
// from the keyring as it is made (`keyFor`).
const SECRETS = {
  [KEYS.claudeKey]: { name: 'claude', label: () => 'Tolvane: Claude API key',
    key: (v) => v, rest: () => null, join: (rest, key) => key },
  [KEYS.modelServer]: { name: 'model-server', label: (v) => 'Tolvane: key for the model server at ' + v.address,
    key: (v) => v.key, rest: ({ key, ...rest }) => rest, join: (rest, key) => isObject(rest) && { ...rest, key: key } },
};

// Where the app keeps nothing, a setting holding a key lasts the tab's session unless the user ticks "remember on
// this computer" when giving it: local storage is anyone's who serves this address later.
const REMEMBER = {
  label: 'Remember on this computer',
  words: 'Unless you tick “Remember on this computer”, the key lasts only until this tab closes. ' +
    'Remembered, it stays in this browser, where any program that serves this address later could read it.',
};
let rememberHere = false;
function rememberKeys(on) { rememberHere = !!on; }

// Local storage's side of a key (session storage's, for a key not remembered), for where the app keeps nothing.
const LOCAL = {
  get: (key) => (SECRETS[key] && sessionStorage.getItem(key)) || localStorage.getItem(key),
  set: (key, text) => {
    const secret = SECRETS[key];
    if (!secret) return localStorage.setItem(key, text);
    const given = secret.key(JSON.parse(text));
    const session = !rememberHere && typeof given === 'string' && given !== '';
    const [kept, left] = session ? [sessionStorage, localStorage] : [localStorage, sessionStorage];
    kept.setItem(key, text);
    left.removeItem(key);
  },
  remove: (key) => {
    localStorage.removeItem(key);
    if (SECRETS[key]) sessionStorage.removeItem(key);
  },
};
// The app's side: kept at once for the page, written after in the order changed.
const APP_SIDE = {
  get: (key) => (app.values.has(key) ? app.values.get(key) : null),
  set: (key, text) => {
    const value = JSON.parse(text);
    const secret = SECRETS[key];
    if (!secret) {
      app.values.set(key, text);
      return app.write(key, value);
    }
    const rest = secret.rest(value);
    app.values.set(key, isKey(keyOf(key, value)) ? JSON.stringify(secret.join(rest, true)) : text);
    if (rest != null) app.write(key, rest);
    app.keep(key, value);
  },
  remove: (key) => {
    if (!app.values.delete(key)) return;
    app.write(key, null);
    if (SECRETS[key]) app.keep(key, null);
  },
};
const side = () => (app.values ? APP_SIDE : LOCAL);

const isKey = (key) => typeof key === 'string' && key !== '';
const keyOf = (name, value) => (value == null ? '' : SECRETS[name].key(value));

// In the app, the keys on their way to the keyring, by setting: held only until it has them, or, where it would
// not keep one, until the page closes.
const held = new Map();

// JSON under a key. With one argument it reads (null when nothing readable is kept); with two it writes, and a
// value of null or undefined removes the key.
function store(key, value) {
  try {
    if (arguments.length < 2) {
      const s = side().get(key);
      return s == null ? null : JSON.parse(s);
    }
    if (value == null) side().remove(key);
    else if (!keepingSaid && SAID.has(key)) return null;
    else side().set(key, JSON.stringify(value));
  } catch (e) { /* storage blocked, full or holding something unreadable: as if nothing were kept */ }
  return null;
}

// The host's keys, which move to the app's store; the screen's own stay where the screen reads them.
const MOVED = Object.values(KEYS).filter((key) => key !== KEYS.greeting);
// Set in the app's store once what local storage held has moved there. The page may come from another port (so
// another origin, with a local storage of its own) at each start: from then on what any of them still holds is
// only cleared, never moved, so nothing the user removed in the app comes back.
const MOVED_OVER = 'tolvane-moved-over';

// In the app, at start: the app's store read through `call` (the bridge), and what earlier versions kept in this
// origin's local storage moved over, once: each value the app's store does not hold yet goes there, and every one
// leaves local storage. Keys come from the keyring and go there, without holding up the start (a locked keyring may
// first ask the user to unlock it): `keysIn` is told once they are in. Resolves to the sentence to tell the user when
// the app's store failed (local storage then keeps serving) or set its file aside as damaged, or null; `trouble` is
// told the first write that fails, once, and each key the keyring would not keep (the page then holds it until it
// closes).
async function openSettings(call, trouble, keysIn) {
  let answer;
  try {
    answer = await call('settings_open', {});
  } catch (e) {
    return "Tolvane can't read the settings it kept, so it keeps them in this page for now: " + errText(e);
  }
  if (!isObject(answer) || !isObject(answer.values)) return null;  // an app without a store of its own
  app.values = new Map(Object.entries(answer.values).map(([key, value]) => [key, JSON.stringify(value)]));
  let told = false;
  app.write = (key, value) => call('settings_put', { name: key, value: value }).catch((e) => {
    if (!told) trouble("Tolvane couldn't keep a setting: " + errText(e));
    told = true;
  });
  app.keep = (name, value) => keepKey(call, name, value).catch((e) => trouble(errText(e)));
  app.find = (name) => call('key_find', { name: SECRETS[name].name });
  app.forgetAside = () => call('settings_forget_aside', {}).catch((e) => trouble(errText(e)));
  const moved = app.values.has(MOVED_OVER);
  const take = moved ? clearLocal : moveOver;
  MOVED.filter((key) => !SECRETS[key]).forEach(take);
  Promise.all(Object.keys(SECRETS).map((key) => findKey(call, key))).then(() => {
    Object.keys(SECRETS).forEach(take);
    if (!moved) APP_SIDE.set(MOVED_OVER, 'true');
    keysIn();
  });
  return typeof answer.notice === 'string' && answer.notice ? answer.notice : null;
}

// A key kept in the keyring, or forgotten there when its setting has none. The page holds it until the keyring
// has it (a request may be made meanwhile), and for the rest of the run when the keyring would not keep it.
async function keepKey(call, name, value) {
  const secret = SECRETS[name];
  const key = keyOf(name, value);
  if (!isKey(key)) {
    held.delete(name);
    return call('key_forget', { name: secret.name });
  }
  held.set(name, key);
  await call('key_keep', { name: secret.name, label: secret.label(value), value: key });
  if (held.get(name) === key) held.delete(name);
}

// A key found in the keyring marks its setting as having one; none found, or no keyring, leaves it keyless. The
// key itself is not kept.
async function findKey(call, name) {
  const secret = SECRETS[name];
  const key = await call('key_find', { name: secret.name }).catch(() => null);
  if (!isKey(key)) return;
  const rest = app.values.has(name) ? JSON.parse(app.values.get(name)) : null;
  const marked = secret.join(rest, true);
  if (marked) app.values.set(name, JSON.stringify(marked));
}

// Whether a setting has a key (in the app, the mark in its place): enough to tell that it is connected.
function keyKept(name) {
  const key = keyOf(name, store(name));
  return key === true || isKey(key);
}

// A setting's key for the one request about to be made with it, '' when it has none. In the app it is read from
// the keyring each time, so the page holds it no longer than that request needs; a keyring that does not answer
// fails the request with its sentence (`keyring` set on the error).
async function keyFor(name) {
  if (!app.values) {
    const key = keyOf(name, store(name));
    return isKey(key) ? key : '';
  }
  if (held.has(name)) return held.get(name);
  if (!keyKept(name)) return '';
  const key = await app.find(name).catch((e) => { throw Object.assign(new Error(errText(e)), { keyring: true }); });
  return isKey(key) ? key : '';
}

function moveOver(key) {
  let text = null;
  try { text = localStorage.getItem(key); } catch (e) { return; }
  if (text == null) return;
  try {
    const value = JSON.parse(text);
    if (value != null && !app.values.has(key)) APP_SIDE.set(key, JSON.stringify(value));
  } catch (e) { /* unreadable: nothing to move */ }
  clearLocal(key);
}

function clearLocal(key) {
  try { localStorage.removeItem(key); } catch (e) { /* as good as gone: never read again here */ }
}

// Plain text under a key, for what the screen keeps as it is.
function recall(key) {
  try { return window.localStorage.getItem(key); } catch (_) { return null; }
}
function remember(key, value) {
  try { window.localStorage.setItem(key, value); } catch (_) { /* not kept */ }
}
