// Calls into the screen (window.CO), and the sheets it shows.
import { TO_SCREEN } from '../shared/messages.js';

export { call, watchCalls, sheet, percent, closeSheet };

const CALLS = new Set(TO_SCREEN);

// Who else hears what the screen is told (the kept conversation), after the screen.
const watchers = [];
const watchCalls = (watcher) => { watchers.push(watcher); };

// Every call into the screen goes through here, so a screen without the function is no error. A call not
// declared in shared/messages.js is a fault of the host's, and fails where it is made.
function call(name, ...args) {
  if (!CALLS.has(name)) throw new Error('The host called the screen for what it does not know: ' + name);
  const co = window.CO;
  if (co && typeof co[name] === 'function') co[name](...args);
  for (const watcher of watchers) watcher(name, args);
}

const sheet = (id, heading, text, ok) => ({ id: id, title: heading, ok: ok, text: text });

// The "/" list: entries for what can be connected, then files.
const percent = (p) => (p > 0 ? ' (' + p + '%)' : '');

// The sheets the host shows and what submitting each does.
const closeSheet = () => call('accountForm', null);
