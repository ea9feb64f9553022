// Talking and reading aloud: every answer ends in `say`, which speaks only while the user talks.
import { did } from '../actions.js';
import { status } from '../hints.js';
import { HOSTS } from '../hosts.js';
import { call, sheet } from '../to-screen.js';
import { AppRecognizer, NOT_HEARING } from './app-ears.js';
import { betterWords, earListens, earStart } from './better-ear.js';
import { TALK } from './talk-words.js';
import { APP } from '../where.js';
import { clip, errText, noop, own, str } from '../../shared/text.js';

export { ears, talkButton, startTalking, sendHeardTo, say, readAloud };

const AGENT = navigator.userAgent || '';
const IOS = /iP(hone|ad|od)/.test(AGENT) || (/Macintosh/.test(AGENT) && navigator.maxTouchPoints > 1);
const SAFARI = IOS ? !/CriOS|FxiOS|EdgiOS|OPiOS|GSA\//.test(AGENT)
  : /Safari\//.test(AGENT) && !/Chrome|Chromium|Edg|OPR|Android/.test(AGENT);
// Phone browsers listen badly for long: one thing at a time, taken as said once it stops changing.
// The app (whose agent reads as Safari's) hears through its own recogniser, on a computer: continuously.
const ONE_AT_A_TIME = !APP && (IOS || SAFARI || /Android/.test(AGENT));

const QUIET_MS = 1400;  // heard text unchanged this long counts as said (one at a time)
const DEAD_MS = 20000;  // listening with no sign of life this long is started anew
const WATCH_MS = 5000;
const AGAIN_MS = 250;  // from one recogniser's end to the next one's start
const WAIT_MS = 60000;  // the longest wait for an answer to be read out before listening again
const GUARD_MS = 5000;  // some browsers never report the end of a long text: plus 100 ms a character
const GUARD_CHAR_MS = 100;
const PIECE_MAX = 220;

const ears = { on: false, starting: false, rec: null, speaking: false, device: '', told: false, lock: null, said: null,
  waiting: 0 };
// In the app the native half listens (the web view has no recognizer on Linux), through AppRecognizer below.
const Recognizer = () => (APP ? AppRecognizer : window.SpeechRecognition || window.webkitSpeechRecognition || null);
const canHear = () => !!(APP || (Recognizer() && navigator.mediaDevices && navigator.mediaDevices.getUserMedia));
const speech = () => window.speechSynthesis || null;
const SITE = HOSTS.website;

const TALK_SHEET = sheet('talk', TALK.title, [
  TALK.first,
  'Then talk: what you say goes in the message box\'s place, and the answers are read out. ' +
    'To stop, type / and choose Stop talking.',
  APP ? 'Tolvane turns what you say into text itself, on this computer: what you say doesn\'t leave it.'
    : 'Your browser turns what you say into text (Chrome does it on Google\'s servers). It asks to use the microphone.',
], 'Start talking');

function talkNo(heading, words) {
  call('accountForm', sheet('talk-no', heading, [].concat(words), 'OK'));
}

function refusedWords() {
  if (IOS && !SAFARI) {
    return 'This browser didn\'t let the page listen. On an iPhone or iPad, Safari can: open ' + SITE + ' in Safari.';
  }
  if (SAFARI) {
    return 'Safari stopped this page from listening. Allow the microphone for ' + SITE +
      ', and switch on Siri or Dictation in Settings: Safari needs one of them to turn speech into text.';
  }
  return 'The browser stopped this page from listening. Allow the microphone for ' + SITE + ' in its site settings.';
}

function talkButton() {
  if (ears.on) return stopTalking();
  if (!canHear()) {
    return talkNo('Talking', IOS ? 'On an iPhone or iPad, Safari turns speech into text: open ' + SITE + ' in Safari.'
      : 'This browser can\'t turn speech into text. Chrome, Edge and Safari can.');
  }
  if (ears.told) return startTalking();
  call('accountForm', TALK_SHEET);
}

// A phone lets a page speak later only once it has spoken in answer to a tap: a silent space now. The app is no
// phone and never primes: WebKitGTK 2.50.6 with GStreamer 1.22 kills its web process on an utterance of volume 0
// (a segfault in webkitflitesrc, in libgstaudio) whenever a sound server runs.
function primeSpeech() {
  if (APP || !speech() || typeof SpeechSynthesisUtterance !== 'function') return;
  const u = new SpeechSynthesisUtterance(' ');
  u.volume = 0;
  try { speech().speak(u); } catch (e) { /* reading aloud is not needed to listen */ }
}

function startTalking() {
  if (ears.on || ears.starting) return;
  ears.told = true;
  ears.starting = true;
  primeSpeech();
  keepAwake();
  microphoneName().then(microphoneGiven, microphoneRefused);
}

// The recogniser opens the microphone itself: this is only to ask, and to learn its name.
function microphoneName() {
  if (APP) return APP.app('microphone').then((m) => str(m && m.device));
  return new Promise((resolve) => resolve(navigator.mediaDevices.getUserMedia({ audio: true }))).then((stream) => {
    const tracks = stream && stream.getAudioTracks ? stream.getAudioTracks() : [];
    (stream && stream.getTracks ? stream.getTracks() : []).forEach((t) => t.stop());
    return str(tracks[0] && tracks[0].label);
  });
}

function microphoneGiven(label) {
  ears.starting = false;
  ears.device = /airpods/i.test(label) ? label : '';
  ears.on = true;
  keepAwake();
  status();
  did(ears.device ? 'Connected your AirPods'
    : 'Started listening (' + (label ? clip(label, 40) : 'the microphone') + ')');
  // The better ear is put in memory while the first thing is said (its failure is told where it happens).
  if (earListens()) earStart(false).catch(noop);
  hear();
}

function microphoneRefused(e) {
  ears.starting = false;
  releaseLock();
  // The app's own sentence: no microphone, or no speech model.
  if (APP) return talkNo('Talking', errText(e));
  talkNo('The microphone is off', [
    'Your browser didn\'t let this page use the microphone (' + (str(e && e.name) || 'refused') + ').',
    'Allow it for ' + SITE + ' in the browser\'s site settings, then type / and choose Connect AirPods again.',
  ]);
}

// Listening: one recogniser at a time; only the current one's events count.
function hear() {
  if (!ears.on || ears.speaking || ears.rec || ears.waiting || document.hidden || !Recognizer()) return;
  const Rec = Recognizer();
  const rec = new Rec();
  rec.lang = navigator.language || 'en-US';
  rec.continuous = !ONE_AT_A_TIME;
  rec.interimResults = true;
  if (APP) rec.sound = earListens();
  const heard = { rec: rec, life: Date.now(), text: '', sent: false, quiet: 0, watch: 0, finishing: false };
  const alive = () => { heard.life = Date.now(); };
  const current = () => ears.rec === rec;
  rec.onstart = alive;
  rec.onaudiostart = alive;
  rec.onspeechstart = alive;
  rec.onresult = (e) => {
    if (current()) {
      alive();
      (ONE_AT_A_TIME ? heardOnce : heardOn)(heard, e);
    } else if (heard.finishing) {
      heardLast(heard, e);
    }
  };
  rec.onerror = (e) => { if (current()) recognitionError(e); };
  rec.onend = () => recognizerEnded(heard);
  ears.rec = rec;
  ears.heard = heard;
  heard.watch = setInterval(() => watch(heard), WATCH_MS);
  try {
    rec.start();
  } catch (e) {
    forgetRecognizer(heard);
    setTimeout(hear, AGAIN_MS);
  }
}

const transcript = (result) => str(result && result[0] && result[0].transcript);

// Continuous listening: final words are sent, the rest shown while they are said.
function heardOn(heard, e) {
  let final = '';
  let partial = '';
  for (let i = e.resultIndex || 0; i < e.results.length; i++) {
    if (e.results[i].isFinal) final += transcript(e.results[i]);
    else partial += transcript(e.results[i]);
  }
  if (final.trim()) {
    call('partial', '');
    said(final.trim(), e);
  } else {
    call('partial', partial.trim());
  }
}

// One at a time: the whole text so far, taken as said when final or once it stops changing.
function heardOnce(heard, e) {
  if (heard.sent) return;
  let text = '';
  let final = true;
  for (let i = 0; i < e.results.length; i++) {
    text += transcript(e.results[i]);
    final = final && !!e.results[i].isFinal;
  }
  heard.text = text;
  if (final && text.trim()) return takeSaid(heard);
  call('partial', once(text));
  clearTimeout(heard.quiet);
  heard.quiet = setTimeout(() => takeSaid(heard), QUIET_MS);
}

// A recogniser stopped for a reading: only what it finishes hearing counts, sent as said.
function heardLast(heard, e) {
  let final = '';
  for (let i = ONE_AT_A_TIME ? 0 : e.resultIndex || 0; i < e.results.length; i++) {
    if (e.results[i].isFinal) final += transcript(e.results[i]);
  }
  if (!once(final) || heard.sent) return;
  if (ONE_AT_A_TIME) heard.sent = true;
  said(once(final), e);
}

function takeSaid(heard) {
  clearTimeout(heard.quiet);
  heard.quiet = 0;
  const text = once(heard.text);
  if (!text || heard.sent) return;
  heard.sent = true;
  call('partial', '');
  clearTimeout(ears.waiting);
  ears.waiting = setTimeout(() => { ears.waiting = 0; hear(); }, WAIT_MS);
  sendSaid(text);
  try { heard.rec.stop(); } catch (e) { /* already stopped */ }
}

// What was said goes where typed text goes: the host hands in its sender at start-up.
let sendSaid = noop;

// Things said go in the order said. A command goes as heard, at once; anything else that came with its sound waits
// for the better ear's words, the quick ones showing in the live bubble meanwhile.
let saying = Promise.resolve();
function said(text, e) {
  const better = !!(e && e.sound && !e.command);
  if (better) call('partial', text);
  const words = better ? betterWords(text, e.sound) : Promise.resolve(text);
  saying = saying.then(() => words).then((t) => {
    if (better) call('partial', '');
    sendSaid(t);
  }).catch(noop);
}
function sendHeardTo(send) {
  sendSaid = send;
}

function recognizerEnded(heard) {
  clearTimeout(heard.quiet);
  clearInterval(heard.watch);
  if (ears.rec !== heard.rec) return;
  if (ONE_AT_A_TIME && heard.text.trim() && !heard.sent && !ears.speaking) takeSaid(heard);
  forgetRecognizer(heard);
  call('partial', '');
  if (ears.on && !ears.speaking) setTimeout(hear, AGAIN_MS);
}

function forgetRecognizer(heard) {
  clearTimeout(heard.quiet);
  clearInterval(heard.watch);
  if (ears.rec === heard.rec) {
    ears.rec = null;
    ears.heard = null;
  }
}

// Stops the recogniser now; its end, when it comes, is a replaced one's and changes nothing.
function dropRecognizer() {
  const heard = ears.heard;
  if (!heard) return;
  forgetRecognizer(heard);
  try { heard.rec.abort(); } catch (e) { /* already ended */ }
}

// Stops the recogniser before the page reads something out: what was said up to now is still heard
// and sent (someone who spoke as the answer began loses nothing), and its end starts nothing new.
function finishRecognizer() {
  const heard = ears.heard;
  if (!heard) return;
  forgetRecognizer(heard);
  heard.finishing = true;
  call('partial', '');
  try { heard.rec.stop(); } catch (e) { /* already ended */ }
}

const STOPS_TALKING = {
  'not-allowed': refusedWords,
  'service-not-allowed': refusedWords,
  network: () => 'The browser couldn\'t reach its speech service (it needs the internet).',
  [NOT_HEARING]: (e) => str(e.message),
};

// Refusals end talking; any other error is left to the recogniser's end, which starts a new one.
function recognitionError(e) {
  const code = str(e && e.error);
  if (!own(STOPS_TALKING, code)) return;
  stopTalking();
  talkNo('Talking stopped', STOPS_TALKING[code](e));
}

// Safari's recognition can go quiet for good after sound has played: start it anew.
function watch(heard) {
  if (ears.rec !== heard.rec || ears.speaking) return;
  if (Date.now() - heard.life < DEAD_MS) return;
  dropRecognizer();
  call('partial', '');
  setTimeout(hear, AGAIN_MS);
}

// Safari can hear a thing said twice over as one text: "play jazz play jazz".
function once(text) {
  const t = str(text).replace(/\s+/g, ' ').trim();
  const n = t.length;
  const h = Math.floor(n / 2);
  if (!SAFARI || APP || h < 6) return t;
  const odd = n % 2 === 1;
  if (odd && t[h] !== ' ') return t;
  const first = t.slice(0, h);
  return first.toLowerCase() === t.slice(odd ? h + 1 : h).toLowerCase() ? first : t;
}

// Markdown's marks are not words to read out.
const plain = (text) => str(text).replace(/[*_`#>|~]/g, '').replace(/\s+/g, ' ').trim();

// A run of sentence text, its end marks with any closing quotes or brackets, then white space.
const SENTENCE = /[^.!?…]*(?:[.!?…]+["”’)\]]*|$)\s*/g;

// Where a long sentence is cut: after its last space within the limit, unless that is too early.
function cutAt(s) {
  const space = s.lastIndexOf(' ', PIECE_MAX);
  return space + 1 < 61 ? PIECE_MAX + 1 : space + 1;
}

// Voices stop partway through long texts: a sentence or so at a time, at most 220 characters.
function pieces(text) {
  const sentences = (text.match(SENTENCE) || []).filter(Boolean);
  const out = [];
  let gathered = '';
  for (let s of sentences.length ? sentences : [text]) {
    while (s.length > PIECE_MAX) {
      const cut = cutAt(s);
      out.push(gathered + s.slice(0, cut));
      gathered = '';
      s = s.slice(cut);
    }
    if (gathered && gathered.length + s.length > PIECE_MAX) {
      out.push(gathered);
      gathered = '';
    }
    gathered += s;
  }
  if (gathered) out.push(gathered);
  return out.map((p) => p.trim()).filter(Boolean);
}

// Queues the pieces; `ended` runs when the last one ends or fails.
function speakPieces(text, ended) {
  const list = pieces(text);
  const lang = navigator.language || 'en-US';
  list.forEach((p, i) => {
    const u = new SpeechSynthesisUtterance(p);
    u.lang = lang;
    if (i === list.length - 1) {
      u.onend = ended;
      u.onerror = ended;
    }
    speech().speak(u);
  });
  if (!list.length) ended();
}

// Whatever the page reads out, listening pauses for it, so the page never hears itself; it listens
// again once the last of it has been read. Returns the token of this reading.
function speakOut(text, ended) {
  const token = {};
  ears.said = token;
  ears.speaking = true;
  finishRecognizer();
  let guard = 0;
  const over = () => {
    if (ears.said !== token) return; // a later reading took over, or talking stopped
    clearTimeout(guard);
    quiet();
    if (ended) ended();
  };
  guard = setTimeout(over, GUARD_MS + GUARD_CHAR_MS * text.length);
  speakPieces(text, over);
  return token;
}

// Nothing is read out any more: listening goes on.
function quiet() {
  ears.said = null;
  ears.speaking = false;
  hear();
}

function say(words) {
  clearTimeout(ears.waiting);
  ears.waiting = 0;
  if (!ears.on) return;
  const text = plain(words);
  if (!text || !speech() || typeof SpeechSynthesisUtterance !== 'function') return void hear();
  speakOut(text);
}

// "Read aloud" under an answer; pressed again while that answer is read, it stops.
const reading = { text: '', token: null };

function readAloud(words) {
  const s = speech();
  if (!s || typeof SpeechSynthesisUtterance !== 'function') return;
  const text = plain(words);
  if (s.speaking || s.pending) {
    const same = reading.token && reading.text === text;
    reading.token = null;
    s.cancel();
    if (same) return void quiet();
  }
  if (!text) return;
  const token = speakOut(text, () => { if (reading.token === token) reading.token = null; });
  Object.assign(reading, { text: text, token: token });
}

// The screen stays awake while the user talks, where the browser can keep it so.
function keepAwake() {
  const wake = navigator.wakeLock;
  if (ears.lock || !wake || document.hidden) return;
  new Promise((resolve) => resolve(wake.request('screen'))).then((lock) => {
    if (ears.lock || (!ears.on && !ears.starting)) return void Promise.resolve(lock.release()).catch(noop);
    ears.lock = lock;
    lock.addEventListener('release', () => { if (ears.lock === lock) ears.lock = null; });
  }, noop);
}

function releaseLock() {
  const lock = ears.lock;
  ears.lock = null;
  if (lock) new Promise((resolve) => resolve(lock.release())).catch(noop);
}

function stopTalking() {
  ears.on = false;
  ears.starting = false;
  clearTimeout(ears.waiting);
  ears.waiting = 0;
  dropRecognizer();
  if (speech()) speech().cancel();
  ears.speaking = false;
  ears.said = null;
  releaseLock();
  call('partial', '');
  status();
}

// A hidden page does not listen; coming back, it asks for the wake lock and listens again.
document.addEventListener('visibilitychange', () => {
  if (!ears.on) return;
  if (document.hidden) return void dropRecognizer();
  keepAwake();
  hear();
});
