// The first words on an empty log: the logo, then "hello, world" and a greeting line chosen for the time, the
// day, the user's name and where they are, with its weather.
import { KEYS, recall, remember } from '../shared/storage.js';
import { cleanName, cleanPlace, num, str } from '../shared/text.js';
import { follow } from './follow.js';
import { answerById, forgetAnswer } from './log.js';
import {
  END_MS, HELLO, HELLO_ID, LOGO_FADE_MS, LOGO_MS, STEP_MS, GREETING_DOT_MS, WEATHER_STEP_MS, WEATHER_WAIT_MS, body, log,
} from './page.js';
import { aiDone, aiPiece, ensureAI } from './streaming.js';

export { settings, setHere, greetings, hereGreetings, greet };

// First words: the logo, then "hello, world" and a greeting line chosen for now
const me = { name: '', claude: false };
let here = { place: '', code: null, temp: null, day: null, pending: false };

function settings(name, model) {
  me.name = cleanName(name);
  me.claude = str(model).trim() !== '';
}

function setHere(info) {
  if (!info || typeof info !== 'object') {
    here = { place: '', code: null, temp: null, day: null, pending: false };
    return;
  }
  here = {
    place: cleanPlace(info.place),
    code: num(info.code),
    temp: num(info.temp),
    day: typeof info.day === 'boolean' ? info.day : null,
    pending: info.pending === true,
  };
}

const ANY = null;
const WEEKEND = [6, 0];
// [with the name, without a name (null: skip), from hour, until hour, days, only with Claude]
const GREETINGS = [
  ['and good morning to you, {name}', 'and good morning to you', 6, 12, ANY, false],
  ['and welcome, {name}', 'and welcome', 6, 12, ANY, false],
  ['and hey there, {name}', 'and hey there to you', 6, 12, ANY, false],
  ['and a happy Monday to you, {name}', 'and a happy Monday to you', 6, 12, [1], false],
  ['and a happy Tuesday to you, {name}', 'and a happy Tuesday to you', 6, 12, [2], false],
  ['and a happy Wednesday to you, {name}', 'and a happy Wednesday to you', 6, 12, [3], false],
  ['and a happy Thursday to you, {name}', 'and a happy Thursday to you', 6, 12, [4], false],
  ['and a happy Friday to you, {name}', 'and a happy Friday to you', 6, 12, [5], false],
  ['and hello to that Friday feeling, {name}', 'and hello to that Friday feeling', 6, 12, [5], false],
  ['and welcome to the weekend, {name}', 'and welcome to the weekend', 6, 12, WEEKEND, false],
  ['and a happy Saturday to you, {name}', 'and a happy Saturday to you', 6, 12, [6], false],
  ["and to you, {name}: what's on your mind?", "and to you: what's on your mind?", 6, 12, WEEKEND, false],
  ['and to you, {name}: Sunday session?', 'and to you: Sunday session?', 6, 12, [0], false],
  ['and a happy Sunday to you, {name}', 'and a happy Sunday to you', 6, 12, [0], false],
  ['and to you, {name}: coffee and Claude time?', 'and to you: coffee and Claude time?', 6, 12, ANY, true],
  ['and good afternoon to you, {name}', 'and good afternoon to you', 12, 17, ANY, false],
  ['and hi, {name}: how are you?', 'and hi to you: how are you?', 12, 17, ANY, false],
  ["and to you, {name}: what's new?", "and to you: what's new?", 12, 17, ANY, false],
  ['and to you, {name}: back at it?', 'and to you: back at it?', 12, 17, ANY, false],
  ["and look who's back: {name}!", null, 17, 21, ANY, false],
  ['and good evening to you, {name}', 'and good evening to you', 17, 21, ANY, false],
  ['and to you, {name}: how was your day?', 'and to you: how was your day?', 17, 21, ANY, false],
  ["and to you, {name}: how's it going?", "and to you: how's it going?", 21, 6, ANY, false],
  ["and to you, {name}: what's on your mind tonight?", "and to you: what's on your mind tonight?", 21, 6, ANY, false],
  ['and hello to you too, night owl', 'and hello to you too, night owl', 21, 6, ANY, false],
].map(([withName, without, from, until, days, claude]) => ({ withName, without, from, until, days, claude }));
const WHOEVER = 'and greetings to you, whoever you are';

const PARTS = [[6, 12, 'morning'], [12, 17, 'afternoon'], [17, 21, 'evening']];
const partOfDay = (h) => (PARTS.find(([from, until]) => h >= from && h < until) || [0, 0, 'night'])[2];

const AROUND = {
  morning: [
    ['and good morning to you in {place}, {name}', 'and good morning to you in {place}'],
    ["and hello, {place}! How's your morning, {name}?", "and hello, {place}! How's your morning?"],
  ],
  afternoon: [
    ['and good afternoon to you in {place}, {name}', 'and good afternoon to you in {place}'],
    ["and hello, {place}! How's your day going, {name}?", "and hello, {place}! How's your day going?"],
  ],
  evening: [
    ['and good evening to you in {place}, {name}', 'and good evening to you in {place}'],
    ['and hello, {place}! How was your day, {name}?', 'and hello, {place}! How was your day?'],
  ],
  night: [
    ['and hello, {place}! Still up, {name}?', 'and hello, {place}! Still up?'],
    ["and to you in {place}, {name}: how's the night going?", "and to you in {place}: how's the night going?"],
  ],
};

// [kind, with the name, without a name, only ('' always, 'day' while light, 'night' after dark)]
const WEATHER = [
  ['storm', 'and to you in stormy {place}, {name}: stay safe', 'and to you in stormy {place}: stay safe', ''],
  ['storm', 'and hello, {place}! Quite the storm out there, {name}', 'and hello, {place}! Quite the storm out there',
    ''],
  ['snow', 'and to you in snowy {place}, {name}: stay warm', 'and to you in snowy {place}: stay warm', ''],
  ['snow', 'and hello, snowy {place}! Snow day, {name}?', 'and hello, snowy {place}! Snow day?', ''],
  ['rain', 'and to you in rainy {place}, {name}: stay dry', 'and to you in rainy {place}: stay dry', ''],
  ['rain', 'and hello, rainy {place}! A cozy {part} in, {name}?', 'and hello, rainy {place}! A cozy {part} in?', ''],
  ['fog', 'and hello, foggy {place}! Mind how you go, {name}', 'and hello, foggy {place}! Mind how you go', ''],
  ['clear', 'and hello, sunny {place}! Lovely {part}, {name}', 'and hello, sunny {place}! Lovely {part}', 'day'],
  ['clear', 'and to you under blue skies in {place}, {name}', 'and to you under blue skies in {place}', 'day'],
  ['clear', 'and hello, {place}! Clear skies tonight, {name}', 'and hello, {place}! Clear skies tonight', 'night'],
  ['cloud', "and hello, cloudy {place}! How's your {part}, {name}?", "and hello, cloudy {place}! How's your {part}?",
    ''],
  ['cloud', 'and to you under grey skies in {place}, {name}', 'and to you under grey skies in {place}', 'day'],
  ['hot', 'and to you in the heat of {place}, {name}: stay cool', 'and to you in the heat of {place}: stay cool', ''],
  ['hot', 'and hello, {place}! A hot one today, {name}', 'and hello, {place}! A hot one today', 'day'],
  ['warm', 'and hello, {place}! A warm night, {name}', 'and hello, {place}! A warm night', 'night'],
  ['cold', 'and to you in chilly {place}, {name}: bundle up', 'and to you in chilly {place}: bundle up', ''],
  ['cold', 'and hello, {place}! A chilly {part}, {name}', 'and hello, {place}! A chilly {part}', ''],
].map(([kind, withName, without, only]) => ({ kind, withName, without, only }));

// WMO weather codes by kind: [first, last, kind]
const WEATHER_KINDS = [
  [95, Infinity, 'storm'], [71, 77, 'snow'], [85, 86, 'snow'], [51, 67, 'rain'], [80, 82, 'rain'],
  [45, 45, 'fog'], [48, 48, 'fog'], [0, 1, 'clear'], [2, 3, 'cloud'],
];
const weatherOf = (code) => (WEATHER_KINDS.find(([a, b]) => code >= a && code <= b) || [])[2] || '';

// The temperature's kind: the first row whose test holds
const TEMPERATURE_KINDS = [
  ['hot', (t) => t >= 32],
  ['cold', (t) => t <= 5],
  ['warm', (t, light) => t >= 26 && !light],
];

// Replacers are functions so that names and places are never read as replacement patterns.
const fill = (line, key, value) => line.replace(key, () => value);
const worded = (withName, without) => (me.name ? fill(withName, '{name}', me.name) : without);

function inHours(row, h) {
  return row.from < row.until ? h >= row.from && h < row.until : h >= row.from || h < row.until;
}

function greetings(now) {
  const h = now.getHours();
  const d = now.getDay();
  const lines = GREETINGS
    .filter((r) => inHours(r, h) && (!r.days || r.days.includes(d)) && (!r.claude || me.claude))
    .map((r) => worded(r.withName, r.without))
    .filter(Boolean);
  if (!me.name) lines.push(WHOEVER);
  return lines;
}

function hereGreetings(now) {
  if (!here.place) return [];
  const part = partOfDay(now.getHours());
  let rows = AROUND[part].map(([withName, without]) => ({ withName, without, only: '' }));
  if (here.code !== null) {
    const light = here.day !== false;
    const kinds = [weatherOf(here.code)];
    if (here.temp !== null) {
      const byTemp = TEMPERATURE_KINDS.find(([, holds]) => holds(here.temp, light));
      if (byTemp) kinds.push(byTemp[0]);
    }
    const after = !light && (part === 'evening' || part === 'night');
    const shown = { '': true, day: light, night: after };
    rows = rows.concat(WEATHER.filter((r) => kinds.includes(r.kind) && shown[r.only]));
  }
  return rows
    .map((r) => fill(fill(worded(r.withName, r.without), '{place}', here.place), '{part}', part))
    .filter(Boolean);
}

function greeting(now) {
  const byTime = greetings(now);
  const byPlace = hereGreetings(now);
  const last = recall(KEYS.greeting);
  let lines = byPlace.length && Math.random() < 0.5 ? byPlace : byTime;
  const fresh = lines.filter((line) => line !== last);
  if (fresh.length) lines = fresh;
  const line = lines[Math.floor(Math.random() * lines.length)];
  remember(KEYS.greeting, line);
  return HELLO + '\n' + line;
}

let greetTimers = [];
const later = (ms, fn) => greetTimers.push(setTimeout(fn, ms));

function greet() {
  for (const t of greetTimers) clearTimeout(t);
  greetTimers = [];
  const coming = answerById(HELLO_ID);
  if (coming) {
    cancelAnimationFrame(coming.raf);
    coming.el.remove();
    forgetAnswer(HELLO_ID);
  }
  if (log.firstElementChild) {
    body.classList.remove('intro');
    return;
  }
  body.classList.add('intro');
  later(LOGO_MS, () => body.classList.remove('intro'));
  later(LOGO_MS + LOGO_FADE_MS, startFirstWords);
}

function startFirstWords() {
  if (log.firstElementChild) return;
  const state = ensureAI(HELLO_ID);
  state.el.classList.add('hello');
  follow();
  let chars = null;
  let at = 0;
  let waited = 0;
  const step = () => {
    if (answerById(HELLO_ID) !== state) return;
    if (!chars && here.pending && waited < WEATHER_WAIT_MS) {
      waited += WEATHER_STEP_MS;
      later(WEATHER_STEP_MS, step);
      return;
    }
    if (!chars) chars = Array.from(greeting(new Date()));
    const n = 3 + Math.floor(Math.random() * 6);
    aiPiece(HELLO_ID, chars.slice(at, at + n).join(''));
    at += n;
    if (at < chars.length) later(STEP_MS, step);
    else later(END_MS, () => { if (answerById(HELLO_ID) === state) aiDone(HELLO_ID); });
  };
  later(GREETING_DOT_MS, step);
}
