// Typing in a hurry: short forms, words run together, and the slips of a letter or two in the words that pick an
// intent.
import { str } from '../../shared/text.js';

export { tidy, mended, slips, pick, tooLong, unmarked, aOrAn, REQUEST_MAX };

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
  'celsius', 'fahrenheit', 'farewell', 'playlist'];
const KEYS_SET = new Set(KEY_WORDS);
const NOT_SLIPS = new Set(['times', 'tiger', 'tamer', 'tiler', 'timed', 'smell', 'spill', 'shell', 'swell', 'spelt',
  'abort', 'moaning', 'thinks', 'hells', 'loader', 'convent', 'theirs', 'there', 'whore', 'snog', 'icon', 'deifne',
  'were',
  // Real words a letter from a short key word, which only a request's first word is read for.
  'plan', 'plat', 'ploy', 'pray', 'oven', 'omen', 'tall', 'teal', 'tile', 'tide', 'tame', 'tome', 'tine', 'tire',
  'dale', 'dare', 'dote', 'data', 'daze', 'dame', 'dime', 'dire', 'dike', 'flap', 'flop', 'corn', 'coil', 'mews',
  'whet', 'whit', 'wham', 'jake']);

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

// Slips in one word ("tempreture" is two): letters changed, added or left out, or two side by side swapped,
// counted up to `most` (the optimal string alignment distance, given up on past it).
function slips(typed, word, most) {
  if (Math.abs(typed.length - word.length) > most) return most + 1;
  let before = null;
  let last = Array.from({ length: word.length + 1 }, (_, j) => j);
  for (let i = 1; i <= typed.length; i += 1) {
    const row = [i];
    for (let j = 1; j <= word.length; j += 1) {
      const same = typed[i - 1] === word[j - 1] ? 0 : 1;
      row[j] = Math.min(last[j] + 1, row[j - 1] + 1, last[j - 1] + same);
      if (before && i > 1 && j > 1 && typed[i - 1] === word[j - 2] && typed[i - 2] === word[j - 1]) {
        row[j] = Math.min(row[j], before[j - 2] + 1);
      }
    }
    if (Math.min(...row) > most) return most + 1;
    [before, last] = [last, row];
  }
  return last[word.length];
}

// Long key words are told apart by their length: two slips count for them, the first letter kept. Shorter
// ones have real words two slips away ("speaking" and "spelling").
const TWO_SLIPS_FROM = 9;

// Short words slip into other words too easily: for them only a swap counts, and every other slip must
// keep the first letter; the first word of a request is its verb, so there a slip of "play" or "open" counts
// too. A word's own forms ("plays", "timers") are no slip.
function keyWordFor(w, first) {
  const typed = w.toLowerCase();
  if (typed.length < 4 || KEYS_SET.has(typed) || NOT_SLIPS.has(typed)) return w;
  const key = KEY_WORDS.find((k) => {
    if (typed.startsWith(k) || k.startsWith(typed)) return false;
    const kind = slip(typed, k);
    if (kind === 'swap' || (kind === 'edit' && (k.length >= 5 || first) && typed[0] === k[0])) return true;
    return k.length >= TWO_SLIPS_FROM && typed[0] === k[0] && slips(typed, k, 2) <= 2;
  });
  return key || w;
}

// Words run together ("settimer", "weatherin", "whatstheweather"): split where every piece is a key word or a
// little word, and one of them a key word of five letters or more ("update" is no "up date"). Real words that
// split so ("somewhere") stay whole.
const LITTLE_WORDS = ['the', 'a', 'an', 'in', 'for', 'me', 'is', 'it', 'my', 'of', 'to', 'on', 'at', 'set', 'up',
  'down', 'off', 'some', 'whats', 'hows', 'whens', 'will', 'be', 'now', 'like', 'start', 'turn'];
const PIECES = new Set([...KEY_WORDS, ...LITTLE_WORDS]);
const WHOLE_WORDS = new Set(['somewhere', 'wherein', 'whereto', 'whereat', 'whereof', 'whereon']);

function apart(typed) {
  if (typed.length < 5 || PIECES.has(typed) || WHOLE_WORDS.has(typed)) return null;
  // The fewest pieces that make up the word, found from its end backwards.
  const best = Array(typed.length + 1).fill(null);
  best[typed.length] = [];
  for (let at = typed.length - 1; at >= 0; at -= 1) {
    for (let end = at + 1; end <= typed.length; end += 1) {
      const piece = typed.slice(at, end);
      if (!PIECES.has(piece) || !best[end]) continue;
      const pieces = [piece, ...best[end]];
      if (!best[at] || pieces.length < best[at].length) best[at] = pieces;
    }
  }
  const pieces = best[0];
  return pieces && pieces.length > 1 && pieces.some((p) => p.length >= 5 && KEYS_SET.has(p)) ? pieces.join(' ') : null;
}

// The words of a text with their slips mended and run-together words parted. The text as typed is read before
// it is mended, so a name a letter from a key word keeps its spelling ("play wether report").
function mended(text) {
  let first = true;
  const parted = tidy(text).replace(/\p{L}+/gu, (w) => {
    const pieces = apart(w.toLowerCase());
    return pieces ? tidy(pieces) : w;
  });
  return parted.replace(/\p{L}+/gu, (w) => {
    const key = keyWordFor(w, first);
    first = false;
    return key;
  });
}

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
