// The weather and maps: where asked, else at home, else where the time zone says.
import { HERE } from '../written/here-words.js';
import { HOSTS, bare } from '../hosts.js';
import { CITIES, asTyped, hereName, homeName, placeIn } from './place-names.js';
import { HERE_FRESH_S, NOT_FOUND, forecast, isNumber, place_, skyOf } from './services.js';
import { show } from '../middle.js';
import { call } from '../to-screen.js';
import { KEYS, store } from '../../shared/storage.js';
import { clip, isObject, list, now, own, title } from '../../shared/text.js';

export { weather, mapOf, map, googleSearch, sayHere };

// Asked with no place, where nothing tells where the user is (a time zone without a city, as UTC).
const WHICH_PLACE = 'Which place? Say “weather in” and its name, like “weather in London”. ' +
  '(Tell me “I live in” and your town, and “weather” alone gives its forecast.)';

// The weather: where asked, else at home, else where the time zone says; today or tomorrow. With none of them,
// the user is asked where, rather than told some other city's weather.
function weather(text) {
  const asked = placeIn(text);
  const where = asTyped(asked) || homeName() || hereName();
  if (!where) return { text: WHICH_PLACE };
  const tomorrow = /\btomorrow\b/i.test(text);
  return { later: () => weatherAt(where, asked, tomorrow, text).catch((e) => ({
    text: e.message === NOT_FOUND ? 'I couldn\'t find ' + where + ' on the map, so I have no weather for it. ' +
      'Is there another name for it, or a town near it?'
      : 'I couldn\'t get the weather for ' + where + ' just now.' + HERE.weatherFailed })) };
}

// The home's kept position saves asking the map for it.
function spotOf(where, asked) {
  const home = store(KEYS.place);
  if (!asked && isObject(home) && isNumber(home.lat) && isNumber(home.lon)) {
    return Promise.resolve({ name: homeName() || where, lat: home.lat, lon: home.lon });
  }
  return place_(where);
}

function weatherAt(where, asked, tomorrow, text) {
  return spotOf(where, asked).then((p) => forecast(p).then((f) => {
    const i = tomorrow ? 1 : 0;
    const day = (k) => list(f && f.daily && f.daily[k])[i];
    const [low, high, chance] =
      [day('temperature_2m_min'), day('temperature_2m_max'), day('precipitation_probability_max')];
    if (!isNumber(low) || !isNumber(high)) throw new Error('no forecast');
    const rain = isNumber(chance);
    let words = (tomorrow ? 'Tomorrow' : 'Today') + ' in ' + p.name + ': ' + skyOf(day('weather_code')) + ', ' +
      Math.round(low) + '° to ' + Math.round(high) + '°' +
      (rain ? ', ' + Math.round(chance) + '% chance of rain' : '') + '.';
    const c = f && f.current;
    if (!tomorrow && isObject(c) && isNumber(c.temperature_2m)) {
      words += ' It\'s ' + Math.round(c.temperature_2m) + '° and ' + skyOf(c.weather_code) + ' now.';
    }
    if (/umbrella|rain/i.test(text)) {
      words += rain && chance >= 40 ? ' Take an umbrella.' : ' You shouldn\'t need an umbrella.';
    }
    if (!asked) words += ' (For somewhere else, say where.)';
    return { text: words, done: ['Looked up the weather for ' + p.name] };
  }));
}

// A map: a known box at once, else the place found by name.
const MAP_DONE = 'Opened ' + bare(HOSTS.openStreetMap);
const boxAround = (p) => [p.lon - 0.12, p.lat - 0.08, p.lon + 0.12, p.lat + 0.08].map((v) => v.toFixed(4));

function mapOf(text) {
  const where = placeIn(text);
  if (!where) return { text: 'Which place? Say “map of” and its name, like “map of Tokyo”.' };
  const key = where.toLowerCase();
  if (own(CITIES, key)) {
    const name = title(key);
    return { text: 'Here\'s ' + name + '.', done: [MAP_DONE], act: () => map(CITIES[key], name) };
  }
  return { later: () => place_(where).then((p) => ({
    text: 'Here\'s ' + p.name + (p.country ? ', ' + p.country : '') + '.',
    done: [MAP_DONE],
    act: () => map(boxAround(p), p.name),
  })).catch(() => ({ text: 'I couldn\'t find “' + clip(where, 40) + '” on the map. Try another name for it.' })) };
}

function map(box, name) {
  const bbox = list(box).map((v) => encodeURIComponent(String(v))).join('%2C');
  const src = 'https://' + HOSTS.openStreetMap + '/export/embed.html?bbox=' + bbox + '&layer=mapnik';
  show({ src: src, title: name ? 'Map of ' + name : 'Map' });
}

function googleSearch(q) {
  const u = new URL('https://' + HOSTS.google + '/search');
  u.searchParams.set('igu', '1');
  u.searchParams.set('q', q);
  return u.href;
}

// The greeting's place and its weather. Only the latest call tells the screen, so a slow answer for a
// place the user has since changed cannot overwrite the new one.
let hereAsked = 0;

function sayHere() {
  const place = homeName() || hereName();
  const mine = ++hereAsked;
  const tell = (info) => { if (mine === hereAsked) call('here', info); };
  if (!place) return tell({});
  const kept = store(KEYS.here);
  const record = isObject(kept) && kept.place === place ? kept : { place: place };
  if (isNumber(record.ts) && now() - record.ts < HERE_FRESH_S) return tell(record);
  tell({ place: place, pending: true });
  const at = isNumber(record.lat) && isNumber(record.lon) ? Promise.resolve(record) : place_(place);
  at.then((p) => forecast(p).then((f) => {
    const c = f && f.current;
    if (!isObject(c) || !isNumber(c.weather_code)) throw new Error('no weather now');
    const fresh = { place: place, lat: p.lat, lon: p.lon, code: c.weather_code, temp: c.temperature_2m,
      day: c.is_day === 1, ts: now() };
    if (mine === hereAsked) store(KEYS.here, fresh);
    tell(fresh);
  })).catch(() => tell({ place: place }));
}
