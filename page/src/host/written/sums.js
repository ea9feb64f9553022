// Written answers that work out sums.
import { digitsFor } from './numbers.js';
import { anyOf, or } from './patterns.js';
import { tooLong } from './slips.js';

export { sum };

// Sums. A percentage first; else arithmetic, worked out by a small parser that reads it as JavaScript
// would (precedence, signs, ** to the right, no leading zeros): typed text is never run as code.
// The look-behind starts a number only at its first digit, which keeps a long run of digits from
// being tried from every position (the match is the same).
const PERCENT = /(?<!\d)(\d+(?:\.\d+)?)\s*(?:%|percent)\s+of\s+(-?\d+(?:\.\d+)?)/i;
// A percentage that is only a part of a sum ("5 + 20% of 50"): worked out inside it.
const PERCENT_IN_SUM = /(?<![\d.])(\d+(?:\.\d+)?)\s*(?:%|percent)\s+of\s+(-?\d+(?:\.\d+)?)/gi;
const OUTSIDE_PERCENT = /[\d)]\s*(?:\*\*|[+\-*/])\s*[\d(-]/;
// A number, whole or with decimals, as a group.
const NUM = String.raw`(\d+(?:\.\d+)?)`;
// A percentage as people ask for one: of a sum of money, off a price, or a tip on a bill.
const PERCENT_SAID = new RegExp(String.raw`(?<!\d)${NUM}\s*(?:%|percent)\s+` +
  String.raw`(off(?:\s+of)?|(?:tip|discount|tax)\s+(?:on|for|of)|of|on)\s+(?:an?\s+)?${NUM}`, 'i');
const MONEY = /[$£€]\s*(?=\d)|(?<=\d)\s*(?:dollars?|bucks|euros?|usd)\b/gi;
// An area from its sides, and a sum split some ways.
const SQUARE_UNIT = String.raw`(?:square|sq\.?)\s*` +
  String.raw`(?:feet|foot|ft|met(?:er|re)s?|yards?|inches|miles|kilomet(?:er|re)s?)`;
const AREA = anyOf('i',
  String.raw`\b${SQUARE_UNIT}\b.*?${NUM}\s*(?:by|x|×|\*)\s*${NUM}`,
  String.raw`\barea\b.*?${NUM}\s*(?:by|x|×)\s*${NUM}`,
);
const SPLIT = anyOf('i',
  String.raw`${NUM}\D*?\b(?:split|divide|share)\b\D*?\b(\d+)\s+ways\b`,
  String.raw`\b(?:split|divide|share)\b\D*?${NUM}\D*?\b(\d+)\s+ways\b`,
);
// The marks that end a sum as asked ("= ?", "?!"); a typed "!" at the end is said, not a factorial. Tried only
// where a run of marks and spaces starts, so a long run inside the text is not read again from each of its marks.
const SUM_TAIL = /[?=!](?<![?=!]\s*[?=!])[?=!\s]*$/;
const FRACTIONS = { half: 2, halves: 2, third: 3, quarter: 4, fourth: 4, fifth: 5, sixth: 6, seventh: 7, eighth: 8,
  ninth: 9, tenth: 10 };
// How people say a sum, turned into its signs, in order: names of operations that wrap their numbers
// first ("the sum of 2 and 3"), then powers and roots, fractions, and the single words for signs.
const SUM_WORDS = [
  [/\bhow many times\b/gi, ' '],
  [/(\d+(?:\.\d+)?)\s+go(?:es)?\s+into\s+(\d+(?:\.\d+)?)/gi, '$2 / $1'],
  [/(?<![\d/])(\d+)\s*\/\s*(\d+)\s+of\s+(?=[\d(√])/gi, '($1/$2) * '],
  [/(\d)\s*factorial\b/gi, '$1!'],
  [/\b(?:the )?sum of\s+([\d.]+)\s+and\s+/gi, '$1 + '],
  [/\badd\s+(?:up\s+)?([\d.]+)\s+(?:and|to)\s+/gi, '$1 + '],
  [/\b(?:the )?product of\s+([\d.]+)\s+and\s+/gi, '$1 * '],
  [/\bmultiply\s+([\d.]+)\s+(?:by|and|with)\s+/gi, '$1 * '],
  [/\b(?:the )?difference between\s+([\d.]+)\s+and\s+/gi, '$1 - '],
  [/\bsubtract\s+([\d.]+)\s+from\s+([\d.]+)/gi, '$2 - $1'],
  [/\bdivide\s+([\d.]+)\s+by\s+/gi, '$1 / '],
  [/(\d)\s+to the\s+(\d+)(?:st|nd|rd|th)?\s+power\b/gi, '$1 ** $2'],
  [/\bto the power(?: of)?\b|\braised to(?: the power of)?\b|\^/gi, ' ** '],
  [/(\d)\s*squared\b/gi, '$1 ** 2'],
  [/(\d)\s*cubed\b/gi, '$1 ** 3'],
  [/\b(?:the )?square root of\s*|\bsqrt\s*/gi, '√'],
  [/\b(?<![\d.]\s*)(?:a\s+)?(half|third|quarter)\s+of\b/gi, '1 $1 of'],
  [/\b(\d+)\s+(halves|half|thirds?|quarters?|fourths?|fifths?|sixths?|sevenths?|eighths?|ninths?|tenths?)\b/gi,
    (all, n, f) => '(' + n + '/' + FRACTIONS[f.toLowerCase().replace(/s$/, '')] + ')'],
  [/\)\s*of\s+(?=[\d(√])/gi, ') * '],
  [/\btimes\b|\bmultiplied by\b|×|x(?<=\d\s*x)(?=\s*[\d(])/gi, '*'],
  [/\bplus\b|\badded to\b/gi, '+'],
  [/\bminus\b|\btake away\b/gi, '-'],
  [/\bdivided\s+b(?:y|uy|ye|i)\b|\bover\b|÷/gi, '/'],
];
// Words around a sum that say nothing about it ("what is", "can you work out").
const SUM_FILLER = new RegExp(String.raw`\b(?:` + or("what'?s", 'whats', 'what', 'is', 'are', 'does', 'do', 'the',
  'sum', 'total', 'answer', 'result', 'value', 'calculate', 'compute', 'work', 'out', 'solve', 'evaluate', 'please',
  'pls', 'can', 'could', 'would', 'will', 'you', 'tell', 'me', 'give', 'how', 'much', 'equals?', 'to', 'get', 'if', 'i',
  'need', 'want', 'know', 'for', 'quick', 'math', 'maths', 'of', 'it', 'that', 'by', 'help', 'with', 'hey', 'now', 'a',
  'be', 'many', 'provide', 'find', 'figure', 'determine', 'show', 'let', 'us', 'say', 'number', 'exactly', 'am',
  'wondering', 'wonder', 'solution', 'calculation', 'there', 'thanks', 'thank', 'should', 'exact'
  ) + String.raw`)\b`, 'gi');
const SUM_CHARS = /^[\d\s.+\-*/()√!]+$/;
// An operation between two numbers: a number or a bracket's end, the sign, then a number, which may have
// signs of its own and start with "." ("2 * -3", "(-2) ** 2", ".5 + .5"); or a root, or a factorial.
const SUM_OP = /[\d)]\s*(?:\*\*|[+\-*/])\s*(?:[+-]\s*)*[\d.(√]|√\s*[\d(]|\d\s*!/;
const FACTORIAL_MAX = 170;  // the largest whose value is a finite number
// Numbers that only look like sums: a phone number, a date, a version.
const NOT_SUMS = [
  /(?<!\d)\d{3}-\d{4}(?!\d)/,        // 555-1234, (555) 123-4567
  /(?<!\d)\d{1,3}-\d{3}-\d{3,4}(?!\d)/,  // 1-800-555-0199
  /(?<!\d)\d{4}-\d{1,2}-\d{1,2}(?!\d)/,  // 2024-12-05
  /(?<!\d)\d{1,2}-\d{1,2}-\d{2,4}(?!\d)/,  // 05-12-2024
  /\d{1,4}\/\d{1,2}\/\d{1,4}/,      // 12/5/2024
  /(?<!\d)\d+\.\d+\.\d/,            // 1.2.3
  /^\s*\+\d/,                       // +44 20 7946 0958
];
const SUM_TOKEN = /\s*(\*\*|\+\+|--|\d+\.?\d*|\.\d+|\S)/y;
const SUM_DEPTH = 64;  // brackets, signs and powers nested deeper than this are no sum

function tokensOf(s) {
  const list = [];
  SUM_TOKEN.lastIndex = 0;
  for (let m = SUM_TOKEN.exec(s); m; m = SUM_TOKEN.exec(s)) list.push(m[1]);
  return list;
}

// Two ways of working a sum out: exactly, in whole numbers of any size (a division must come out whole, and
// roots and decimals are not whole), and in JavaScript's numbers.
const BIG_DIGITS = 5000;  // a whole number longer than this is not worked out exactly
const EXACT = {
  number: (t) => (/^\d+$/.test(t) ? BigInt(t) : null),
  div: (a, b) => (b !== 0n && a % b === 0n ? a / b : null),
  pow: (a, b) => (b >= 0n && (a <= 1n && a >= -1n || Number(b) * String(a).length <= BIG_DIGITS) ? a ** b : null),
  sqrt: () => null,
  factorial: (v) => (v >= 0n && v <= 1000n ? v : null),
  one: 1n,
};
const FLOAT = {
  number: (t) => Number(t),
  div: (a, b) => (b === 0 ? null : a / b),  // a division by zero is no sum
  pow: (a, b) => a ** b,
  sqrt: (a) => Math.sqrt(a),
  factorial: (v) => (Number.isInteger(v) && v >= 0 && v <= FACTORIAL_MAX ? v : null),
  one: 1,
};

function calculate(s, math = FLOAT) {
  const list = tokensOf(s);
  let at = 0;
  const fail = () => { throw new SyntaxError('no sum'); };
  const deeper = (depth) => (depth > SUM_DEPTH ? fail() : depth + 1);
  const sign = () => list[at] === '+' || list[at] === '-';

  const known = (v) => (v === null ? fail() : v);

  function factorial(v) {
    const n = known(math.factorial(v));
    let f = math.one;
    for (let k = math.one + math.one; k <= n; k++) f *= k;
    return f;
  }

  function primary(depth) {
    const t = list[at++];
    let v;
    if (t === '(') {
      v = additive(deeper(depth));
      if (list[at++] !== ')') fail();
    } else {
      if (t === undefined || !/^(\d|\.\d)/.test(t) || /^0\d/.test(t)) fail();
      v = known(math.number(t));
    }
    while (list[at] === '!') { at += 1; v = factorial(v); }
    return v;
  }

  function unary(depth) {
    if (list[at] === '√') {
      at += 1;
      return known(math.sqrt(unary(deeper(depth))));
    }
    if (!sign()) return primary(depth);
    const op = list[at++];
    const v = unary(deeper(depth));
    return op === '-' ? -v : +v;
  }

  // As in JavaScript, a signed base needs brackets: -2 ** 2 is an error, (-2) ** 2 is 4.
  function power(depth) {
    if (sign() || list[at] === '√') {
      const v = unary(depth);
      if (list[at] === '**') fail();
      return v;
    }
    const base = primary(depth);
    if (list[at] !== '**') return base;
    at += 1;
    return known(math.pow(base, power(deeper(depth))));
  }

  function multiplicative(depth) {
    let v = power(depth);
    while (list[at] === '*' || list[at] === '/') {
      const op = list[at++];
      const r = power(depth);
      v = op === '*' ? v * r : known(math.div(v, r));
    }
    return v;
  }

  function additive(depth) {
    let v = multiplicative(depth);
    while (sign()) {
      const op = list[at++];
      const r = multiplicative(depth);
      v = op === '+' ? v + r : v - r;
    }
    return v;
  }

  try {
    const v = additive(0);
    return at === list.length ? v : null;
  } catch (e) {
    return null; // not a valid expression, nested too deep, or not whole where it must be
  }
}

// Half up to so many decimals. A whole number is left as it is: above about 1.8e306, value * 100 is Infinity.
const rounded = (value, scale) => (Number.isInteger(value) ? value : Math.round(value * scale) / scale);
const SHOWN_DIGITS = 60;  // a whole number longer than this is said by its size

// A value as words: a whole number exactly, or said by its size when too long to read; a small one to four
// significant figures, never rounded to nothing; else to 2 decimals, with 6 in brackets when they differ.
function valueWords(value) {
  if (typeof value === 'bigint') {
    const digits = String(value < 0n ? -value : value);
    if (digits.length <= SHOWN_DIGITS) return String(value);
    return 'a number too large to show: ' + (value < 0n ? '-' : '') + digits[0] + '.' + digits.slice(1, 7) +
      ' × 10^' + (digits.length - 1) + ' (' + digits.length + ' digits)';
  }
  if (value !== 0 && Math.abs(value) < 0.005) return small(value);
  const two = rounded(value, 100);
  const six = rounded(value, 1e6);
  return two + (two !== six ? ' (' + six + ')' : '');
}

// Four significant figures, written out in full down to a millionth of a millionth ("0.0000002").
function small(value) {
  const v = Number(value.toPrecision(4));
  if (Math.abs(v) < 1e-12) return String(v);
  const places = Math.min(20, 3 - Math.floor(Math.log10(Math.abs(v))));
  return v.toFixed(places).replace(/\.?0+$/, '');
}

// `worked` says the value came from working out a sum, where a result past the largest number is one too large
// to show; a number typed too long to read is no number.
function sumWords(shown, value, worked = false) {
  if (typeof value === 'bigint') return { text: shown + ' is ' + valueWords(value) + '.' };
  if (typeof value !== 'number' || Number.isNaN(value)) return null;
  if (!Number.isFinite(value)) return worked ? { text: shown + ' is a number too large to show.' } : null;
  return { text: shown + ' is ' + valueWords(value) + '.' };
}

// Whole where it can be: exact in whole numbers of any size, else in JavaScript's numbers.
function worked(e) {
  const exact = calculate(e, EXACT);
  if (exact !== null) return exact;
  return calculate(e, FLOAT);
}

function sum(text) {
  const said = digitsFor(text).replace(MONEY, '').replace(/(?<=\d),(?=\d{3}\b)/g, '');
  const p = PERCENT.exec(said);
  if (p && !OUTSIDE_PERCENT.test(said.replace(PERCENT_IN_SUM, ' 1 '))) {
    return sumWords(p[1] + '% of ' + p[2], Number(p[1]) * Number(p[2]) / 100);
  }
  if (p) return percentInSum(said);
  const q = PERCENT_SAID.exec(said);
  if (q) {
    const [part, whole] = [Number(q[1]) * Number(q[3]) / 100, Number(q[3])];
    return /^off/i.test(q[2]) ? sumWords(q[1] + '% off ' + q[3], whole - part) : sumWords(q[1] + '% of ' + q[3], part);
  }
  const area = !tooLong(said) && AREA.exec(said);
  if (area) {
    const [a, b] = area[1] ? [area[1], area[2]] : [area[3], area[4]];
    return sumWords(a + ' * ' + b, Number(a) * Number(b));
  }
  const split = !tooLong(said) && SPLIT.exec(said);
  if (split) {
    const [a, b] = split[1] ? [split[1], split[2]] : [split[3], split[4]];
    return sumWords(a + ' / ' + b, Number(a) / Number(b));
  }
  if (NOT_SUMS.some((shape) => shape.test(said))) return null;
  let e = said.replace(SUM_TAIL, '');
  SUM_WORDS.forEach((w) => { e = e.replace(w[0], w[1]); });
  e = e.replace(SUM_FILLER, ' ');
  if (!SUM_CHARS.test(e) || !SUM_OP.test(e)) return null;
  const shown = e.replace(/\s+/g, ' ').replace(/√ /g, '√').trim();
  return sumWords(shown, worked(shown), true);
}

// "5 + 20% of 50": each percentage a bracketed product, shown as typed.
function percentInSum(said) {
  const parts = [];
  let e = said.replace(SUM_TAIL, '').replace(PERCENT_IN_SUM, (all, a, b) => {
    parts.push(a + '% of ' + b);
    return ' (' + a + ' * ' + b + ' / 100) ';
  });
  SUM_WORDS.forEach((w) => { e = e.replace(w[0], w[1]); });
  e = e.replace(SUM_FILLER, ' ');
  if (!SUM_CHARS.test(e) || !SUM_OP.test(e)) return null;
  const inner = e.replace(/\s+/g, ' ').trim();
  let i = 0;
  const shown = inner.replace(/\(\d+(?:\.\d+)? \* -?\d+(?:\.\d+)? \/ 100\)/g, () => parts[i++])
    .replace(/\( /g, '(').replace(/ \)/g, ')');
  return sumWords(shown, worked(inner), true);
}
