// How well the written answers understand everyday requests: each request of a corpus of crowd-written
// requests, labelled with its intent, is typed into the real page (no key, no model) in headless
// Chromium, and its answer is judged by its kind. Outside services answer with responses shaped like
// theirs, so every look-up the page makes succeeds.
//
// For the intents the page can serve, a request counts when it got the right kind of answer (a timer for
// a timer, a forecast for the weather…). For the others, it counts when the answer names what was asked
// (alarms, reminders, whisper mode…) instead of the generic note. Every 5th request is held out: tune the
// rules on the rest, and read the held-out column as the figure for requests never seen.
//
// A crowd never met is measured with the reader's weights trained without its corpus (tools/train-intents.mjs
// --leave-out), given here with --weights; --without drops the requests another corpus has too (the everyday
// corpus is a part of the one of all intents). Only the requests of the intents judged here are typed.
//
// usage: node bench/page-answers.mjs build/tolvane [corpus.json] [--misses INTENT] [--every N --offset K]
//   [--answers FILE] [--weights FILE] [--without corpus.json] [--judge FILE]
//   --misses prints the tuning requests of INTENT that missed (never the held-out ones); INTENT may be
//   several, joined by commas, or "all". --answers writes every request with its answer and its Actions
//   entries to FILE, as JSON, so that two builds' answers can be compared one by one. --judge judges the
//   answers of such a file again, typing nothing (the build is not needed).
import { readFileSync, writeFileSync } from 'node:fs';
import { serve } from './page-common.mjs';

const args = process.argv.slice(2);
const option = (name) => { const at = args.indexOf(name); return at >= 0 ? args.splice(at, 2)[1] : null; };
const missesOf = option('--misses');
// --every N --offset K: only the requests whose index is K modulo N (a quicker sample on a busy machine).
const every = Number(option('--every') || 1);
const offset = Number(option('--offset') || 0);
const answersFile = option('--answers');
const weightsFile = option('--weights');
const without = option('--without');
const judgeFile = option('--judge');
const [binary = 'build/tolvane', corpusPath = '../shared/corpora/everyday-requests.json'] = args;
const BATCH = 60;
const PAGE_HOUR = 3600;  // seconds of the page's clock a batch may take: far past any answer's look-ups

const server = judgeFile ? null : await serve(binary);
const { wikiPages, forecastOf } = await import('../tests/page/answers-fixture.mjs');
const { launch, recordScreen, BASE } = await import('../tests/page/harness.mjs');
const PAGE_URL = new URL('index.html', BASE).href;

const GENERIC = /^I can't answer that on this page without an AI|^I didn't catch that\./;
const JOKES = ['I told my computer', 'Why did the computer', 'I\'d tell you a joke'];
const WEEKDAY = /\b(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)\b/;
const looked = (a) => a.done.map((d) => /^Searched Wikipedia for “(.+)”$/.exec(d)).find(Boolean);

// The right kind of answer, by intent, for what the page can serve.
const SERVED = {
  // A forecast, or, asked with no place, the question where: the page here is in UTC, which names no place.
  weather: (a) => /^(Today|Tomorrow) in |^Which place\? Say “weather in”/.test(a.said),
  timer: (a) => a.done.includes('Made a timer'),
  calculator: (a) => /^\S.* is -?[\d.]+(e[+-]\d+)?( \(-?[\d.e+-]+\))?\.$|^What should I work out\?/.test(a.said),
  // The time here, or the time in the zone asked about ("Hawaii is on …: it's 6:00 there now").
  time: (a) => /^It's \d{1,2}:\d{2}|\bit's \d{1,2}:\d{2}/i.test(a.said),
  date: (a) => WEEKDAY.test(a.said) && /\d{4}/.test(a.said),
  tell_joke: (a) => JOKES.some((j) => a.said.startsWith(j)),
  // "Hola" is greeted back in Spanish.
  greeting: (a) => /^(Hi!|Hello|I'm good|¡Hola!)/.test(a.said),
  goodbye: (a) => /^(Bye|Goodbye)/.test(a.said),
  thank_you: (a) => /^(Any time|You're welcome)/.test(a.said),
  // The word itself looked up, not the question's frame ("what does X mean").
  definition: (a) => { const m = looked(a); return !!m && !/\b(mean|means|meaning|definition|define|word|spell)\b/i.test(m[1]) && m[1].split(' ').length <= 3; },
  // The piano on the screen is music played, whether or not the page heard it start before its wait was over (on
  // a busy machine its frame can be slower than that).
  play_music: (a) => a.done.some((d) => /^Played some calm piano|YouTube/.test(d)) ||
    /\bcalm piano, on the screen: press Play\b/.test(a.said),
  change_volume: (a) => a.done.some((d) => /^(Set the volume|Turned the volume|Muted)/.test(d)),
  directions: (a) => a.done.includes('Opened Google Maps') || /^Where to\?/.test(a.said),
  distance: (a) => a.done.includes('Opened Google Maps') || /^Where to\?/.test(a.said),
  user_name: (a) => /^(You're |I don't know your name yet)/.test(a.said),
  change_user_name: (a) => /^Nice to meet you|Say “call me”/.test(a.said),
  what_is_your_name: (a) => /^(I'm Tolvane|My name is Tolvane)/.test(a.said),
  who_made_you: (a) => /independent project/.test(a.said),
  what_can_i_ask_you: (a) => /^Hi! I'm Tolvane/.test(a.said),
  are_you_a_bot: (a) => /^(I'm a program|On this page my answers|Right now)/.test(a.said),
  flip_coin: (a) => /^(Heads|Tails)\b/.test(a.said),
  roll_dice: (a) => /\brolled\b/i.test(a.said),
  measurement_conversion: (a) => /^-?[\d.,]+ [^.]+ (is|are) (about )?-?[\d.,]+/.test(a.said),
  timezone: (a) => /\(UTC([+−]\d+(:\d\d)?)?\)|time zone/.test(a.said),
  spelling: (a) => /\b([A-Z]-){2,}[A-Z]\b|^There (is|are) /.test(a.said),
};
// The third crowd's intents the page serves, judged as the same intents of the others.
SERVED.GetWeather = SERVED.weather;
SERVED.PlayMusic = SERVED.play_music;

// For the rest, an answer that names what was asked for.
const NAMED = {
  translate: /translat/i,
  meaning_of_life: /meaning|life/i,
  fun_fact: /fact|Wikipedia/i,
  next_song: /song|skip/i,
  repeat: /repeat|again|said/i,
  reminder: /remind/i,
  alarm: /alarm/i,
  current_location: /location|where you are/i,
  whisper_mode: /whisper/i,
  share_location: /location/i,
  traffic: /traffic/i,
  AddToPlaylist: /\badd\b.*\bplaylists?\b/i,
  BookRestaurant: /\b(?:book|reserve)\b.*\b(?:table|restaurant)s?\b/i,
  RateBook: /\brat(?:e|ing|ings)\b|\breview/i,
  // A work looked up by its name (on Wikipedia or YouTube), or said to be beyond the page's reach.
  SearchCreativeWork: (a) => (looked(a) && !/\b(?:find|search|show|watch|play|want|need)\b/i.test(looked(a)[1])) ||
    a.done.some((d) => /^Showed a link to YouTube's search for “(?!.*\b(?:find|search|show|want|need)\b)/i.test(d)) ||
    /\b(?:shops|libraries|streaming)\b/i.test(a.said),
  SearchScreeningEvent: /\b(?:cinemas?|screenings?|showtimes?|film listings)\b/i,
};

const casesOf = (path) => JSON.parse(readFileSync(path, 'utf8')).cases;
const elsewhere = new Set(without ? casesOf(without).map(([text]) => text) : []);
const judged = (intent) => intent in SERVED || intent in NAMED;
const corpus = casesOf(corpusPath).map(([text, intent], i) => ({ text, intent, i, held: i % 5 === 4 }))
  .filter((c) => c.i % every === offset && judged(c.intent) && !elsewhere.has(c.text));
const weights = weightsFile ? readFileSync(weightsFile, 'utf8') : null;

const WIKI = 'https://en.wikipedia.org/w/api.php';
const routes = {
  [WIKI]: (url) => {
    const q = url.searchParams.get('gsrsearch');
    if (!q) return 404; // the news pages: not part of this measure
    return wikiPages({ title: q.replace(/\b\w/g, (c) => c.toUpperCase()), extract: q + ' is a subject of an encyclopaedia article.' });
  },
  'https://geocoding-api.open-meteo.com/v1/search': (url) => ({
    results: [{ id: 1, name: url.searchParams.get('name'), latitude: 41.9, longitude: -87.6, country: 'United States', country_code: 'US', timezone: 'America/Chicago' }],
    generationtime_ms: 0.5,
  }),
  'https://api.open-meteo.com/v1/forecast': () => forecastOf(),
  'https://air-quality-api.open-meteo.com/v1/air-quality': () => ({ current: { time: '2025-03-01T10:00', us_aqi: 42, pm2_5: 9.6, pm10: 20.1 } }),
};

// The page with reduced motion, so the screen's fade of new words does not swamp this busy machine;
// what is said and done is the same.
async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, timezoneId: 'UTC', locale: 'en-GB', reducedMotion: 'reduce' });
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin === new URL(PAGE_URL).origin) return route.continue();
    const key = Object.keys(routes).find((k) => url.href.startsWith(k));
    if (!key) return route.fulfill({ contentType: 'text/html', body: '<title>Shown</title>' });
    const body = routes[key](url);
    if (typeof body === 'number') return route.fulfill({ status: body, body: 'error' });
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify(body), headers: { 'access-control-allow-origin': '*' } });
  });
  if (weights) await context.route('**/demo/reader-weights.json', (route) => route.fulfill({ contentType: 'application/json', body: weights }));
  await context.addInitScript(recordScreen);
  await context.clock.install();
  const page = await context.newPage();
  await page.goto(PAGE_URL);
  await page.waitForFunction(() => window.__co.some((c) => c.name === 'doneList'));
  return { context, page };
}

// Every request of a batch at once; then each answer's words and the Actions entries made for it. Answers are
// delivered one after another, each after a moment's thought and streamed in pieces: the page's clock is moved on
// between looks, so a batch takes as long as its look-ups, not as long as its answers would take to read.
const answered = (page) => page.evaluate(() => window.__co.filter((c) => c.name === 'aiDone').length);
async function answerAll(page, texts) {
  for (const text of texts) await page.evaluate((t) => window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'send', text: t })), text);
  for (let seconds = 0; await answered(page) < texts.length; seconds++) {
    if (seconds > PAGE_HOUR) throw new Error('An hour on the page\'s clock, and still unanswered after ' + await answered(page) + ': ' + texts.join(' | '));
    await page.clock.runFor(1000);
  }
  return page.evaluate((n) => {
    const you = window.__co.filter((c) => c.name === 'user').map((c) => c.args[0]);
    return Array.from({ length: n }, (_, i) => ({
      said: window.__co.filter((c) => c.name === 'ai' && c.args[0] === 'a' + (i + 1)).map((c) => c.args[1]).join(''),
      done: window.__co.filter((c) => c.name === 'done' && c.args[0].prompt_id === you[i]).map((c) => c.args[0].text),
    }));
  }, texts.length);
}

// Every request of the corpus typed, a batch to a page. A request typed is a gesture that lets the page start its
// piano; posted here, it is none, so the browser is told to let it start as it would after a typed one.
async function typedAll() {
  const browser = await launch({ args: ['--autoplay-policy=no-user-gesture-required'] });
  const typed = [];
  for (let at = 0; at < corpus.length; at += BATCH) {
    const batch = corpus.slice(at, at + BATCH);
    const { context, page } = await openPage(browser);
    const answers = await answerAll(page, batch.map((c) => c.text));
    batch.forEach((c, i) => typed.push({ ...c, ...answers[i] }));
    await context.close();
    process.stderr.write('.');
  }
  await browser.close();
  process.stderr.write('\n');
  return typed;
}

// The answers of a file written by --answers, for the requests of the corpus it has.
function answersIn(file) {
  const kept = new Map(JSON.parse(readFileSync(file, 'utf8')).map((a) => [a.text, a]));
  return corpus.filter((c) => kept.has(c.text)).map((c) => ({ ...c, ...kept.get(c.text) }));
}

const results = judgeFile ? answersIn(judgeFile) : await typedAll();
if (answersFile) writeFileSync(answersFile, JSON.stringify(results.map(({ text, said, done }) => ({ text, said, done })), null, 1));

// An answer that names what was asked, by its words or by what it did; never the generic note.
const named = (intent) => (a) => !GENERIC.test(a.said) &&
  (typeof NAMED[intent] === 'function' ? NAMED[intent](a) : NAMED[intent].test(a.said));

// Per intent: requests, right kind (served) or named (others), the generic note.
function row(intent, list) {
  const judge = SERVED[intent] || named(intent);
  const good = list.filter(judge).length;
  const generic = list.filter((a) => GENERIC.test(a.said)).length;
  return { intent, n: list.length, good, generic };
}

function table(title, pick) {
  console.log('\n' + title);
  console.log('intent'.padEnd(24) + 'requests'.padStart(9) + 'right'.padStart(7) + 'generic'.padStart(9));
  const sums = { served: { n: 0, good: 0, generic: 0 }, other: { n: 0, good: 0, generic: 0 } };
  for (const [group, names] of [['served', Object.keys(SERVED)], ['other', Object.keys(NAMED)]]) {
    console.log(group === 'served' ? '-- the page can serve (right kind of answer)' : '-- the page cannot serve (answer names what was asked)');
    for (const intent of names) {
      const r = row(intent, results.filter((a) => a.intent === intent && pick(a)));
      if (!r.n) continue;
      console.log(intent.padEnd(24) + String(r.n).padStart(9) + String(r.good).padStart(7) + String(r.generic).padStart(9));
      for (const k of ['n', 'good', 'generic']) sums[group][k] += r[k];
    }
  }
  for (const [group, s] of Object.entries(sums).filter(([, s]) => s.n)) {
    console.log(`${group === 'served' ? 'served in all' : 'others in all'}: ${s.good} of ${s.n} (${(100 * s.good / s.n).toFixed(1)} %), generic note ${s.generic}`);
  }
}

table(weightsFile ? 'All requests, read with ' + weightsFile : 'All requests', () => true);
if (!weightsFile) table('Held out (every 5th request)', (a) => a.held);

// --misses takes one intent, several joined by commas, or "all".
const missed = !missesOf ? [] : missesOf === 'all' ? [...Object.keys(SERVED), ...Object.keys(NAMED)] : missesOf.split(',');
for (const intent of missed) {
  const judge = SERVED[intent] || named(intent);
  console.log('\nMisses of ' + intent + ' (tuning requests only):');
  for (const a of results.filter((r) => r.intent === intent && !r.held && !judge(r))) {
    console.log('- ' + a.text + '\n    → ' + clipped(a.said));
  }
}

function clipped(s) { return s.length > 140 ? s.slice(0, 140) + '…' : s; }

// The page server would keep this process alive.
server?.stop();
