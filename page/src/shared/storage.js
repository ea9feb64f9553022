// What the page keeps, and the keys it keeps it under. In the app the host's settings live in the app's own store,
// beside the kept conversation, whatever port the page came from: read once at start (`openSettings`), then written
// through as they change. Elsewhere, and in an app without such a store, they live in local storage, which may be
// missing or throw (private modes, quotas, something unreadable kept): then nothing is remembered, and nothing fails.
import { errText, isObject } from './text.js';

export { KEYS, store, recall, remember, keepSaid, forgetSaid, openSettings };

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
function forgetSaid() { SAID.forEach((key) => store(key, null)); }

// The app's store, once it answered: its values as JSON text (each read gets a fresh copy), and how a change is
// written there.
const app = { values: null, write: null };

// Local storage's side of a key, for where the app keeps nothing.
const LOCAL = {
  get: (key) => localStorage.getItem(key),
  set: (key, text) => localStorage.setItem(key, text),
  remove: (key) => localStorage.removeItem(key),
};
// The app's side: kept at once for the page, written after in the order changed.
const APP_SIDE = {
  get: (key) => (app.values.has(key) ? app.values.get(key) : null),
  set: (key, text) => { app.values.set(key, text); app.write(key, JSON.parse(text)); },
  remove: (key) => { if (app.values.delete(key)) app.write(key, null); },
};
const side = () => (app.values ? APP_SIDE : LOCAL);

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

// In the app, at start: the app's store read through `call` (the bridge), and what earlier versions kept in this
// origin's local storage moved over, once: each value the app's store does not hold yet goes there, and every one
// leaves local storage. Resolves to the sentence to tell the user when the app's store failed (local storage then
// keeps serving), or null; `trouble` is told the first write that fails, once.
async function openSettings(call, trouble) {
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
  MOVED.forEach(moveOver);
  return null;
}

function moveOver(key) {
  let text = null;
  try { text = localStorage.getItem(key); } catch (e) { return; }
  if (text == null) return;
  try {
    const value = JSON.parse(text);
    if (value != null && !app.values.has(key)) APP_SIDE.set(key, JSON.stringify(value));
  } catch (e) { /* unreadable: nothing to move */ }
  try { localStorage.removeItem(key); } catch (e) { /* as good as gone: never read again here */ }
}

// Plain text under a key, for what the screen keeps as it is.
function recall(key) {
  try { return window.localStorage.getItem(key); } catch (_) { return null; }
}
function remember(key, value) {
  try { window.localStorage.setItem(key, value); } catch (_) { /* not kept */ }
}
