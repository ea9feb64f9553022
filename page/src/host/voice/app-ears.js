// The app's recogniser, in the browser's shape: the native half listens, and the page hears its events.
import { BARE } from '../addresses.js';
import { CITIES } from '../lookups/place-names.js';
import { APP, quietly } from '../where.js';
import { errText, own, str } from '../../shared/text.js';

export { NOT_HEARING, AppRecognizer, appHeard, inGrammar };

const NOT_HEARING = 'not-hearing';  // the app recogniser's own error: its message is the sentence to show

// The app's recogniser, in the browser's shape: the native half listens, and each page event
// names the listening (its "ear") it belongs to, so a replaced one's words are dropped.
const appEars = { next: 1, live: {} };

// `sound`: each thing said comes with its sound too (for the better ear).
function AppRecognizer() {
  Object.assign(this, { lang: 'en-US', continuous: false, interimResults: true, sound: false, ear: 0, said: [] });
}

AppRecognizer.prototype.start = function () {
  const rec = this;
  rec.ear = appEars.next++;
  appEars.live[rec.ear] = rec;
  const args = { ear: rec.ear, continuous: !!rec.continuous, grammar: spokenGrammar(), sound: !!rec.sound };
  APP.app('start_listening', args).then(() => {
    if (appEars.live[rec.ear] !== rec) return;
    heardEvent(rec, 'onstart', {});
    heardEvent(rec, 'onaudiostart', {});
  }, (e) => {
    appHeard({ ear: rec.ear, error: errText(e) });
    appHeard({ ear: rec.ear, ended: true });
  });
};

// What was being said is finished and reported; the end follows from the native half.
AppRecognizer.prototype.stop = function () {
  if (appEars.live[this.ear] === this) quietly('stop_listening', { ear: this.ear });
};

// Ends now, with nothing more reported.
AppRecognizer.prototype.abort = function () {
  if (appEars.live[this.ear] !== this) return;
  quietly('stop_listening', { ear: this.ear });
  delete appEars.live[this.ear];
  setTimeout(() => heardEvent(this, 'onend', {}), 0);
};

function heardEvent(rec, name, e) {
  if (typeof rec[name] === 'function') rec[name](e);
}

// Results as the browser gives them: those said before, then the words so far.
function spokenResult(text, final) {
  const result = [{ transcript: text, confidence: 1 }];
  result.isFinal = final;
  return result;
}

function appHeard(m) {
  const rec = appEars.live[m.ear];
  if (!rec) return;
  if (typeof m.heard === 'string') {
    const text = spokenDigits(m.heard);
    const results = rec.said.map((t) => spokenResult(t, true));
    if (m.final === true) rec.said.push(text);
    results.push(spokenResult(text, m.final === true));
    // Final words come with whether they are a command, and with their sound when it was asked for.
    const said = m.final !== true ? {}
      : { command: inGrammar(m.heard), sound: typeof m.sound === 'string' ? m.sound : '' };
    heardEvent(rec, 'onresult', Object.assign({ resultIndex: results.length - 1, results: results }, said));
  }
  if (typeof m.error === 'string') heardEvent(rec, 'onerror', { error: NOT_HEARING, message: m.error });
  if (m.ended === true) {
    delete appEars.live[m.ear];
    heardEvent(rec, 'onend', {});
  }
}

// Numbers are heard as words; the answers read digits in amounts of time ("a timer for 25 minutes").
const ONES = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven', 'twelve',
  'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen', 'nineteen'];
const TENS = ['twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety'];
// A number from twenty to ninety-nine, its tens and its unit caught apart ("twenty-five", "forty two"),
const TENS_AND_UNIT = '(' + TENS.join('|') + ')(?:[ -](' + ONES.slice(1, 10).join('|') + '))?';
// or one below twenty, caught whole,
const UNDER_TWENTY = '(' + ONES.join('|') + ')';
// when an amount of time follows it.
const BEFORE_TIME = '(?=\\s+(?:minutes?|hours?|seconds?)\\b)';
const NUMBER_WORDS = new RegExp('\\b(?:' + TENS_AND_UNIT + '|' + UNDER_TWENTY + ')' + BEFORE_TIME, 'gi');

function spokenDigits(text) {
  return str(text).replace(NUMBER_WORDS, (all, tens, unit, one) => {
    if (one) return String(ONES.indexOf(one.toLowerCase()));
    return String(20 + 10 * TENS.indexOf(tens.toLowerCase()) + (unit ? ONES.indexOf(unit.toLowerCase()) : 0));
  });
}

// What the app's recogniser listens for first: things the written answers understand, their
// places, sites and numbers from the page's own tables. Anything else falls to its general model.
const SPOKEN = [
  'play some music', 'play some piano', 'play some jazz', 'stop the music', 'pause the music', 'close it', 'close that',
  'turn it up', 'turn it down', 'turn the volume up', 'turn the volume down', 'mute', 'unmute',
  'what\'s the weather', 'what\'s the weather like today', 'what\'s the weather tomorrow',
  'what\'s the weather in <place>', 'what\'s the weather in <place> tomorrow', 'will it rain tomorrow',
  'will it rain in <place>',
  'show me a map of <place>', 'where is <place>', 'directions to <place>', 'directions from <place> to <place>',
  'set a timer for <number> minutes', 'set a timer for one minute', 'set a timer', 'a timer for <number> minutes',
  'what\'s the news', 'show me the news', 'open <site>', 'go to <site>',
  'make the text bigger', 'make the text smaller', 'show my messages', 'read my messages', 'show my emails',
  'open my packing list', 'hello', 'help', 'what can you do', 'how are you', 'who are you',
];
const SPOKEN_PLACES = ['rome', 'berlin', 'madrid', 'lisbon', 'dublin', 'amsterdam', 'vienna', 'oslo', 'stockholm',
  'mumbai', 'beijing', 'hong kong', 'seoul', 'bangkok', 'dubai', 'cairo', 'nairobi', 'toronto', 'chicago',
  'los angeles', 'san francisco', 'mexico city', 'melbourne'];

function spokenGrammar() {
  const numbers = ONES.slice(2).concat(TENS, TENS.flatMap((t) => ONES.slice(1, 10).map((o) => t + ' ' + o)));
  return {
    phrases: SPOKEN,
    slots: { place: Object.keys(CITIES).concat(SPOKEN_PLACES), site: Object.keys(BARE), number: numbers },
  };
}

// Words as the recogniser gives them: lower case, apostrophes only inside words, one space between.
const spoken = (text) => str(text).toLowerCase().replace(/[^\p{L}\p{N}']+/gu, ' ').replace(/(^| )'+|'+( |$)/g, '$1$2')
  .replace(/\s+/g, ' ').trim();

// Whether words are one of the grammar's phrases, its slots filled with their choices: a command heard as such.
let grammarRule = null;
function inGrammar(words) {
  if (!grammarRule) {
    const { phrases, slots } = spokenGrammar();
    const escape = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const part = (p) => {
      const slot = /^<(\w+)>$/.exec(p);
      if (slot && own(slots, slot[1])) return '(?:' + slots[slot[1]].map((c) => escape(spoken(c))).join('|') + ')';
      return escape(spoken(p));
    };
    const phrase = (p) => p.split(/(<\w+>)/).filter((x) => x.trim()).map(part).join(' ');
    grammarRule = new RegExp('^(?:' + phrases.map(phrase).join('|') + ')$');
  }
  return grammarRule.test(spoken(words));
}
