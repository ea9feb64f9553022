// Places named in a text, the place kept as home, and the city of the browser's time zone.
import { KEYS, store } from '../../shared/storage.js';
import { isObject, str, title } from '../../shared/text.js';

export { CITIES, placeIn, homeName, hereName, asTyped };

// A place's name, caught: a letter, then up to 40 letters, digits, spaces, dots, commas, apostrophes and hyphens
// (a comma before its state or country: "Ethridge, Maryland").
const PLACE_NAME = "([A-Za-zÀ-ɏ][\\wÀ-ɏ .,'-]{1,40}?)";
// What may follow the place at the end: when ("in Oslo this weekend"), "please", "on a map".
const AFTER_PLACE = '(?:today|tomorrow|tonight|now|right now|later|this (?:week|weekend|morning|afternoon|evening)|' +
  'next (?:week|weekend)|over the weekend|please|on a map)';
const PLACE_IN = [
  new RegExp('\\bshow me\\s+' + PLACE_NAME + '\\s+on a map\\b', 'i'),
  new RegExp("\\bwhere(?:'s| is)\\s+" + PLACE_NAME + '\\s*[?.!]*$', 'i'),
  new RegExp('\\b(?:in|for|of|at|to|near)\\s+' + PLACE_NAME + '(?:\\s+' + AFTER_PLACE + ')?\\s*[?.!]*$', 'i'),
];
// Words after "in" or "for" that are not a place: "for the weather", "in bed";
const NOT_A_PLACE = '^(the )?(weather|map|world|it|there|here|me|my area|work|bed|home|you|' +
  'today|tomorrow|tonight|now)$';
// a time that starts with which one: "in the next hour", "for this week";
const A_TIME_FIRST = '^(?:the )?(?:next|coming|following|this|last)\\b';
// and a time that ends with its unit: "in two days", "for the morning".
const A_TIME_LAST = '\\b(?:days?|weeks?|weekend|months?|hours?|morning|afternoon|evening)$';
const NOT_PLACES = new RegExp(NOT_A_PLACE + '|' + A_TIME_FIRST + '|' + A_TIME_LAST, 'i');

// Map boxes known without asking: west, south, east, north.
const CITIES = Object.freeze({
  singapore: [103.6, 1.2, 104.1, 1.47],
  london: [-0.35, 51.38, 0.15, 51.62],
  'new york': [-74.1, 40.6, -73.8, 40.85],
  tokyo: [139.55, 35.55, 139.95, 35.8],
  paris: [2.22, 48.8, 2.47, 48.92],
  sydney: [151.0, -33.98, 151.35, -33.78],
});

// Where: the place a text names, in the text's own letters, the place kept as home, and the city of the browser's
// time zone.
function placeIn(text) {
  // Whole words only: "comparison" has no Paris in it.
  for (const k of Object.keys(CITIES)) {
    const m = new RegExp('(?<![\\p{L}\\p{N}])' + k + '(?![\\p{L}\\p{N}])', 'iu').exec(str(text));
    if (m) return m[0];
  }
  for (const pattern of PLACE_IN) {
    const m = pattern.exec(text);
    const p = m ? m[1].replace(/^(the|a) /i, '').replace(/[\s,]+$/, '').trim() : '';
    if (p && !NOT_PLACES.test(p)) return p;
  }
  return '';
}

// A place's name as the user wrote it; written all in lower case, with capitals ("paris" is said "Paris").
const asTyped = (words) => (words === words.toLowerCase() ? title(words) : words);

function homeName() {
  const home = store(KEYS.place);
  return isObject(home) && typeof home.place === 'string' ? home.place : '';
}

// A zone of the "Etc" area ("Etc/UTC", "Etc/GMT+5") is an offset, not a place.
function hereName() {
  let zone = '';
  try { zone = str(Intl.DateTimeFormat().resolvedOptions().timeZone); } catch (e) { return ''; }
  if (/^Etc\//i.test(zone)) return '';
  return zone.indexOf('/', 1) > 0 ? zone.slice(zone.lastIndexOf('/') + 1).replace(/_/g, ' ') : '';
}
