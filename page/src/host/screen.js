// Calls into the screen (window.CO), and the sheets it shows.
export { call, watchCalls, sheet, percent, closeSheet };

// Who else hears what the screen is told (the kept conversation), after the screen.
const watchers = [];
const watchCalls = (watcher) => { watchers.push(watcher); };

// Every call into the screen goes through here, so a screen without the function is no error.
function call(name, ...args) {
  const co = window.CO;
  if (co && typeof co[name] === 'function') co[name](...args);
  for (const watcher of watchers) watcher(name, args);
}

const sheet = (id, heading, text, ok) => ({ id: id, title: heading, ok: ok, text: text });

// The "/" list: entries for what can be connected, then files.
const percent = (p) => (p > 0 ? ' (' + p + '%)' : '');

// The sheets the host shows and what submitting each does.
const closeSheet = () => call('accountForm', null);
