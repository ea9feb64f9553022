// Where the page runs: a browser tab (SHELL null), a browser's side panel, or the desktop app.
import { noop, now } from '../shared/text.js';

export { SHELL, TABS, APP, START, quietly };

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
      // A bridge that throws at once rejects like one that fails later.
      app: (command, args) => new Promise((resolve) => resolve(bridge.invoke(command, args || {}))),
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
