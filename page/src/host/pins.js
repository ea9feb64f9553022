// Pins, kept by list, and the items as sent with their pin times.
import { KEYS, store } from '../shared/storage.js';
import { isObject, now, own } from '../shared/text.js';

export { pin, pinned, withPin, unpinAll };

// Pins are kept by list ("done", "messages"), each mapping an item's id to when it was pinned.
function pinsIn(list) {
  const pins = store(KEYS.pins);
  return isObject(pins) && own(pins, list) && isObject(pins[list]) ? pins[list] : {};
}

function pin(list, id, on) {
  const pins = isObject(store(KEYS.pins)) ? store(KEYS.pins) : {};
  if (!own(pins, list) || !isObject(pins[list])) pins[list] = {};
  if (on) pins[list][id] = now();
  else delete pins[list][id];
  store(KEYS.pins, pins);
}

// Every pin of a list goes, with the items it pinned.
function unpinAll(list) {
  const pins = store(KEYS.pins);
  if (!isObject(pins) || !own(pins, list)) return;
  delete pins[list];
  store(KEYS.pins, pins);
}

// A copy of an item with its pin time, when the user pinned it.
function pinned(list, item) {
  const pins = pinsIn(list);
  const copy = Object.assign({}, item);
  if (own(pins, item.id)) copy.pinned = pins[item.id];
  return copy;
}

const withPin = (m) => pinned('messages', m);
