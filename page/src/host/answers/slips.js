// Typing in a hurry: short forms, and the slips of a letter in the words that pick an intent.
import { str } from '../../shared/text.js';

export { tidy, mended, pick, tooLong, unmarked, aOrAn, REQUEST_MAX };

// How people type in a hurry: curly apostrophes, apostrophes left out, and a few short forms.
const SHORT_FORMS = Object.freeze({
  whats: 'what\'s', wheres: 'where\'s', hows: 'how\'s', whos: 'who\'s', whens: 'when\'s', im: 'i\'m', ive: 'i\'ve',
  dont: 'don\'t', cant: 'can\'t', doesnt: 'doesn\'t', isnt: 'isn\'t', youre: 'you\'re', thats: 'that\'s',
  todays: 'today\'s', lets: 'let\'s', tel: 'tell', wat: 'what', wht: 'what', abt: 'about', plz: 'please', pls: 'please',
  u: 'you', ur: 'your', tmrw: 'tomorrow', tmr: 'tomorrow',
});
const SHORT_FORM = new RegExp('\\b(?:' + Object.keys(SHORT_FORMS).join('|') + ')\\b', 'gi');
const tidy = (text) => str(text).replace(/[’‘]/g, '\'').replace(SHORT_FORM, (w) => SHORT_FORMS[w.toLowerCase()]);

// The words that pick an intent, and real words a letter away from them that are not slips for them.
const KEY_WORDS = ['weather', 'forecast', 'temperature', 'umbrella', 'timer', 'minutes', 'seconds', 'alarm',
  'reminder', 'music', 'piano', 'directions', 'volume', 'louder', 'define', 'definition', 'meaning', 'spell',
  'spelling', 'tomorrow', 'today', 'hello', 'thanks', 'thank', 'please', 'about', 'convert', 'calculate', 'search',
  'joke', 'play', 'open', 'tell', 'time', 'date', 'flip', 'coin', 'roll', 'dice', 'news', 'what', 'where',
  'celsius', 'fahrenheit', 'farewell'];
const KEYS_SET = new Set(KEY_WORDS);
const NOT_SLIPS = new Set(['times', 'tiger', 'tamer', 'tiler', 'timed', 'smell', 'spill', 'shell', 'swell', 'spelt',
  'abort', 'moaning', 'thinks', 'hells', 'loader', 'convent', 'theirs', 'there', 'whore', 'snog', 'icon', 'deifne',
  'were']);

// One letter changed, added, left out, or two side by side swapped: "swap", "edit", or nothing.
function slip(typed, word) {
  if (Math.abs(typed.length - word.length) > 1) return '';
  let i = 0;
  while (i < typed.length && typed[i] === word[i]) i += 1;
  if (typed.length === word.length) {
    if (typed.slice(i + 1) === word.slice(i + 1)) return 'edit';
    const swapped = typed[i] === word[i + 1] && typed[i + 1] === word[i] && typed.slice(i + 2) === word.slice(i + 2);
    return swapped ? 'swap' : '';
  }
  const [long, short] = typed.length > word.length ? [typed, word] : [word, typed];
  return long.slice(i + 1) === short.slice(i) ? 'edit' : '';
}

// Short words slip into other words too easily: for them only a swap counts, and every other slip must
// keep the first letter. A word's own forms ("plays", "timers") are no slip.
function keyWordFor(w) {
  const typed = w.toLowerCase();
  if (typed.length < 4 || KEYS_SET.has(typed) || NOT_SLIPS.has(typed)) return w;
  const key = KEY_WORDS.find((k) => {
    if (typed.startsWith(k) || k.startsWith(typed)) return false;
    const kind = slip(typed, k);
    return kind === 'swap' || (kind === 'edit' && k.length >= 5 && typed[0] === k[0]);
  });
  return key || w;
}

const mended = (text) => tidy(text).replace(/\p{L}+/gu, keyWordFor);

const pick = (list) => list[Math.floor(Math.random() * list.length)];
// The rows that read a request closely give up on texts far longer than any request, so a pasted page
// costs nothing.
const REQUEST_MAX = 300;
const tooLong = (text) => str(text).length > REQUEST_MAX;
// A text without the marks that close it ("where to?!"), so that a pattern reading up to the end needs no
// `[?.!]*$` of its own after a lazy group: that pair backtracks over every split of a run of marks. The
// lookbehind starts a match only where a run of marks starts.
const CLOSING_MARKS = /(?<![?.!])[?.!]+\s*$/;
const unmarked = (text) => str(text).replace(CLOSING_MARKS, '');
const aOrAn = (n) => (/^(8|11|18)(\d{3})*$/.test(String(n)) || /^8/.test(String(n)) ? 'an' : 'a');
