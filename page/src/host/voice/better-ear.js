// The better ear, in the app: Moonshine, a small open speech-to-text model the user can download, writes down what
// the app's own recogniser hears outside its commands, from the same thing said (its sound comes with the words).
// The recogniser knows its commands exactly and at once, but mishears much of anything else; Moonshine is built for
// short things said on small machines, and its work grows with what was said (Whisper's always covers 30 s).
// It runs on the processor through the same kit as Gemma; nothing heard leaves the computer.
import { did } from '../actions.js';
import { status } from '../hints.js';
import { downloadProgress, loadKit, unreached, unreachedWords } from '../model-kit.js';
import { call, percent, sheet } from '../to-screen.js';
import { APP } from '../where.js';
import { KEYS, store } from '../../shared/storage.js';
import { clip, errText, noop, str } from '../../shared/text.js';

export { EAR, ear, earEntry, earHints, earCheck, earButton, earRemoveButton, earStart, earRemove, earListens,
  betterWords, trimmed };

const EAR = Object.freeze({
  model: 'onnx-community/moonshine-tiny-ONNX',
  name: 'Moonshine',
  dtype: 'fp32',  // the weights its published accuracy is for; WebAssembly does single precision natively
  files: ['onnx/encoder_model.onnx', 'onnx/decoder_model_merged.onnx'],
  bytes: 108.5e6,  // the two files at that precision (27 million parameters)
});
const EAR_CACHE = 'transformers-cache';
const RATE = 16000;
// Moonshine writes at most about six tokens a second of speech (its paper's limit against repeating itself);
// a little more for short things said.
const TOKENS_PER_SECOND = 6;
const TOKENS_MORE = 4;
// Slower than the speech itself this many times in a row: too slow here, and the quick words are used again.
const SLOW_FACTOR = 1;
const SLOW_TIMES = 2;
// The longest wait for its words (beyond the length of what was said) before the quick words go instead.
const WAIT_MS = 15000;

// `slow` says how slow it was, for the visit: then it is not used. `kept` is the user's choice, kept between visits.
const ear = { state: 'none', cached: false, asr: null, loading: null, progress: 0, slowRuns: 0, slow: '',
  queue: Promise.resolve() };
const earSize = () => Math.round(EAR.bytes / 1e7) * 10 + ' MB';

// Whether Tolvane still keeps both of the model's files (under whatever host they came from).
function earKept() {
  if (!window.caches) return Promise.resolve(false);
  return caches.open(EAR_CACHE).then((cache) => cache.keys()).then((keys) => EAR.files.every((file) =>
    keys.some((r) => r.url.includes('/' + EAR.model + '/resolve/') && r.url.endsWith('/' + file))), () => false);
}

// Offered in the app only (a browser turns speech into text itself), where WebAssembly and Cache Storage are.
function earCheck() {
  if (!APP || !window.caches || typeof WebAssembly !== 'object' || ear.state !== 'none') return Promise.resolve();
  return earKept().then((kept) => {
    ear.cached = kept;
    ear.state = kept && store(KEYS.betterEar) ? 'ready' : 'downloadable';
    status();
  });
}

// Listening asks for the sound of each thing said while Moonshine is there and not too slow.
const earListens = () => ['ready', 'starting', 'available'].includes(ear.state) && !ear.slow;

// The "/" list's entry: to download or start it, or to remove it.
function earEntry() {
  if (ear.state === 'downloadable' || ear.state === 'downloading') {
    return {
      command: 'ear', icon: 'i-pods',
      name: ear.state === 'downloading' ? 'Downloading ' + EAR.name + percent(ear.progress)
        : (ear.cached ? 'Start ' : 'Download ') + EAR.name,
      where: 'A better ear: understands free speech, on this computer' + (ear.cached ? '' : ' (' + earSize() + ')'),
    };
  }
  if (!['ready', 'starting', 'available'].includes(ear.state)) return null;
  return {
    command: 'ear-remove', icon: 'i-pods', name: 'Remove ' + EAR.name,
    where: (ear.slow ? 'Too slow on this computer, not used: ' : '') + 'Frees ' + earSize() + ' on this computer',
  };
}

const earHints = [
  () => ear.state === 'downloading' && 'Downloading ' + EAR.name + percent(ear.progress) + '…',
];

function earButton() {
  if (ear.state !== 'downloadable') return;
  call('accountForm', sheet('ear', (ear.cached ? 'Start ' : 'Download ') + EAR.name, [
    EAR.name + ', a small open speech model, writes down what you say far better than Tolvane\'s own ear, which ' +
      'knows its commands but gets many words wrong in anything else: a question, a message to write.',
    ear.cached ? 'Tolvane has it already.'
      : 'It\'s about ' + earSize() + ', downloaded once from Hugging Face and kept by Tolvane. Talking works as ' +
        'it does now meanwhile.',
    'It runs on this computer: what you say doesn\'t leave it. Commands are still heard at once; anything else ' +
      'shows as it\'s heard, and then ' + EAR.name + '\'s words take its place and are sent.',
  ], ear.cached ? 'Start it' : 'Download it'));
}

function earRemoveButton() {
  call('accountForm', sheet('ear-remove', 'Remove ' + EAR.name, [
    'This frees about ' + earSize() + ' on this computer, and Tolvane hears with its own ear again. You can ' +
      'download ' + EAR.name + ' again any time: type / and choose Download ' + EAR.name + '.',
  ], 'Remove it'));
}

// Downloads it, or puts the kept copy in memory; a start under way is shared. `asked`: the user chose it.
function earStart(asked) {
  if (ear.asr) return Promise.resolve(ear.asr);
  if (ear.loading) return ear.loading;
  const fromCopy = ear.cached;
  Object.assign(ear, { state: fromCopy ? 'starting' : 'downloading', progress: 0 });
  status();
  ear.loading = (fromCopy ? earKept() : Promise.resolve(true))
    .then((kept) => {
      if (!kept) throw new Error('Tolvane no longer has its copy of ' + EAR.name);
      return loadKit();
    })
    .then((lib) => {
      if (!fromCopy && navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(noop);
      return lib.pipeline('automatic-speech-recognition', EAR.model, {
        device: 'wasm', dtype: EAR.dtype,
        progress_callback: fromCopy ? noop : downloadProgress(EAR.bytes, (pc) => { ear.progress = pc; status(); }),
      });
    })
    // The runtime's first run is several times slower than the next: a second of silence takes it, not the user.
    .then((asr) => Promise.resolve(asr(new Float32Array(RATE), { max_new_tokens: 1 })).then(() => asr))
    .then((asr) => earStarted(asr, !fromCopy), (e) => earFailed(e, asked));
  return ear.loading;
}

function earStarted(asr, downloaded) {
  Object.assign(ear, { asr: asr, loading: null, cached: true, state: 'available' });
  store(KEYS.betterEar, true);
  status();
  if (downloaded) did('Turned on ' + EAR.name + ', on this computer');
  return asr;
}

function earFailed(e, asked) {
  ear.loading = null;
  return earKept().then((kept) => {
    Object.assign(ear, { cached: kept, state: 'downloadable' });
    status();
    const offline = unreached(e);
    const why = offline ? 'the network couldn\'t be reached'
      : clip(errText(e).replace(/\.$/, ''), 160) || 'it couldn\'t';
    if (asked) {
      call('accountForm', sheet('ear-no', EAR.name + ' didn\'t start', offline
        ? [unreachedWords(EAR.name), 'Talking works as it did, with Tolvane\'s own ear.']
        : ['Tolvane said: ' + why + '.', 'It needs about ' + earSize() + ' of room and some memory. ' +
          'Talking works as it did, with Tolvane\'s own ear.'],
      'OK'));
    } else {
      call('notice', EAR.name + ' didn\'t start (' + why + '): Tolvane hears with its own ear.', 'warn');
    }
    throw e;
  });
}

function earRemove() {
  const asr = ear.asr;
  ear.asr = null;
  if (asr && typeof asr.dispose === 'function') new Promise((resolve) => resolve(asr.dispose())).catch(noop);
  store(KEYS.betterEar, null);
  const cleared = window.caches ? caches.open(EAR_CACHE).then((cache) => cache.keys().then((keys) => Promise.all(keys
    .filter((r) => r.url.includes('/' + EAR.model + '/'))
    .map((r) => cache.delete(r).catch(noop))))).catch(noop) : Promise.resolve();
  Object.assign(ear, { cached: false, state: 'downloadable', slow: '', slowRuns: 0 });
  status();
  return cleared.then(() => did('Removed ' + EAR.name + ' from this computer'));
}

// 16-bit little-endian samples in base64 → samples from -1 to 1.
function samplesOf(base64) {
  const bytes = atob(base64);
  const out = new Float32Array(bytes.length >> 1);
  for (let i = 0; i < out.length; i++) {
    const v = bytes.charCodeAt(2 * i) | (bytes.charCodeAt(2 * i + 1) << 8);
    out[i] = (v >= 0x8000 ? v - 0x10000 : v) / 0x8000;
  }
  return out;
}

// The quiet at either end of a thing said, cut to a fifth of a second: the recogniser keeps half a second before the
// speech and ends it only after a silence. Moonshine's work grows with the sound it is given, and on long quiet it
// may write words nobody said. Quiet is a stretch of 20 ms no louder than thrice the room's hum (the quietest tenth
// of the stretches) and than a thirtieth of the loudest one: soft endings ("-s", "-f") stay in.
const FRAME = RATE / 50;
const KEEP_QUIET = RATE / 5;

function trimmed(audio) {
  const frames = Math.floor(audio.length / FRAME);
  const loudness = new Float32Array(frames);
  for (let f = 0; f < frames; f++) {
    let sum = 0;
    for (let i = f * FRAME; i < (f + 1) * FRAME; i++) sum += audio[i] * audio[i];
    loudness[f] = Math.sqrt(sum / FRAME);
  }
  const sorted = loudness.slice().sort();
  const floor = Math.max(sorted[frames - 1] / 30, sorted[Math.floor(frames / 10)] * 3);
  const first = loudness.findIndex((l) => l > floor);
  if (first < 0) return audio;
  const last = loudness.findLastIndex((l) => l > floor);
  return audio.subarray(Math.max(0, first * FRAME - KEEP_QUIET),
    Math.min(audio.length, (last + 1) * FRAME + KEEP_QUIET));
}

// What Moonshine heard in a thing said, or the quick words when it has nothing better: not there, failed, silent,
// or slower than the wait allows. Slower than the speech itself, time after time, it is said to be too slow and
// left out for the visit.
function betterWords(quick, sound) {
  if (!earListens() || typeof sound !== 'string' || !sound) return Promise.resolve(quick);
  let audio;
  try { audio = trimmed(samplesOf(sound)); } catch (e) { return Promise.resolve(quick); }
  const seconds = audio.length / RATE;
  const began = performance.now();
  // One run at a time: the runtime runs one at a time, and a late one may still be running.
  const heard = ear.queue.then(() => earStart(false)).then((asr) => asr(audio, {
    max_new_tokens: Math.ceil(seconds * TOKENS_PER_SECOND) + TOKENS_MORE,
  })).then((out) => {
    paced(seconds, (performance.now() - began) / 1000);
    return str(out && out.text).replace(/\s+/g, ' ').trim() || quick;
  });
  ear.queue = heard.catch(noop);
  let timer = 0;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve(quick), WAIT_MS + seconds * 1000); });
  return Promise.race([heard, late]).catch(() => quick).finally(() => clearTimeout(timer));
}

// Each run's pace against the speech's length; the first start (putting it in memory) counts too, as the user waits.
function paced(seconds, took) {
  if (took <= seconds * SLOW_FACTOR) return void (ear.slowRuns = 0);
  ear.slowRuns += 1;
  if (ear.slowRuns < SLOW_TIMES || ear.slow) return;
  ear.slow = took.toFixed(1) + ' s for ' + seconds.toFixed(1) + ' s of speech';
  call('notice', EAR.name + ' is too slow on this computer (' + ear.slow + '): Tolvane hears with its own ear ' +
    'again.', 'warn');
}
