// The user: the name they go by and where they live, and the greeting that follows them.
import { MODEL_NAME, claudeOn } from './answerers/claude.js';
import { sayHere } from './lookups/places.js';
import { call } from './to-screen.js';
import { APP } from './where.js';
import { KEYS, store } from '../shared/storage.js';
import { cleanName, isObject, noop, str } from '../shared/text.js';

export { computerName, person, greetWith, setName, setPlace, askComputerName };

let computerName = '';

// The name the user goes by; in the app, the computer account's first name stands in for it.
const person = () => cleanName(store(KEYS.name));

function greetWith() {
  call('settings', person() || computerName || '', claudeOn() ? MODEL_NAME : '');
}

function setName(n) {
  store(KEYS.name, n ? n : null);
  greetWith();
}

// Where the user lives, `{ name, lat, lon }`, or nothing to forget it; the greeting follows at once.
function setPlace(p) {
  const kept = isObject(p) && p.name ? { place: str(p.name), lat: p.lat, lon: p.lon } : null;
  store(KEYS.place, kept);
  store(KEYS.here, kept);
  sayHere();
}

// In the app, the computer account's first name, asked once at start-up.
function askComputerName() {
  APP.app('about').then((about) => {
    computerName = cleanName(about && about.name).split(' ')[0];
    if (computerName && !person()) greetWith();
  }, noop);
}
