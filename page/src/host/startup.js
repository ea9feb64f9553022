// Start-up, once the screen is ready: the settings first (in the app, from its own store), then everything the
// screen shows from the host, in order; the keys from the desktop's keyring whenever they come.
import { builtInCheck } from './answerers/built-in.js';
import { recallKey } from './answerers/claude.js';
import { gemmaCheck } from './answerers/gemma.js';
import { recallServer } from './answerers/server.js';
import { ACCOUNTS, MESSAGES, actionsList } from './demo.js';
import { status } from './hints.js';
import { startKeeping } from './kept/keeping.js';
import { sayHere } from './lookups/places.js';
import { layout } from './middle.js';
import { withPin } from './pins.js';
import { call } from './to-screen.js';
import { askComputerName, greetWith } from './user.js';
import { earCheck } from './voice/better-ear.js';
import { APP } from './where.js';
import { KEYS, openSettings, store } from '../shared/storage.js';
import { noop } from '../shared/text.js';

export { begin, hasStarted };

let started = false;
const hasStarted = () => started;

// The keys kept in the desktop's keyring, once they are in: the answerers take them, and the screen says so.
function keysIn() {
  recallKey();
  recallServer();
  if (!started) return;
  greetWith();
  status();
}

// In the app, the settings are read from its own store before anything uses them.
async function begin() {
  const warn = (sentence) => call('notice', sentence, 'warn');
  const trouble = APP ? await openSettings(APP.app, warn, keysIn) : null;
  recallKey();
  recallServer();
  start();
  if (trouble) warn(trouble);
}

// Start-up, when the screen is ready: everything it shows from the host, in this order.
function start() {
  started = true;
  call('openInPage', !APP);
  layout();
  greetWith();
  sayHere();
  if (APP) askComputerName();
  const panels = store(KEYS.panels);
  if (panels != null) call('panels', panels);
  call('doneList', actionsList());
  call('messagesList', MESSAGES.map(withPin), ACCOUNTS);
  status();
  startKeeping();
  Promise.resolve().then(builtInCheck).catch(noop).then(gemmaCheck).catch(noop);
  earCheck().catch(noop);
}
