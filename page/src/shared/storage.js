// What the page keeps in local storage, and the keys it keeps it under. Storage may be missing or throw (private
// modes, quotas, something unreadable kept): then nothing is remembered, and nothing fails.
export { KEYS, store, recall, remember, keepSaid, forgetSaid };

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

// JSON under a key. With one argument it reads (null when nothing readable is kept); with two it writes, and a
// value of null or undefined removes the key.
function store(key, value) {
  try {
    if (arguments.length < 2) {
      const s = localStorage.getItem(key);
      return s == null ? null : JSON.parse(s);
    }
    if (value == null) localStorage.removeItem(key);
    else if (!keepingSaid && SAID.has(key)) return null;
    else localStorage.setItem(key, JSON.stringify(value));
  } catch (e) { /* storage blocked, full or holding something unreadable: as if nothing were kept */ }
  return null;
}

// Plain text under a key, for what the screen keeps as it is.
function recall(key) {
  try { return window.localStorage.getItem(key); } catch (_) { return null; }
}
function remember(key, value) {
  try { window.localStorage.setItem(key, value); } catch (_) { /* not kept */ }
}
