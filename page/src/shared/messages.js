// The messages between the screen and the host, declared once, each way with its fields. The screen posts only
// these (screen/dom.js) and the host handles every one (host/channel.js); the host calls only these on the
// screen (host/to-screen.js), each a function of window.CO (screen/index.js).
export { TO_HOST, TO_SCREEN, QUIET };

// What the screen posts, by type: the fields each carries.
const TO_HOST = Object.freeze({
  ready: [],
  send: ['text'],
  stop: ['id'],                          // the answer being written when the stop was pressed
  hole: ['x', 'y', 'w', 'h'],
  covered: ['on'],                       // a sheet or a held message's menu shows above the middle
  close_content: ['pause'],
  scroll_open: ['how'],
  open_message: ['id'],
  pin: ['list', 'id', 'on'],
  goto: ['id', 'ts', 'before'],
  speak: ['text'],
  feedback: ['id', 'good', 'on', 'prompt', 'text'],
  search: ['q', 'n'],
  open_file: ['path'],
  command: ['id'],
  text_scale: ['factor'],
  panels: ['left', 'right'],
  add_account: ['provider'],
  account: ['form', 'values'],
  account_cancel: ['form'],
  copy: ['text'],
  keyboard: ['show'],
  keys: ['ms'],
  unlock: ['pin'],
});

// Posted for whoever listens on the channel (the native half, a measure), which the host takes no action on:
// the screen copies by itself, the page has no on-screen keyboard of its own to show, the typing delays are
// a measure, and the host puts up no lock whose PIN it would check.
const QUIET = Object.freeze(['copy', 'keyboard', 'keys', 'unlock']);

// What the host may call on the screen (window.CO). Of these, the screen's lock, microphone light, state
// marks, scrolling, frame title and greetings are there for the native half and the tests; the host makes
// none of those calls.
const TO_SCREEN = Object.freeze([
  'user', 'partial', 'ai', 'aiStart', 'aiDone', 'activity', 'notice', 'state', 'mic', 'showMessages',
  'searchResults', 'mode', 'hint', 'title', 'toggleFull', 'openInPage', 'history', 'earlier', 'edit', 'doneList',
  'done', 'messagesList', 'message', 'accountForm', 'lock', 'settings', 'here', 'greetingsNow', 'panels', 'layout',
  'scroll', 'clear',
]);
