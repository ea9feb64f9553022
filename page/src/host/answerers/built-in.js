// The browser's built-in model (the Prompt API): one session a visit, its work done in order, and what its
// answers ask to be done on the screen.
import { did } from '../actions.js';
import { clock } from './claude.js';
import { deliverFallback, factsOf, leftToAI, lookupFor, shorten, showOnly, wantsOf } from './common.js';
import { run } from './tools.js';
import { AI } from '../written/texts.js';
import { topicOf } from '../written/topics.js';
import { deliver, endStopped, stream } from '../delivery.js';
import { status } from '../hints.js';
import { HOSTS } from '../hosts.js';
import { newsWords, wikiWords } from '../lookups/findings.js';
import { mapOf } from '../lookups/places.js';
import { wordsOnly } from '../middle.js';
import { player, youtubeSearch } from '../player.js';
import { call, closeSheet, sheet } from '../to-screen.js';
import { piano } from '../sound.js';
import { say } from '../voice/voice.js';
import { clamp, isObject, list, noop, own, str } from '../../shared/text.js';

export {
  builtIn, builtInCheck, builtInButton, builtInDownload, builtInFound, unsourced, builtInAnswerer, builtInOffer,
};

// The browser's built-in model (the Prompt API): one session a visit, its work done in order. `turns`: the
// answer being given and those waiting for it, so that answers (fall-backs too) come one at a time.
const builtIn = { state: 'none', session: null, creating: null, progress: 0, queue: Promise.resolve(),
  turns: Promise.resolve() };
const BUILT_IN_STATES = ['unavailable', 'downloadable', 'downloading', 'available'];

const BUILT_IN_LANG = Object.freeze({
  expectedInputs: [{ type: 'text', languages: ['en'] }],
  expectedOutputs: [{ type: 'text', languages: ['en'] }],
});

const BUILT_IN_ACTIONS = ['none', 'search', 'show_map', 'play_music', 'youtube_search', 'open_website', 'open_message',
  'open_file', 'make_timer', 'set_volume', 'close'];
const typed = (type, names) => Object.fromEntries(names.map((n) => [n, { type: type }]));

const BUILT_IN_SCHEMA = Object.freeze({
  type: 'object',
  properties: Object.assign({ reply: { type: 'string' }, action: { type: 'string', enum: BUILT_IN_ACTIONS } },
    typed('string', ['title', 'markdown', 'place', 'query', 'url', 'id', 'name']),
    typed('integer', ['minutes', 'percent'])),
  required: ['reply', 'action'],
});

const BUILT_IN_ANSWER = Object.freeze({
  type: 'object',
  properties: { reply: { type: 'string' }, action: { type: 'string', enum: ['none'] } },
  required: ['reply', 'action'],
});

const EVEREST_ASKED = 'How tall is Mount Everest now? Didn\'t it change?';
const EVEREST = {
  source: 'Wikipedia',
  title: 'Mount Everest',
  text: 'Mount Everest is Earth\'s highest mountain above sea level. ' +
    'It lies in the Mahalangur Himal sub-range of the Himalayas. ' +
    'Its elevation (snow height) of 8,848.86 m was most recently established in 2020 ' +
    'by the Chinese and Nepali authorities.',
};

// Examples teach a small model the answer's shape, a look-up and an answer from what was found.
const builtInExamples = () => [
  ['What\'s the capital of Japan?', { reply: 'Tokyo.', action: 'none' }],
  [EVEREST_ASKED, { reply: 'Let me look that up.', action: 'search', query: 'Mount Everest height' }],
  [builtInFound(EVEREST_ASKED, 'Mount Everest height', [EVEREST]),
    { reply: 'It\'s 8,849 metres, measured again in 2020 by China and Nepal, according to Wikipedia.',
      action: 'none' }],
  ['write a haiku about coffee',
    { reply: 'Dark cup in my hands,\nsteam curling into morning,\nthe day starts with you.', action: 'none' }],
];

function builtInSystem() {
  return [
    'You answer on Tolvane\'s website (' + HOSTS.website + '), a demo of Tolvane\'s screen. You are ' + AI.model +
      ', ' + AI.browser + '\'s built-in AI, running on the visitor\'s device: you are not Claude. It\'s ' +
      clock() + '.',
    'You can look things up on the web: the page searches Wikipedia and the day\'s news for you ' +
      'and gives you what it finds. Look up anything recent or that changes ' +
      '(news, events, sport, prices, who has a job now), anything after your training, and facts you aren\'t ' +
      'sure of, and always when they ask you to look something up: action search, with a short query. ' +
      'Then answer from what\'s found, and say where it\'s from. ' +
      'Never say you can\'t go on the internet or look things up. ' +
      'Answer what you know well (explanations, writing, advice, maths, history) straight away.',
    'Answer in the conversation, in English: in a sentence or two for a simple question, and in full when they ' +
      'ask for more (a recipe, a plan, an email, a poem, code, an explanation), with a little Markdown where it ' +
      'helps (a list, a code block). Links can\'t be clicked here: don\'t add any.',
    'Facts about Tolvane: ' + factsOf(['what', 'indie', 'free', 'soon', 'pc', 'mac']) +
      ' Never make up facts about Tolvane beyond these.',
    'Actions: none; search (query); show_map (place); play_music (soft piano the browser plays); ' +
      'youtube_search (query: a link to YouTube\'s search); open_website (url); ' +
      'open_message (id: m1 Mum on WhatsApp about dinner at 7, m2 Vela about lunch on Friday, ' +
      'm3 Ziva with the slides); ' +
      'open_file (name: Packing list.md, Beach.jpg, Budget 2026.xlsx, Taxes 2025.pdf, Recipes.txt, Resume.docx); ' +
      'make_timer (minutes); set_volume (percent); close. Their messages and files are made up for the demo.',
  ].join('\n\n');
}

function builtInPrompts() {
  return [{ role: 'system', content: builtInSystem() }].concat(...builtInExamples().map(([asked, answered]) => [
    { role: 'user', content: asked },
    { role: 'assistant', content: JSON.stringify(answered) },
  ]));
}

function builtInCheck() {
  const LM = window.LanguageModel;
  if (!LM || typeof LM.availability !== 'function') return Promise.resolve();
  return new Promise((resolve) => resolve(LM.availability(BUILT_IN_LANG))).then((a) => {
    builtIn.state = BUILT_IN_STATES.includes(a) ? a : 'unavailable';
    // Made now, so that the first answer does not wait for it.
    if (builtIn.state === 'available') builtInSession().catch(noop);
  }, () => { builtIn.state = 'unavailable'; }).then(status);
}

// The one session; every caller waits for the same making, and a failed one is tried again next time.
function builtInSession(monitor) {
  if (builtIn.session) return Promise.resolve(builtIn.session);
  if (!builtIn.creating) {
    const options = Object.assign({ initialPrompts: builtInPrompts() }, BUILT_IN_LANG,
      monitor ? { monitor: monitor } : {});
    builtIn.creating = new Promise((resolve) => resolve(window.LanguageModel.create(options))).then((session) => {
      Object.assign(builtIn, { session: session, creating: null, state: 'available' });
      status();
      return session;
    }, (e) => {
      builtIn.creating = null;
      throw e;
    });
  }
  return builtIn.creating;
}

function builtInButton() {
  if (builtIn.state === 'available' || (builtIn.state === 'downloading' && builtIn.creating)) return;
  call('accountForm', sheet('nano', 'Download ' + AI.short, [
    AI.browser + ' has a small AI built in, ' + AI.model +
      ', that can answer here for free, and look things up on Wikipedia for you. ' +
      'It runs on this computer: what you type doesn\'t leave it, only the words it looks up.',
    AI.browser + ' downloads it once (a few gigabytes, from ' + AI.maker +
      ') and keeps it for every site that uses it. The written answers work meanwhile.',
    'For answers from Claude itself, type / and choose Connect Claude instead.',
  ], 'Download it'));
}

function builtInDownload() {
  closeSheet();
  builtIn.state = 'downloading';
  status();
  const monitor = (m) => m.addEventListener('downloadprogress', (e) => {
    builtIn.progress = Math.round(clamp(Number(e.loaded) || 0, 0, 1) * 100);
    status();
  });
  return builtInSession(monitor).then(() => did('Turned on ' + AI.browser + '\'s built-in AI'), (e) => {
    builtIn.state = 'downloadable';
    status();
    call('accountForm', sheet('nano-no', AI.browser + '\'s AI didn\'t start', [
      AI.browser + ' said: ' + (shorten(e && e.message, 160) || 'it couldn\'t') + '.',
      'It needs ' + AI.browser + ' on a computer with enough room and memory (see ' + AI.browser +
        '\'s built-in AI requirements). The written answers still work.',
    ], 'OK'));
  });
}

// The session's work, one piece at a time in the order asked; a failed piece does not stop the rest.
function builtInDo(work) {
  const run = builtIn.queue.then(() => builtInSession()).then(work);
  builtIn.queue = run.catch(noop);
  return run;
}

function builtInForget() {
  const s = builtIn.session;
  builtIn.session = null;
  try { if (s && typeof s.destroy === 'function') s.destroy(); } catch (e) { /* gone already */ }
}

const OVERFLOW = /quota|context|too (long|large)/i;

function parseAnswer(text) {
  try {
    const r = JSON.parse(text);
    if (isObject(r)) return r;
  } catch (e) { /* words, not JSON */ }
  return { reply: str(text), action: 'none' };
}

// A conversation grown too long: a fresh session (what was said before is gone) and one more try.
// `signal` aborts the prompt.
function builtInPrompt(input, schema, signal) {
  const promptIn = (s) => s.prompt(input, signal ? { responseConstraint: schema, signal: signal }
    : { responseConstraint: schema });
  return builtInDo((s) => new Promise((resolve) => resolve(promptIn(s))).catch((e) => {
    if (!OVERFLOW.test(str(e && e.name) + ' ' + str(e && e.message))) throw e;
    builtInForget();
    return builtInSession().then(promptIn);
  })).then(parseAnswer);
}

// A written answer, told to the session so that what is asked next makes sense to it.
function builtInNote(asked, said) {
  if (builtIn.state !== 'available' || !str(said).trim()) return;
  builtInDo((s) => {
    if (typeof s.append !== 'function') return;
    return s.append([
      { role: 'user', content: str(asked) },
      { role: 'assistant', content: JSON.stringify({ reply: str(said), action: 'none' }) },
    ]);
  }).catch(noop);
}

const isStory = (x) => Array.isArray(x.links);
const foundLimit = (x) => (x.air ? 300 : isStory(x) ? 260 : 700);
const FOUND_MAX = 3600;

// What was found, as the models read it: numbered lines under a budget, then how to answer.
function builtInFound(asked, q, found) {
  const lines = [];
  let size = 0;
  list(found).forEach((x, i) => {
    const line = (i + 1) + '. ' + str(x.source) + (x.title ? ', ' + x.title : '') + ': ' +
      shorten(x.text, foundLimit(x));
    const grown = size + (lines.length ? 1 : 0) + line.length;
    if (grown > FOUND_MAX) return;
    lines.push(line);
    size = grown;
  });
  return 'The question: ' + str(asked) + '\n' +
    'What the page found on the web for “' + str(q) + '”, just now:\n' +
    (lines.join('\n') || 'Nothing.') + '\n\n' +
    'Answer the question from this, briefly unless they asked for more, ' +
    'and say where it\'s from (like “according to Wikipedia”). ' +
    'If it doesn\'t answer it, say what it does say, or that nothing was found.';
}

// The second try with less: three items, in Latin script, each short. The model sometimes fails on others.
const NOT_LATIN = /[^\u0000-\u024F\u2018-\u201D\u2026]+/g;

function lessOf(found) {
  return found.slice(0, 3).map((x) =>
    Object.assign({}, x, { text: shorten(str(x.text).replace(NOT_LATIN, ' '), 300) }));
}

// The page's own answer from what was found, when the model cannot give one.
function fromFound(found) {
  const airy = found.find((x) => x.air);
  if (airy) return { text: str(airy.text) + ' (Open-Meteo\'s estimate, from the Copernicus forecast.)' };
  if (found.some(isStory)) return { text: newsWords(found) };
  const article = found.find((x) => x.source === 'Wikipedia');
  if (article) return { text: wikiWords(article) };
  throw new Error('nothing found');
}

// A model speaking from memory must not claim a source it never read.
const SOURCES = '(wikipedia|the news|wikipedia\'s current events|open-?meteo)';
const LEADING_SOURCE = new RegExp('^\\s*(according to|from|per) ' + SOURCES + '[^,]*,\\s*', 'i');
const SOURCE_PHRASE = new RegExp(',?\\s*(according to|from|per|as reported by) ' + SOURCES + '[^.!?]*', 'gi');

function unsourced(text) {
  const s = str(text).replace(LEADING_SOURCE, '').replace(SOURCE_PHRASE, '');
  return s.charAt(0).toUpperCase() + s.slice(1);
}

// The model's copy of its own answer, fenced as json, is not words for the user.
const JSON_FENCE = /```json[\s\S]*?(?:```|$)/gi;

// What the model's answer asks to be done on the screen, by its action: the tools' own runs, which every model
// shares, and three of its own. Each reaches only its own answer: a place is only ever a map's place.
const BUILT_IN_ACTS = {
  show_map: (r, promptId, promptAt) => r.place && showOnly(mapOf('map of ' + str(r.place)), promptId, promptAt),
  play_music: (r, promptId, promptAt) => {
    piano(player.volume);
    did('Played some calm piano', promptId, promptAt);
  },
  youtube_search: (r, promptId, promptAt) => r.query && showOnly(youtubeSearch(str(r.query)), promptId, promptAt),
};
const TOOL_ACTS = new Set(['open_website', 'open_message', 'open_file', 'make_timer', 'set_volume', 'close']);

function builtInAct(r, promptId, promptAt) {
  if (own(BUILT_IN_ACTS, r.action)) return Promise.resolve(BUILT_IN_ACTS[r.action](r, promptId, promptAt));
  return Promise.resolve(TOOL_ACTS.has(r.action) ? run({ name: r.action, input: r }, promptId, promptAt) : null);
}

// The first answer, or, when something is to be looked up, the answer from what was found.
function builtInAnswer(text, promptId, promptAt, wants, signal) {
  const w = wants || {};
  const first = w.news ? Promise.resolve({ action: 'search', query: w.query })
    : builtInPrompt(text, BUILT_IN_SCHEMA, signal);
  return first.then((r) => {
    if (r.action !== 'search' && !w.search) return { r: r, looked: false };
    const q = shorten(str(r.query || w.query || topicOf(text)), 100);
    return lookupFor(q, text).then((got) => {
      got.told.forEach((t) => did(t, promptId, promptAt));
      if (signal.aborted) throw new Error('stopped');
      return builtInPrompt(builtInFound(text, q, got.list), BUILT_IN_ANSWER, signal)
        .catch((e) => {
          if (signal.aborted) throw e;
          return builtInPrompt(builtInFound(text, q, lessOf(got.list)), BUILT_IN_ANSWER, signal);
        })
        .then((a) => ({ r: a, looked: true }), () => ({ written: fromFound(got.list) }));
    });
  });
}

// Stopped, the turn ends at once, whatever the model was doing, and what its answer asked is not done.
function builtInTurn(turn, wants) {
  turn.start();
  const run = Promise.all([builtIn.turns, turn.inTurn]).then(() => builtInAnswered(turn, wants))
    .finally(() => turn.end());
  builtIn.turns = run.catch(noop);
  return run;
}

function builtInAnswered(turn, wants) {
  const { promptId, promptAt } = turn;
  const stopped = turn.halted.then(() => ({ stopped: true }));
  const answer = turn.begin() ? builtInAnswer(turn.words, promptId, promptAt, wants, turn.signal) : stopped;
  return Promise.race([answer, stopped]).then((out) => {
    if (out.stopped) return endStopped(turn, '');
    if (out.written) return deliver(out.written, turn);
    let words = str(out.r.reply).replace(JSON_FENCE, '').trim();
    if (!out.looked) words = unsourced(words);
    words = words || 'Done.';
    return builtInAct(out.r, promptId, promptAt).then(() => {
      if (turn.since != null) wordsOnly(turn.since);
      return stream(turn, words, () => say(words));
    });
  }).catch(() => (turn.why ? endStopped(turn, '') : deliverFallback(turn)));
}

// Its memory is its session: forgotten, the next turn begins a new one. A session takes back nothing kept,
// being made each visit for what is said in it.
const builtInOn = () => builtIn.state === 'available';
const builtInAnswerer = {
  name: AI.short,
  fullName: AI.browser + '\'s built-in AI (' + AI.model + ')',
  kind: 'model',
  on: builtInOn,
  takes: (turn) => builtInOn() && leftToAI(turn),
  answer: (turn) => builtInTurn(turn, wantsOf(turn)),
  note: builtInNote,
  resume: noop,
  forget: builtInForget,
};

// What the answers written in advance say of this model while it could be downloaded to answer instead.
const builtInOffer = () => (['downloadable', 'downloading'].includes(builtIn.state)
  ? 'Your ' + AI.browser + ' has a free AI built in that can answer on your device: type / and choose “Download ' +
    AI.short + '”. '
  : '');
