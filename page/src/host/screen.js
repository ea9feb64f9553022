// Calls into the screen (window.CO), and the sheets it shows.
export { call, sheet, percent, closeSheet };

// Every call into the screen goes through here, so a screen without the function is no error.
function call(name, ...args) {
  const co = window.CO;
  if (co && typeof co[name] === 'function') co[name](...args);
}

const sheet = (id, heading, text, ok) => ({ id: id, title: heading, ok: ok, text: text });

// The "/" list: entries for what can be connected, then files.
const percent = (p) => (p > 0 ? ' (' + p + '%)' : '');

// The sheets the host shows and what submitting each does.
const closeSheet = () => call('accountForm', null);
