// Numbers said in words.
import { own, str } from '../../shared/text.js';

export { digitsFor };

// Numbers said in words, as digits: "twenty five" is 25, "two hundred and five" 205. Only where a
// number is expected (sums, lengths of time, dice, dates): elsewhere "one" is not always a number.
const NUMBER_VALUES = { zero: 0, one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9,
  ten: 10, eleven: 11, twelve: 12, thirteen: 13, fourteen: 14, fifteen: 15, sixteen: 16, seventeen: 17, eighteen: 18,
  nineteen: 19, twenty: 20, thirty: 30, forty: 40, fifty: 50, sixty: 60, seventy: 70, eighty: 80, ninety: 90 };
const NUMBER_SCALES = { hundred: 100, thousand: 1000, million: 1e6 };
const NUMBER_WORD = '(?:' + Object.keys(NUMBER_VALUES).concat(Object.keys(NUMBER_SCALES)).join('|') + ')';
// Between two number words: a space or a hyphen, or "and" after a hundred or a thousand.
const NUMBER_GAP = String.raw`(?:[\s-]+|(?<=hundred|thousand)\s+and\s+)`;
const NUMBER_RUN = new RegExp(String.raw`\b${NUMBER_WORD}(?:${NUMBER_GAP}${NUMBER_WORD})*\b`, 'gi');

function wordValue(run) {
  let total = 0;
  let part = 0;
  for (const w of run.toLowerCase().split(/[\s-]+/)) {
    if (own(NUMBER_VALUES, w)) part += NUMBER_VALUES[w];
    else if (w === 'hundred') part = (part || 1) * 100;
    else if (own(NUMBER_SCALES, w)) { total += (part || 1) * NUMBER_SCALES[w]; part = 0; }
  }
  return total + part;
}

const digitsFor = (text) => str(text).replace(NUMBER_RUN, (run) => String(wordValue(run)));
