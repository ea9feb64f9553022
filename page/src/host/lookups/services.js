// Web look-ups: Wikipedia, Open-Meteo, and what to show from OpenStreetMap and Google. Only the words
// looked up (or a place's name, then its position) leave the browser; every failure ends in words.
import { HOSTS } from '../hosts.js';
import { hereName, homeName, placeIn } from './place-names.js';
import { slips } from '../written/slips.js';
import { isObject, list, own, str } from '../../shared/text.js';

export {
  DAY_MS, HERE_FRESH_S, STORY_MAX, STORIES, BBC_NEWS, NEWSY, AIRY, JUST_NEWS, skyOf, MONTHS, isNumber, tried,
  wikipedia, news, place_, forecast, air, airPlace, NOT_FOUND
};

const LOOKUP_MS = 8000;
const DAY_MS = 86400000;
const HERE_FRESH_S = 1800;  // the greeting's weather is looked up at most once in this long
const STORY_MIN = 30;
const STORY_MAX = 260;
const STORIES = 8;
const BBC_NEWS = 'https://www.bbc.com/news';
const OPEN_METEO = 'https://' + HOSTS.openMeteo + '/';

const NEWSY = /\b(news|headlines?|happen(s|ed|ing)?|current events|going on|in the world)\b/i;
const AIRY = /\b(haze|hazy|air quality|air pollution|pollution|smog|psi|aqi|pm ?2\.?5)\b/i;
// What a request for the news says besides its subject, taken out of it with every mark:
// the news and how it is asked for ("today's top stories", "the latest headlines"),
const NEWS_WORDS = "the|today'?s|todays|today|latest|top|world|current|news|headlines?|stories|events";
// the days it is from,
const NEWS_DAYS = "this|week|yesterday'?s|yesterday";
// and the words of the question around them.
const NEWS_ASKING = "in|on|what'?s|what|is|are|was|happened|happening|going";
const JUST_NEWS = new RegExp('\\b(' + NEWS_WORDS + '|' + NEWS_DAYS + '|' + NEWS_ASKING + ')\\b|[^\\w\\s]', 'gi');

// Open-Meteo's weather codes in words.
const SKY = Object.freeze({
  0: 'clear', 1: 'mostly clear', 2: 'partly cloudy', 3: 'cloudy', 45: 'foggy', 48: 'foggy',
  51: 'light drizzle', 53: 'drizzle', 55: 'heavy drizzle', 61: 'light rain', 63: 'rain', 65: 'heavy rain',
  66: 'freezing rain', 67: 'freezing rain', 71: 'light snow', 73: 'snow', 77: 'snow', 75: 'heavy snow',
  80: 'showers', 81: 'showers', 82: 'heavy showers', 85: 'snow showers', 86: 'snow showers',
  95: 'thunderstorms', 96: 'thunderstorms with hail', 99: 'thunderstorms with hail',
});
const skyOf = (code) => (own(SKY, code) ? SKY[code] : 'mixed');

// The US air quality index's bands: the first whose limit the index does not exceed.
const AQI = [
  [50, 'good'], [100, 'moderate'], [150, 'unhealthy for sensitive people'], [200, 'unhealthy'], [300, 'very unhealthy'],
];
const bandOf = (index) => (AQI.find((b) => index <= b[0]) || [0, 'hazardous'])[1];

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
  'November', 'December'];
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const collapse = (s) => str(s).replace(/\s+/g, ' ').trim();

function serviceUrl(host, path, query) {
  const u = new URL('https://' + host + path);
  Object.keys(query).forEach((k) => u.searchParams.set(k, String(query[k])));
  return u.href;
}

const wikiUrl = (query) =>
  serviceUrl(HOSTS.wikipedia, '/w/api.php', Object.assign({ format: 'json', formatversion: '2', origin: '*' }, query));

function getJSON(url, ms = LOOKUP_MS) {
  const abort = typeof AbortController === 'function' ? new AbortController() : null;
  const timer = setTimeout(() => { if (abort) abort.abort(); }, ms);
  return fetch(url, abort ? { signal: abort.signal } : {}).then((r) => {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.json();
  }).finally(() => clearTimeout(timer));
}

// A look-up whose failure counts as nothing found.
const tried = (f) => Promise.resolve().then(f).catch(() => []);

function wikipedia(q, n = 3) {
  const url = wikiUrl({ action: 'query', generator: 'search', gsrlimit: n, gsrsearch: q, prop: 'extracts|info',
    exintro: '1', explaintext: '1', exchars: '900', inprop: 'url' });
  return getJSON(url).then((data) => list(data && data.query && data.query.pages)
    .filter((p) => isObject(p) && typeof p.extract === 'string' && p.extract.trim())
    .sort((a, b) => (Number(a.index) || 0) - (Number(b.index) || 0))
    .map((p) => ({ source: 'Wikipedia', title: str(p.title), url: str(p.fullurl), text: collapse(p.extract) })));
}

// The day's news: Wikipedia's Current events pages for today and yesterday, in UTC as Wikipedia's days are.
const portalOf = (d) =>
  'Portal:Current_events/' + d.getUTCFullYear() + '_' + MONTHS[d.getUTCMonth()] + '_' + d.getUTCDate();

function news() {
  const today = new Date();
  const days = [today, new Date(today.getTime() - DAY_MS)];
  return Promise.all(days.map((d) => tried(() => dayStories(d)))).then((lists) => [].concat(...lists));
}

function dayStories(d) {
  const name = portalOf(d);
  const url = wikiUrl({ action: 'parse', prop: 'text', disablelimitreport: '1', disableeditsection: '1', page: name });
  return getJSON(url).then((data) => storiesIn(data && data.parse && data.parse.text, d, name));
}

// An item's own words: its text without its nested lists.
function ownWords(li) {
  const copy = li.cloneNode(true);
  copy.querySelectorAll('ul, ol').forEach((l) => l.remove());
  return collapse(copy.textContent);
}

const isSource = (a) => (a.classList.contains('external') || /nofollow/i.test(a.getAttribute('rel') || '')) &&
  /^https:\/\//.test(a.getAttribute('href') || '');

// The page's HTML is parsed into a detached document and only read: it never enters this page.
function storiesIn(html, d, name) {
  if (typeof html !== 'string' || !html || typeof DOMParser !== 'function') return [];
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const root = parsed.querySelector('.current-events-content') || parsed.body;
  if (!root) return [];
  const day = d.toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'long', timeZone: 'UTC' });
  const url = 'https://' + HOSTS.wikipedia + '/wiki/' + name;
  const stories = [];
  root.querySelectorAll('li').forEach((li) => {
    if (li.querySelector('ul, ol')) return; // a topic: its stories are below it
    const text = collapse(li.textContent);
    if (text.length < STORY_MIN) return;
    const topics = [];
    for (let up = li.parentElement; up && up !== root; up = up.parentElement) {
      if (up.tagName === 'LI') topics.unshift(ownWords(up));
    }
    const links = Array.from(li.querySelectorAll('a')).filter(isSource)
      .map((a) => ({
        name: collapse(a.textContent).replace(/^\(/, '').replace(/\)$/, ''),
        url: a.getAttribute('href'),
      }));
    stories.push({
      source: 'Wikipedia\'s Current events, ' + day,
      title: topics.filter(Boolean).join(': '),
      text: text, url: url, links: links, day: day,
    });
  });
  return stories;
}

// A place by name, and the weather or the air at its position. These use the same time-out as every
// other look-up, so a service that never answers cannot leave an answer waiting for ever.
// A place by name, said "not found" (the error's message) when the map has none of that name. The map's search
// also finds names only like the one asked ("Atlantiss" finds Atlantis): a name a slip or two from the one
// asked is another place, not this one; a name unlike it is the same place's other name ("Penang" finds George
// Town). What follows a comma ("Ethridge, Maryland") picks among places of the same name.
const PLACES_ASKED = 10;
const NOT_FOUND = 'not found';
const folded = (s) => str(s).normalize('NFD').replace(/[^\p{L}\p{N}]+/gu, '').toLowerCase();

function place_(name) {
  const [asked, ...within] = str(name).split(',');
  return getJSON(serviceUrl(HOSTS.geocoding, '/v1/search', {
    count: String(PLACES_ASKED), language: 'en', format: 'json', name: asked.trim(),
  })).then((data) => {
    const found = list(data && data.results)
      .filter((r) => isObject(r) && isNumber(Number(r.latitude)) && isNumber(Number(r.longitude)));
    const r = placeNamed(found, folded(asked), folded(within.join(' ')));
    if (!r) throw new Error(NOT_FOUND);
    return { name: str(r.name), country: str(r.country), lat: Number(r.latitude), lon: Number(r.longitude),
      zone: str(r.timezone) };
  });
}

function placeNamed(found, asked, region) {
  const named = found.filter((r) => folded(r.name) === asked);
  const inRegion = (r) => [r.admin1, r.admin2, r.country, r.country_code].some((w) => folded(w) === region);
  if (named.length) return (region && named.find(inRegion)) || named[0];
  const first = found[0];
  if (!first) return null;
  const other = folded(first.name);
  const alike = other.startsWith(asked) || asked.startsWith(other) || slips(asked, other, 2) <= 2;
  return alike ? null : first;
}

function forecast(p) {
  return getJSON(serviceUrl(HOSTS.forecast, '/v1/forecast', { latitude: p.lat, longitude: p.lon,
    current: 'temperature_2m,weather_code,is_day',
    daily: 'weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max',
    timezone: 'auto', forecast_days: '2' }));
}

function air(where) {
  return place_(where).then((p) => getJSON(serviceUrl(HOSTS.airQuality, '/v1/air-quality', {
    latitude: p.lat, longitude: p.lon, current: 'us_aqi,pm2_5,pm10', timezone: 'auto',
  })).then((data) => {
    const c = (data && data.current) || {};
    if (!isNumber(c.us_aqi)) return [];
    const index = Math.round(c.us_aqi);
    const text = 'The air in ' + p.name + ' now is ' + bandOf(index) + ': the US air quality index is ' + index +
      ', PM2.5 ' + Math.round(c.pm2_5) + ' µg/m³, PM10 ' + Math.round(c.pm10) + ' µg/m³.';
    return [{
      source: 'Open-Meteo (the Copernicus forecast)', title: 'The air in ' + p.name + ' now',
      url: OPEN_METEO, air: true, text: text,
    }];
  }));
}

// Where the air was asked about, else at home, as for the weather ('' when nothing tells where). "Where is the
// haze from?" names the haze, not a place.
function airPlace(text) {
  const named = placeIn(text);
  return (named && !AIRY.test(named) ? named : '') || homeName() || hereName();
}
