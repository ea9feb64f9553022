// Where the page runs: a browser tab (SHELL null), a browser's side panel, or the desktop app.
import { noop, now } from '../shared/text.js';

export { SHELL, TABS, APP, START, BRIDGE_MS, quietly };

// The most the native half may take to answer a call; a call it never answers fails then, so nothing waits
// for it for ever (a tool's run, an answer, the kept conversation).
const BRIDGE_MS = 30000;

// A call of the native half, given up after BRIDGE_MS. A bridge that throws at once rejects like one that
// fails later.
function bridgeCall(bridge, command, args) {
  let timer = 0;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('Tolvane didn\'t answer within ' + BRIDGE_MS / 1000 + ' seconds (' +
      command + ')')), BRIDGE_MS);
  });
  const answered = new Promise((resolve) => resolve(bridge.invoke(command, args || {})));
  return Promise.race([answered, late]).finally(() => clearTimeout(timer));
}

const SYSTEMS = [
  { test: () => /mac/i.test(navigator.platform || '') || /Macintosh/.test(navigator.userAgent || ''),
    name: 'Mac', computer: 'Mac' },
  { test: () => /linux/i.test(navigator.platform || '') && !/android/i.test(navigator.userAgent || ''),
    name: 'Linux computer', computer: 'PC' },
  { test: () => true, name: 'Windows PC', computer: 'PC' },
];

function queryApp() {
  try { return new URLSearchParams(location.search).get('app') || ''; } catch (e) { return ''; }
}

function inFrame() {
  try { return window.parent !== window; } catch (e) { return true; }
}

function detectShell() {
  if (queryApp() === 'chrome' && inFrame()) {
    return {
      kind: 'chrome',
      textPx: 16,
      name: "Chrome's side panel",
      // The extension holding the panel opens the tab; the page cannot know its origin.
      openTab: (url) => window.parent.postMessage({ tolvane: 'open_tab', url: url }, '*'),
    };
  }
  const bridge = window.shellBridge;
  if (bridge && typeof bridge.invoke === 'function') {
    const system = SYSTEMS.find((s) => s.test());
    return {
      kind: 'app',
      name: 'the Tolvane app on their ' + system.name,
      computer: system.computer,
      app: (command, args) => bridgeCall(bridge, command, args),
    };
  }
  return null;
}

const SHELL = detectShell();
const TABS = !!(SHELL && SHELL.openTab);
const APP = SHELL && SHELL.kind === 'app' ? SHELL : null;
const START = now();

// A shell command whose failure changes nothing for the user.
const quietly = (command, args) => APP.app(command, args).catch(noop);
