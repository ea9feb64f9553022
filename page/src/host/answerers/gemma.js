// Gemma, run in the page: downloaded once, kept by the browser, started when needed.
import { did } from '../actions.js';
import { builtIn, builtInFound, unsourced } from './built-in.js';
import { clock } from './claude.js';
import { deliverFallback, factsOf, leftToAI, lookupFor, shorten, wantsOf } from './common.js';
import { cutOffWords } from './streaming.js';
import { endWords } from './turn.js';
import { topicOf } from '../written/topics.js';
import { status } from '../hints.js';
import { HOSTS } from '../hosts.js';
import { endStopped } from '../delivery.js';
import { wordsOnly } from '../middle.js';
import { call, sheet } from '../to-screen.js';
import { deviceWord } from '../sizing.js';
import { say } from '../voice/voice.js';
import { downloadProgress, loadKit, unreached, unreachedWords } from '../model-kit.js';
import { APP } from '../where.js';
import { KEYS, store } from '../../shared/storage.js';
import { isObject, noop, str } from '../../shared/text.js';

export {
  GEMMA, gemma, gemmaSize, gemmaCheck, gemmaButton, gemmaRemoveButton, gemmaStart, gemmaRemove, gemmaAnswerer,
  gemmaOffers
};

// Gemma, run in the page on the graphics chip: downloaded once, kept by the browser, started when needed.
// In the app, where the web view has no WebGPU (WebKitGTK on Linux), it runs on the processor through
// ONNX Runtime's WebAssembly build instead.
const GEMMA = Object.freeze({
  model: 'onnx-community/gemma-3-1b-it-ONNX',
  name: 'Gemma',
  full: 'Gemma 3, Google\'s small open AI',
});
const GEMMA_BYTES = Object.freeze({ q4f16: 784e6, q4: 880e6 });
// On the processor: 4-bit weights with single-precision arithmetic, which WebAssembly does natively;
// half precision there would be emulated, so q4f16 is for graphics chips only.
const GEMMA_CPU_DTYPE = 'q4';
const GEMMA_CACHE = 'transformers-cache';
const GEMMA_TALK = 6;
const GEMMA_MAX_TOKENS = 512;  // new tokens of one answer

// `device` is where it runs ("webgpu" or "wasm"); `speed` the tokens a second of its last answer (0: none yet).
const gemma = { state: 'none', checked: false, dtype: '', device: '', cached: false, stopped: false, gen: null,
  lib: null, loading: null, progress: 0, speed: 0, talk: [], queue: Promise.resolve() };

const gemmaSize = () => (GEMMA_BYTES[gemma.dtype || 'q4f16'] / 1e9).toFixed(1) + ' GB';
const gemmaFiles = () => ['.onnx', '.onnx_data'].map((end) =>
  'https://' + HOSTS.huggingFace + '/' + GEMMA.model + '/resolve/main/onnx/model_' + gemma.dtype + end);

// Whether the browser still keeps both of the model's files.
function gemmaKept() {
  if (!window.caches) return Promise.resolve(false);
  return caches.open(GEMMA_CACHE)
    .then((cache) => Promise.all(gemmaFiles().map((u) => cache.match(u))))
    .then((found) => found.every(Boolean), () => false);
}

function gemmaCheck() {
  if (!['none', 'unavailable'].includes(builtIn.state)) return Promise.resolve();
  return gemmaProbe().catch(noop).then(() => { gemma.checked = true; });
}

// A graphics adapter when there is one; else, in the app, WebAssembly on the processor.
function gemmaDevice() {
  const gpu = navigator.gpu;
  const adapter = gpu && typeof gpu.requestAdapter === 'function'
    ? Promise.resolve(gpu.requestAdapter()).catch(() => null)
    : Promise.resolve(null);
  return adapter.then((found) => {
    if (found) return { device: 'webgpu', dtype: found.features && found.features.has('shader-f16') ? 'q4f16' : 'q4' };
    if (APP && typeof WebAssembly === 'object' && WebAssembly && typeof WebAssembly.instantiate === 'function') {
      return { device: 'wasm', dtype: GEMMA_CPU_DTYPE };
    }
    return null;
  });
}

function gemmaProbe() {
  if (!window.caches || gemma.state !== 'none') return Promise.resolve();
  return gemmaDevice().then((where) => {
    if (!where || gemma.state !== 'none') return;
    Object.assign(gemma, where);
    return gemmaKept().then((kept) => {
      gemma.cached = kept;
      // Set while a start was under way: the page died then (a phone out of memory), so only offer it.
      gemma.stopped = !!store(KEYS.gemmaStarting);
      store(KEYS.gemmaStarting, null);
      gemma.state = kept && !gemma.stopped ? 'ready' : 'downloadable';
      status();
    });
  });
}

// What the sheets add about speed: on the processor it is slower, and once it has answered, how fast it was.
function gemmaPace() {
  return [
    gemma.device === 'wasm'
      ? 'There\'s no graphics chip here it can use, so it runs on the processor: ' +
        'slower than on a graphics chip, and it takes the processor while it writes.'
      : '',
    gemma.speed
      ? 'Its last answer came at about ' + gemmaSpeed() + ' tokens a second (a token is a word or part of one).'
      : '',
  ].filter(Boolean);
}

const gemmaSpeed = () => (gemma.speed >= 10 ? Math.round(gemma.speed) : gemma.speed.toFixed(1));

function gemmaButton() {
  if (gemma.state !== 'downloadable') return;
  const kept = gemma.cached;
  const where = deviceWord();
  call('accountForm', sheet('gemma', (kept ? 'Start ' : 'Download ') + GEMMA.name, [
    GEMMA.full + ', can answer here for free, and look things up on Wikipedia for you. It runs on this ' + where +
      ': what you type doesn\'t leave it, only the words it looks up.',
    gemma.stopped ? 'Last time, this page stopped while ' + GEMMA.name + ' was starting: this ' + where +
      ' may not have enough memory free for it. Closing other apps can help.'
      : kept ? keeper(true) + ' has it already.'
        : 'It\'s about ' + gemmaSize() + ', downloaded once from Hugging Face and kept by ' + keeper() + ' ' +
          '(Wi-Fi is best). The written answers work meanwhile.',
    'It\'s much smaller than Claude: good for everyday questions, writing and explaining, but it can get things ' +
      'wrong. For Claude itself, type / and choose Connect Claude.',
  ].concat(gemmaPace()), kept ? 'Start it' : 'Download it'));
}

function gemmaRemoveButton() {
  call('accountForm', sheet('gemma-remove', 'Remove ' + GEMMA.name, [
    'This frees about ' + gemmaSize() + ' on this ' + deviceWord() + '. You can download ' + GEMMA.name +
      ' again any time: type / and choose Download ' + GEMMA.name + '.',
  ].concat(gemmaPace()), 'Remove it'));
}

// The download's per cent; once the weights' file is in, a start that fails from here on is one of putting it in
// memory (kept, so a page that dies of it knows at its next visit).
function progressFn(downloading) {
  if (!downloading) return noop;
  const percent = downloadProgress(GEMMA_BYTES[gemma.dtype], (pc) => { gemma.progress = pc; status(); });
  return (p) => {
    if (isObject(p) && p.status === 'done' && /\.onnx_data$/.test(str(p.file))) store(KEYS.gemmaStarting, true);
    percent(p);
  };
}

function gemmaStart(asked) {
  if (gemma.gen) return Promise.resolve(gemma.gen);
  if (gemma.loading) return gemma.loading;
  const fromCopy = gemma.cached;
  gemma.state = fromCopy ? 'starting' : 'downloading';
  gemma.progress = 0;
  status();
  if (fromCopy) store(KEYS.gemmaStarting, true);
  const copyThere = fromCopy
    ? gemmaKept().then((kept) => {
      if (!kept) throw new Error(keeper() + ' no longer has its copy of ' + GEMMA.name);
    })
    : Promise.resolve();
  gemma.loading = copyThere
    .then(loadKit)
    .then((lib) => {
      gemma.lib = lib;
      return lib;
    })
    .then((lib) => {
      if (!fromCopy && navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(noop);
      return lib.pipeline('text-generation', GEMMA.model, {
        device: gemma.device,
        dtype: gemma.dtype,
        progress_callback: progressFn(!fromCopy),
      });
    })
    .then((gen) => gemmaStarted(gen, !fromCopy), (e) => gemmaFailed(e, asked));
  return gemma.loading;
}

function gemmaStarted(gen, downloaded) {
  Object.assign(gemma, { gen: gen, loading: null, cached: true, stopped: false, state: 'available' });
  store(KEYS.gemmaStarting, null);
  status();
  if (downloaded) did('Turned on ' + GEMMA.name + ', on this ' + deviceWord());
  return gen;
}

function gemmaFailed(e, asked) {
  gemma.loading = null;
  store(KEYS.gemmaStarting, null);
  return gemmaKept().then((kept) => {
    Object.assign(gemma, { cached: kept, state: 'downloadable' });
    status();
    if (asked) {
      call('accountForm', sheet('gemma-no', GEMMA.name + ' didn\'t start', unreached(e)
        ? [unreachedWords(GEMMA.name), 'The written answers still work.']
        : [keeper(true, 'The browser') + ' said: ' + (shorten(e && e.message, 160) || 'it couldn\'t') + '.',
          'It needs about ' + gemmaSize() + ' of room and enough memory; on a phone, closing other apps can help. ' +
            'The written answers still work.'], 'OK'));
    }
    throw e;
  });
}

// Frees this model's files only; the kit's cache may hold others.
function gemmaRemove() {
  const gen = gemma.gen;
  gemma.gen = null;
  if (gen && typeof gen.dispose === 'function') new Promise((resolve) => resolve(gen.dispose())).catch(noop);
  gemma.talk = [];
  const cleared = window.caches ? caches.open(GEMMA_CACHE).then((cache) => cache.keys().then((keys) => Promise.all(keys
    .filter((r) => r.url.includes(GEMMA.model))
    .map((r) => cache.delete(r).catch(noop))))).catch(noop) : Promise.resolve();
  Object.assign(gemma, { cached: false, state: 'downloadable' });
  status();
  return cleared.then(() => did('Removed ' + GEMMA.name + ' from this ' + deviceWord()));
}

// What keeps Gemma's files and runs it, in words true there: in the app, Tolvane itself.
const keeper = (first = false, browser = first ? 'This browser' : 'this browser') => (APP ? 'Tolvane' : browser);

// Where Gemma answers, in words true there: the app is no browser and no website.
const gemmaWhere = () => (APP ? 'in ' + APP.name + ' (Tolvane\'s screen in a window of its own)'
  : 'on Tolvane\'s website (' + HOSTS.website + '), a demo of Tolvane\'s screen, in the visitor\'s browser');

function gemmaSystem() {
  return 'You are ' + GEMMA.name + ', a small AI made by Google, answering ' + gemmaWhere() +
    ': you are not Claude. It\'s ' + clock() +
    '. Answer in English: in a sentence or two for a simple question, in full when they ask for more ' +
    '(a recipe, an email, a poem, code), with a little Markdown where it helps. Don\'t add links. ' +
    'If you aren\'t sure of a fact, say so. Facts about Tolvane: ' +
    factsOf(['what', 'indie', 'free', 'soon']) + ' Never make up facts about Tolvane beyond these.';
}

// The last three exchanges go with the next question.
function gemmaNote(asked, said) {
  if (!str(said).trim()) return;
  gemma.talk = gemma.talk.concat([
    { role: 'user', content: shorten(asked, 600) },
    { role: 'assistant', content: shorten(said, 800) },
  ]).slice(-GEMMA_TALK);
}

// Greedy generation, each piece shown as it comes. Words that came stand even if it then fails.
// White space before the first word is held back, so a blank answer shows nothing before the fall-back.
// Stopped, the generation ends at its next piece. Resolves with what was said and whether the answer
// reached the most tokens it may have.
const STOP = new Error('stopped');

function gemmaGenerate(gen, input, turn) {
  let said = '';
  let shown = false;
  const streamer = new gemma.lib.TextStreamer(gen.tokenizer, {
    skip_prompt: true,
    skip_special_tokens: true,
    callback_function: (piece) => {
      if (turn.why) throw STOP;
      if (!piece) return;
      said += piece;
      if (shown) return void turn.put(piece);
      if (!said.trim()) return;
      shown = true;
      if (turn.since != null) wordsOnly(turn.since);
      turn.put(said.trimStart());
    },
  });
  turn.said = () => (shown ? said.trimStart() : '');
  const pace = tokenPace(streamer);
  const messages = [{ role: 'system', content: gemmaSystem() }].concat(gemma.talk, [{ role: 'user', content: input }]);
  return new Promise((resolve) => resolve(gen(messages, {
    max_new_tokens: GEMMA_MAX_TOKENS, do_sample: false, repetition_penalty: 1.1, streamer: streamer,
  })))
    .then(() => {
      gemma.speed = pace() || gemma.speed;
      return { said: said, full: pace.made() >= GEMMA_MAX_TOKENS };
    }, (e) => {
      if (said.trim() || turn.why) return { said: said, full: false };
      throw e;
    });
}

// Tokens a second while it writes: the generator hands the streamer the prompt once, then each new
// token, so the rate runs from the first new token to the last (the prompt's reading is not counted).
// `made()` counts the new tokens.
function tokenPace(streamer) {
  const put = streamer.put;
  if (typeof put !== 'function') return Object.assign(() => 0, { made: () => 0 });
  const times = [];
  streamer.put = function (value) {
    times.push(performance.now());
    return put.call(this, value);
  };
  const pace = () => {
    const made = times.slice(1);
    const seconds = made.length > 1 ? (made[made.length - 1] - made[0]) / 1000 : 0;
    return seconds > 0 ? (made.length - 1) / seconds : 0;
  };
  return Object.assign(pace, { made: () => Math.max(0, times.length - 1) });
}

// An answer that reached the most tokens it may have ends in words saying it was cut off.
function gemmaAnswer(turn, wants) {
  const { words: text, promptId, promptAt } = turn;
  const q = wants && wants.search ? shorten(str(wants.query || topicOf(text)), 100) : '';
  return gemmaStart(false)
    .then((gen) => (q ? lookupFor(q, text) : Promise.resolve({ list: [], told: [] })).then((got) => {
      if (turn.why) throw STOP;
      got.told.forEach((t) => did(t, promptId, promptAt));
      return gemmaGenerate(gen, q ? builtInFound(text, q, got.list) : text, turn);
    }))
    .then(({ said, full }) => {
      if (turn.why) return;
      const words = said.trim();
      if (!words) throw new Error('no words');
      gemmaNote(text, words);
      if (full) turn.put(endWords(words, cutOffWords(GEMMA.name, false)));
      turn.close();
      say(q ? words : unsourced(words));
    });
}

// Turns one at a time, in order; a failed one gets the written fall-back. A turn starts Gemma only
// while it is ready to: after a failed start, the turns that waited for it fall back without trying again.
const gemmaCanRun = () => !!(gemma.gen || gemma.loading) || gemma.state === 'ready';

// Stopped, the answer ends on the screen at once, keeping what it said; the model's own work ends at its
// next piece, and the next turn waits for that.
function gemmaTurn(turn, wants) {
  turn.start();
  turn.halted.then(() => endStopped(turn, turn.said ? turn.said() : ''));
  const run = Promise.all([gemma.queue, turn.inTurn]).then(() => {
    if (!turn.begin()) return;
    if (!gemmaCanRun()) throw new Error(GEMMA.name + " isn't running");
    return gemmaAnswer(turn, wants);
  }).catch(() => (turn.why ? null : deliverFallback(turn))).finally(() => turn.end());
  gemma.queue = run.catch(noop);
  return run;
}

// Its memory is the last exchanges, which go with the next question.
const gemmaOn = () => ['ready', 'starting', 'available'].includes(gemma.state);
const gemmaAnswerer = {
  name: GEMMA.name,
  fullName: GEMMA.name,
  kind: 'model',
  on: gemmaOn,
  takes: (turn) => gemmaOn() && leftToAI(turn),
  answer: (turn) => gemmaTurn(turn, wantsOf(turn)),
  note: gemmaNote,
  resume: (items) => { gemma.talk = []; pairsOf(items).forEach(([asked, said]) => gemmaNote(asked, said)); },
  forget: () => { gemma.talk = []; },
};

// A kept conversation's questions, each with the answer after it.
const pairsOf = (items) => items.slice(-2 * GEMMA_TALK).flatMap((m, i, all) =>
  (m.role === 'user' && all[i + 1] && all[i + 1].role === 'assistant' ? [[m.text, all[i + 1].text]] : []));

// What the answers written in advance say of Gemma, each only when it holds: that it could answer, that it is on
// its way, or that this browser cannot run it.
const gemmaOffers = [
  () => (gemma.state === 'downloadable'
    ? 'A free AI from Google, Gemma, can answer here on your ' + deviceWord() + ': type / and choose “' +
      (gemma.cached ? 'Start' : 'Download') + ' Gemma”. '
    : ''),
  () => (gemma.state === 'downloading'
    ? 'Gemma is still downloading' + (gemma.progress > 0 ? ' (' + gemma.progress + '%)' : '') +
      ': it answers once it\'s here. '
    : ''),
  () => (gemma.checked && gemma.state === 'none'
    ? 'This browser can\'t run a free AI on this ' + deviceWord() + ' (that needs WebGPU: Safari on iOS 26 or later, ' +
      'or Chrome on Android or a computer). '
    : ''),
];
