// Written answers about the time in other places.
import { or } from './patterns.js';
import { tidy, tooLong } from './slips.js';
import { timeWords } from '../when.js';
import { place_ } from '../lookups/services.js';
import { deviceWord } from '../sizing.js';
import { own, title } from '../../shared/text.js';

export { timeIn, timeGuessed, timeZone };

// Time zones: the browser's own list of zones, known by their cities, and the names people give zones,
// countries and states. Any other place is found on the map, which knows its zone.
const ZONE_NAMES = Object.freeze({
  eastern: 'America/New_York', 'east coast': 'America/New_York', est: 'America/New_York', edt: 'America/New_York',
  central: 'America/Chicago', cst: 'America/Chicago', cdt: 'America/Chicago',
  mountain: 'America/Denver', mst: 'America/Denver', mdt: 'America/Denver',
  pacific: 'America/Los_Angeles', 'west coast': 'America/Los_Angeles', pst: 'America/Los_Angeles',
  pdt: 'America/Los_Angeles',
  gmt: 'UTC', utc: 'UTC', greenwich: 'UTC', ist: 'Asia/Kolkata', jst: 'Asia/Tokyo', kst: 'Asia/Seoul',
  bst: 'Europe/London',
  cet: 'Europe/Paris', cest: 'Europe/Paris', eet: 'Europe/Athens', msk: 'Europe/Moscow', aest: 'Australia/Sydney',
  hst: 'Pacific/Honolulu', akst: 'America/Anchorage', atlantic: 'America/Halifax', sgt: 'Asia/Singapore',
  hkt: 'Asia/Hong_Kong',
  california: 'America/Los_Angeles', 'san francisco': 'America/Los_Angeles', seattle: 'America/Los_Angeles',
  vegas: 'America/Los_Angeles',
  'las vegas': 'America/Los_Angeles', oregon: 'America/Los_Angeles', nevada: 'America/Los_Angeles',
  washington: 'America/New_York', 'washingtonstate': 'America/Los_Angeles',
  'washington dc': 'America/New_York',
  florida: 'America/New_York', miami: 'America/New_York', boston: 'America/New_York', atlanta: 'America/New_York',
  philadelphia: 'America/New_York', georgia: 'America/New_York', ohio: 'America/New_York', virginia: 'America/New_York',
  texas: 'America/Chicago', dallas: 'America/Chicago', houston: 'America/Chicago', austin: 'America/Chicago',
  illinois: 'America/Chicago', colorado: 'America/Denver', utah: 'America/Denver', arizona: 'America/Phoenix',
  hawaii: 'Pacific/Honolulu', alaska: 'America/Anchorage',
  japan: 'Asia/Tokyo', china: 'Asia/Shanghai', beijing: 'Asia/Shanghai', india: 'Asia/Kolkata', delhi: 'Asia/Kolkata',
  mumbai: 'Asia/Kolkata', korea: 'Asia/Seoul', 'south korea': 'Asia/Seoul', vietnam: 'Asia/Ho_Chi_Minh',
  thailand: 'Asia/Bangkok', cambodia: 'Asia/Phnom_Penh', malaysia: 'Asia/Kuala_Lumpur', indonesia: 'Asia/Jakarta',
  philippines: 'Asia/Manila', pakistan: 'Asia/Karachi', bangladesh: 'Asia/Dhaka', israel: 'Asia/Jerusalem',
  'saudi arabia': 'Asia/Riyadh', uae: 'Asia/Dubai', turkey: 'Europe/Istanbul',
  uk: 'Europe/London', england: 'Europe/London', britain: 'Europe/London', scotland: 'Europe/London',
  wales: 'Europe/London',
  ireland: 'Europe/Dublin', france: 'Europe/Paris', germany: 'Europe/Berlin', italy: 'Europe/Rome',
  spain: 'Europe/Madrid',
  portugal: 'Europe/Lisbon', netherlands: 'Europe/Amsterdam', holland: 'Europe/Amsterdam', belgium: 'Europe/Brussels',
  switzerland: 'Europe/Zurich', austria: 'Europe/Vienna', sweden: 'Europe/Stockholm', norway: 'Europe/Oslo',
  denmark: 'Europe/Copenhagen', finland: 'Europe/Helsinki', poland: 'Europe/Warsaw', greece: 'Europe/Athens',
  russia: 'Europe/Moscow', ukraine: 'Europe/Kyiv', iceland: 'Atlantic/Reykjavik',
  egypt: 'Africa/Cairo', 'south africa': 'Africa/Johannesburg', nigeria: 'Africa/Lagos', kenya: 'Africa/Nairobi',
  australia: 'Australia/Sydney', 'new zealand': 'Pacific/Auckland', canada: 'America/Toronto',
  mexico: 'America/Mexico_City',
  brazil: 'America/Sao_Paulo', argentina: 'America/Argentina/Buenos_Aires', chile: 'America/Santiago',
  peru: 'America/Lima',
  colombia: 'America/Bogota', cuba: 'America/Havana',
  // Regions, named as people name them rather than by a city.
  'central europe': 'Europe/Berlin', 'central european': 'Europe/Berlin', 'western europe': 'Europe/Lisbon',
  'eastern europe': 'Europe/Bucharest', 'eastern european': 'Europe/Bucharest', scandinavia: 'Europe/Stockholm',
  'the balkans': 'Europe/Belgrade', balkans: 'Europe/Belgrade', 'the midwest': 'America/Chicago',
  midwest: 'America/Chicago', 'new england': 'America/New_York', 'pacific northwest': 'America/Los_Angeles',
  'the rockies': 'America/Denver', 'rocky mountains': 'America/Denver', caribbean: 'America/Puerto_Rico',
  'middle east': 'Asia/Riyadh', 'the gulf': 'Asia/Dubai', 'persian gulf': 'Asia/Dubai',
  'southeast asia': 'Asia/Bangkok', 'south east asia': 'Asia/Bangkok', 'east africa': 'Africa/Nairobi',
  'west africa': 'Africa/Lagos', 'western australia': 'Australia/Perth', 'eastern australia': 'Australia/Sydney',
  queensland: 'Australia/Brisbane', 'new south wales': 'Australia/Sydney', 'british columbia': 'America/Vancouver',
  ontario: 'America/Toronto', quebec: 'America/Toronto', alberta: 'America/Edmonton',
});
// The browser lists some zones by their cities' old names ("Europe/Kiev", "Asia/Calcutta"): the names
// they have now, each known as well as the old one.
const RENAMED_CITIES = Object.freeze({
  asmera: 'asmara', calcutta: 'kolkata', 'coral harbour': 'atikokan', enderbury: 'kanton', faeroe: 'faroe',
  godthab: 'nuuk', katmandu: 'kathmandu', kiev: 'kyiv', ponape: 'pohnpei', rangoon: 'yangon',
  saigon: 'ho chi minh', truk: 'chuuk',
});
let zoneCities = null;

// Every zone the browser knows, by its city ("America/New_York" is "new york"), made once when asked.
function zoneOfName(name) {
  if (!zoneCities) {
    zoneCities = new Map();
    let zones = [];
    try { zones = Intl.supportedValuesOf('timeZone'); } catch (e) { /* an older browser: the names table only */ }
    for (const z of zones) {
      const city = z.slice(z.lastIndexOf('/') + 1).replace(/_/g, ' ').toLowerCase();
      zoneCities.set(city, z);
      if (own(RENAMED_CITIES, city)) zoneCities.set(RENAMED_CITIES[city], z);
    }
  }
  return own(ZONE_NAMES, name) ? ZONE_NAMES[name] : zoneCities.get(name) || '';
}

// The longest run of words in the place that names a zone: "punta gorda florida" is Florida's.
// A zone's short name is said in capitals ("IST"), a place's with its capitals ("New York").
const zoneShown = (name) => (name === 'washingtonstate' ? 'Washington State'
  : /^[a-z]{2,3}$|^[a-z]{2}[sd]t$/.test(name) ? name.toUpperCase() : title(name));

function zoneIn(place) {
  const words = place.split(' ');
  for (let n = Math.min(3, words.length); n > 0; n--) {
    for (let i = 0; i + n <= words.length; i++) {
      const zone = zoneOfName(words.slice(i, i + n).join(' '));
      if (zone) return { zone, name: zoneShown(words.slice(i, i + n).join(' ')) };
    }
  }
  return null;
}

// A zone's name, its offset from UTC and the time there now.
function zoneFacts(zone) {
  const when = new Date();
  const part = (style) => new Intl.DateTimeFormat('en-GB', { timeZone: zone, timeZoneName: style }).formatToParts(when)
    .find((p) => p.type === 'timeZoneName').value;
  const offset = part('longOffset').replace(/^GMT/, 'UTC').replace(/([+-])0?(\d+):00$/, '$1$2')
    .replace(/([+-])0?(\d+):(\d\d)$/, '$1$2:$3').replace(/^UTC[+-]0$/, 'UTC').replace('-', '−');
  return { name: part('long'), offset,
    time: when.toLocaleTimeString([], { timeZone: zone, hour: 'numeric', minute: '2-digit' }) };
}

// The words around a place in a question about time: what is left is the place.
const ZONE_WORDS = new RegExp(String.raw`\b(?:` + or("what'?s", 'what', 'which', 'is', 'it', 'the', 'a', 'an',
  'time ?zones?', 'times?', 'zones?', 'current(?:ly)?', 'exact', 'local', 'right', 'now', 'in', 'of', 'for', 'at',
  'does', 'do', 'did', 'has', 'have', 'uses?', 'using', 'tell', 'me', 'can', 'could', 'would', 'you', 'please', 'there',
  'like', 'know', 'i', 'am', "i'm", 'my', 'we', 'our', 'need', 'to', 'on', 'standard', 'daylight', 'saving', 'located',
  'area', 'city', 'state', 'country', 'clock', 'hours?', 'say', 'give', 'show', 'look', 'up', 'find', 'out', 'how',
  'its', "it's") + String.raw`)\b`, 'gi');
const TIME_ASKED = new RegExp(String.raw`\b(?:what time|the time|time is it|current time|time now|local time|` +
  String.raw`exact time|time right now)\b(?! ?zone)`, 'i');
const PLACE_SAID = /\b(?:in|at|for|of)\s+\S/i;

function zonePlace(text) {
  // "State" is a word about the place, except in the state that shares its name with a capital.
  return tidy(text).toLowerCase().replace(/\bwashington state\b/g, 'washingtonstate').replace(ZONE_WORDS, ' ')
    .replace(/[^\p{L}\p{M}' -]/gu, ' ').replace(/\s+/g, ' ').trim();
}

// `say(facts, shown)` gives the words once the zone is known; a place not named in the tables is
// looked up on the map.
function zoneAnswer(place, say) {
  const known = zoneIn(place);
  if (known) return { text: say(zoneFacts(known.zone), known.name) };
  return { later: () => place_(place).then((p) => {
    if (!p.zone) throw new Error('no zone');
    return { text: say(zoneFacts(p.zone), p.name) };
  }).catch(() => ({ text: 'I couldn\'t find ' + title(place) + ' on the map, so I don\'t know its time. ' +
    'Try a bigger town near it.' })) };
}

// Hours or minutes from now ("in 5 hours", "2 hours ago"): the time then, here.
const TIME_SHIFT = new RegExp(String.raw`\b(?:in|after)\s+(\d+|an?|one)\s+(hours?|minutes?|mins?)\b|` +
  String.raw`\b(\d+|an?|one)\s+(hours?|minutes?|mins?)\s+(ago|from now|later)\b`, 'i');
// Two places compared: "the time difference between London and Tokyo", "how far ahead is Tokyo of London".
const TWO_PLACES = /\bbetween\s+(.+?)\s+and\s+(.+?)\s*[?.!]*$/i;

function shiftedTime(m) {
  const n = /^\d+$/.test(m[1] || m[3]) ? Number(m[1] || m[3]) : 1;
  const minutes = n * (/^h/i.test(m[2] || m[4]) ? 60 : 1) * (/ago/i.test(m[5] || '') ? -1 : 1);
  const then = new Date(Date.now() + minutes * 60000).toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
  const span = n + ' ' + (/^h/i.test(m[2] || m[4]) ? 'hour' : 'minute') + (n === 1 ? '' : 's');
  return { text: minutes < 0 ? span.charAt(0).toUpperCase() + span.slice(1) + ' ago it was ' + then + '.'
    : 'In ' + span + ' it\'ll be ' + then + '.' };
}

// The hours between two zones, from their offsets now.
function offsetMinutes(zone) {
  const when = new Date();
  const local = new Date(when.toLocaleString('en-US', { timeZone: zone }));
  const utc = new Date(when.toLocaleString('en-US', { timeZone: 'UTC' }));
  return Math.round((local - utc) / 60000);
}

function timeBetween(m) {
  const [a, b] = [zoneIn(zonePlace(m[1])), zoneIn(zonePlace(m[2]))];
  if (!a || !b) return null;
  const gap = offsetMinutes(b.zone) - offsetMinutes(a.zone);
  const hours = Math.abs(gap) / 60;
  const said = hours + ' hour' + (hours === 1 ? '' : 's');
  const [fa, fb] = [zoneFacts(a.zone), zoneFacts(b.zone)];
  return { text: (gap === 0 ? b.name + ' and ' + a.name + ' keep the same time'
    : b.name + ' is ' + said + (gap > 0 ? ' ahead of ' : ' behind ') + a.name) +
    ': it\'s ' + fb.time + ' in ' + b.name + ' and ' + fa.time + ' in ' + a.name + '.' };
}

function timeIn(text) {
  if (tooLong(text)) return null;
  const between = /\b(?:difference|ahead|behind)\b/i.test(text) && TWO_PLACES.exec(tidy(text));
  const compared = between && timeBetween(between);
  if (compared) return compared;
  const shift = TIME_SHIFT.exec(text);
  if (shift && !/\b(?:in|at|for)\s+(?!\d|an?\b|one\b)\p{L}/iu.test(text.replace(TIME_SHIFT, ''))) {
    return shiftedTime(shift);
  }
  const place = PLACE_SAID.test(text) || zoneIn(zonePlace(text)) ? zonePlace(text) : '';
  if (!place) return { text: timeWords() };
  return zoneAnswer(place, (z, shown) => 'It\'s ' + z.time + ' in ' + shown + ' (' + z.name + ', ' + z.offset + ').');
}

// The time where it is only guessed to be asked ("peace in our time" reads much like a request): here, or in a
// place the tables know; a place only the map could find is looked up where the time is plainly asked.
function timeGuessed(text) {
  if (TIME_ASKED.test(text) || !PLACE_SAID.test(text)) return timeIn(text);
  return zoneIn(zonePlace(text)) ? timeIn(text) : null;
}

function timeZone(text) {
  if (tooLong(text)) return null;
  const between = TWO_PLACES.exec(tidy(text));
  const compared = between && timeBetween(between);
  if (compared) return compared;
  if (TIME_ASKED.test(text)) return timeIn(text);
  const place = zonePlace(text);
  if (place) {
    return zoneAnswer(place, (z, shown) => shown + ' is on ' + z.name + ' (' + z.offset + '): it\'s ' + z.time +
      ' there now.');
  }
  let zone = 'UTC';
  try { zone = Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC'; } catch (e) { /* no zone: UTC */ }
  const z = zoneFacts(zone);
  return { text: 'This ' + deviceWord() + ' is on ' + z.name + ' (' + z.offset + '), the zone of ' +
    zone.replace(/_/g, ' ') + ': it\'s ' + z.time + ' now.' };
}
