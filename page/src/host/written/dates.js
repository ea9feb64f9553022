// Written answers about dates: today, days away, and the days until one.
import { digitsFor } from './numbers.js';
import { anyOf } from './patterns.js';
import { tidy, tooLong } from './slips.js';
import { DAY_MS, MONTHS } from '../lookups/services.js';
import { str, title } from '../../shared/text.js';

export { dateOf, daysUntil, dayOfDate, DAY_ASKED };

// Dates: today, a few days away ("tomorrow", "in 10 days", "400 days from now"), and the days until one.
const longDate = (d) => d.toLocaleDateString('en-GB',
  { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
const today = () => { const d = new Date(); d.setHours(0, 0, 0, 0); return d; };
const daysFrom = (d, n) => { const e = new Date(d); e.setDate(e.getDate() + n); return e; };
const DAY_SHIFTS = [
  [/\bday after tomorrow\b/i, () => 2],
  [/\bday before yesterday\b/i, () => -2],
  [/\btomorrow\b|\bnext day\b/i, () => 1],
  [/\byesterday\b/i, () => -1],
  [/\b(?:in|after)\s+(\d+)\s+(days?|weeks?)\b|\b(\d+)\s+(days?|weeks?)\s+(?:from (?:now|today)|later|ahead|away|on)\b/i,
    (m) => Number(m[1] || m[3]) * (/^week/i.test(m[2] || m[4]) ? 7 : 1)],
  [/\b(\d+)\s+(days?|weeks?)\s+ago\b/i, (m) => -Number(m[1]) * (/^week/i.test(m[2]) ? 7 : 1)],
  [anyOf('i', /\b(?:an?|one)\s+week\s+(?:from (?:now|today)|today|later|ahead|away)\b/, /\bnext week\b/,
    /\b(?:in|after)\s+(?:an?|one)\s+week\b/), () => 7],
  [/\b(?:an?|one)\s+week\s+ago\b|\blast week\b/i, () => -7],
];
// Months and years away: the same day of the month, that many months on (or the month's last day, when it has
// no such day: a month after 31 January is 28 or 29 February).
const MONTH_SHIFTS = [
  [anyOf('i', /\b(?:in|after)\s+(\d+|an?|one)\s+(months?|years?)\b/,
    /\b(\d+|an?|one)\s+(months?|years?)\s+(?:from (?:now|today)|later|ahead|away|on)\b/),
    (m) => count(m[1] || m[3]) * (/^year/i.test(m[2] || m[4]) ? 12 : 1)],
  [/\b(\d+|an?|one)\s+(months?|years?)\s+ago\b/i, (m) => -count(m[1]) * (/^year/i.test(m[2]) ? 12 : 1)],
  [/\bnext month\b/i, () => 1],
  [/\bnext year\b/i, () => 12],
  [/\blast month\b/i, () => -1],
  [/\blast year\b/i, () => -12],
];
const count = (n) => (/^\d+$/.test(n) ? Number(n) : 1);
const MONTHS_MAX = 12000;

function monthsFrom(d, n) {
  const e = new Date(d.getFullYear(), d.getMonth() + n, 1);
  const last = new Date(e.getFullYear(), e.getMonth() + 1, 0).getDate();
  e.setDate(Math.min(d.getDate(), last));
  return e;
}

function monthWords(said) {
  for (const [pattern, shift] of MONTH_SHIFTS) {
    const m = pattern.exec(said);
    if (!m) continue;
    const n = shift(m);
    if (Math.abs(n) > MONTHS_MAX) return null;
    const d = longDate(monthsFrom(today(), n));
    const span = Math.abs(n) % 12 ? Math.abs(n) + ' month' + (Math.abs(n) === 1 ? '' : 's')
      : Math.abs(n) / 12 + ' year' + (Math.abs(n) === 12 ? '' : 's');
    return n > 0 ? 'In ' + span + ' it\'s ' + d + '.'
      : span.charAt(0).toUpperCase() + span.slice(1) + ' ago it was ' + d + '.';
  }
  return '';
}
const DAYS_MAX = 100000;

function dateWords(text) {
  const said = digitsFor(str(text));
  for (const [pattern, shift] of DAY_SHIFTS) {
    const m = pattern.exec(said);
    if (!m) continue;
    const n = shift(m);
    if (Math.abs(n) > DAYS_MAX) return null;
    const d = longDate(daysFrom(today(), n));
    if (n === 1) return 'Tomorrow is ' + d + '.';
    if (n === -1) return 'Yesterday was ' + d + '.';
    return n > 0 ? 'In ' + n + ' days it\'s ' + d + '.' : -n + ' days ago it was ' + d + '.';
  }
  const months = monthWords(said);
  if (months !== '') return months;
  const day = dayWords(text);
  return day || 'It\'s ' + longDate(new Date()) + '.';
}

function dateOf(text) {
  const words = dateWords(text);
  return words ? { text: words } : null;
}

// Days until a day of the year: the holidays people count to, a date, or a weekday.
const MONTH = '(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*';
// "25 December", "the 25th of Dec", "December 25th": the day is group 1 or 4, the month group 2 or 3.
const DATE_SAID = anyOf('',
  String.raw`\b(\d{1,2})(?:st|nd|rd|th)?\s+(?:of\s+)?${MONTH}\b`,
  String.raw`\b${MONTH}\s+(\d{1,2})(?:st|nd|rd|th)?\b`,
);
const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];

// Easter Sunday (the Gregorian computus).
function easter(y) {
  const [a, b, c] = [y % 19, Math.floor(y / 100), y % 100];
  const g = Math.floor((b - Math.floor((b + 8) / 25) + 1) / 3);
  const h = (19 * a + b - Math.floor(b / 4) - g + 15) % 30;
  const l = (32 + 2 * (b % 4) + 2 * Math.floor(c / 4) - h - (c % 4)) % 7;
  const m = Math.floor((a + 11 * h + 22 * l) / 451);
  const n = h + l - 7 * m + 114;
  return new Date(y, Math.floor(n / 31) - 1, (n % 31) + 1);
}

const nthWeekday = (y, month, weekday, n) => {
  const d = new Date(y, month, 1);
  d.setDate(1 + ((weekday - d.getDay() + 7) % 7) + 7 * (n - 1));
  return d;
};

const HOLIDAYS = [
  [/\bchristmas eve\b/i, 'Christmas Eve', (y) => new Date(y, 11, 24)],
  [/\b(?:christmas|xmas)\b/i, 'Christmas', (y) => new Date(y, 11, 25)],
  [/\bboxing day\b/i, 'Boxing Day', (y) => new Date(y, 11, 26)],
  [/\bnew year'?s eve\b/i, 'New Year\'s Eve', (y) => new Date(y, 11, 31)],
  [/\bnew year/i, 'New Year\'s Day', (y) => new Date(y, 0, 1)],
  [/\bhalloween\b/i, 'Halloween', (y) => new Date(y, 9, 31)],
  [/\bvalentine/i, 'Valentine\'s Day', (y) => new Date(y, 1, 14)],
  [/\b(?:st\.? )?patrick'?s day\b/i, 'St Patrick\'s Day', (y) => new Date(y, 2, 17)],
  [/\b(?:independence day|fourth of july|4th of july|july 4(?:th)?)\b/i, 'the Fourth of July',
    (y) => new Date(y, 6, 4)],
  [/\bthanksgiving\b/i, 'Thanksgiving', (y) => nthWeekday(y, 10, 4, 4)],
  [/\beaster\b/i, 'Easter', easter],
];

// A day of the month in year y, or null when that year has no such day: new Date would roll
// 31 February, or 29 February out of a leap year, over into March.
const dayIn = (month, date) => (y) => {
  const d = new Date(y, month, date);
  return d.getMonth() === month && d.getDate() === date ? d : null;
};
const LEAP_GAP = 8;  // the most years between two 29 Februaries (1896 to 1904)

// The first day a maker gives from today on, looking as far ahead as the next 29 February; null when none.
function nextFrom(from, make) {
  for (let y = from.getFullYear(); y <= from.getFullYear() + LEAP_GAP; y++) {
    const d = make(y);
    if (d && d >= from) return d;
  }
  return null;
}

// The day named: a holiday, "25 December", "December 25th", or a weekday; the next one from today.
function dayNamed(text) {
  const t = digitsFor(tidy(text)).toLowerCase();
  const from = today();
  const holiday = HOLIDAYS.find((h) => h[0].test(t));
  if (holiday) return { name: holiday[1], day: nextFrom(from, holiday[2]) };
  if (DATE_SAID.test(t)) return dateSaid(t, from);
  const w = WEEKDAYS.findIndex((name) => new RegExp('\\b' + name + '\\b').test(t));
  if (w >= 0) return { name: title(WEEKDAYS[w]), day: daysFrom(from, ((w - from.getDay() + 7) % 7) || 7) };
  return null;
}

// A day asked about by its date, its name or its weekday: "1 January 2030", "Christmas this year", "next
// Friday". A date with a year is that year's; without one, the next from today, as is a weekday ("last Friday"
// is the one before today).
const YEAR_AFTER = /^(?:st|nd|rd|th)?\s*,?\s*(\d{4})\b/;
const DAY_ASKED = anyOf('i',
  /\b(?:what|which)\s+(?:day|date)\b/,
  /\bday of the week\b/,
  /\bdate\b/,
  /\bwhat(?:'s| is| was)\s+(?:next|last|this)\s+(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)\b/,
);

// A date said ("25 December", "December 25th, 2030"): that year's day, or without a year the next from `from`;
// `missing` when there is no such day.
function dateSaid(t, from) {
  const m = DATE_SAID.exec(t);
  if (!m) return null;
  const month = MONTHS.findIndex((name) => name.toLowerCase().startsWith((m[2] || m[3]).slice(0, 3)));
  const date = Number(m[1] || m[4]);
  if (month < 0 || date < 1 || date > 31) return null;
  const year = YEAR_AFTER.exec(t.slice(m.index + m[0].length));
  const day = year ? dayIn(month, date)(Number(year[1])) : nextFrom(from, dayIn(month, date));
  const name = date + ' ' + MONTHS[month] + (year ? ' ' + year[1] : '');
  return { name, day, missing: !day };
}

function dayAsked(text) {
  const t = digitsFor(tidy(text)).toLowerCase();
  const from = today();
  if (DATE_SAID.test(t)) return dateSaid(t, from);
  const holiday = HOLIDAYS.find((h) => h[0].test(t));
  if (holiday) {
    const year = /\b(\d{4})\b/.exec(t);
    const y = year ? Number(year[1]) : /\b(?:this year)\b/.test(t) ? from.getFullYear() : /\blast year\b/.test(t)
      ? from.getFullYear() - 1 : /\bnext year\b/.test(t) ? from.getFullYear() + 1 : null;
    return { name: holiday[1] + (y ? ' ' + y : ''), day: y ? holiday[2](y) : nextFrom(from, holiday[2]) };
  }
  const w = WEEKDAYS.findIndex((name) => new RegExp('\\b' + name + '\\b').test(t));
  if (w < 0) return null;
  const ahead = ((w - from.getDay() + 7) % 7) || 7;
  const back = /\blast\b/.test(t);
  const shift = back ? ahead - 7 : /\bnext week\b/.test(t) ? ahead + (ahead < 7 ? 7 : 0) : ahead;
  return { name: (back ? 'Last ' : /\bthis\b/.test(t) ? 'This ' : 'Next ') + title(WEEKDAYS[w]),
    day: daysFrom(from, shift) };
}

function dayWords(text) {
  const asked = dayAsked(text);
  if (!asked) return '';
  if (asked.missing) return 'There\'s no ' + asked.name + ': that month is shorter.';
  const past = asked.day < today();
  return asked.name + (past ? ' was ' : ' is ') + longDate(asked.day) + '.';
}

// A specific day asked about, before the units ("what day of the week is 25 December" is no conversion).
function dayOfDate(text) {
  if (tooLong(text) || !DAY_ASKED.test(text)) return null;
  const words = dayWords(text) || monthWords(digitsFor(str(text)));
  return words ? { text: words } : null;
}

function daysUntil(text) {
  if (tooLong(text)) return null;
  const named = dayNamed(text);
  if (!named) return null;
  if (named.missing) return { text: 'There\'s no ' + named.name + ': that month is shorter.' };
  const n = Math.round((named.day - today()) / DAY_MS);
  const when = longDate(named.day);
  if (n === 0) return { text: named.name + ' is today: ' + when + '.' };
  if (n === 1) return { text: named.name + ' is tomorrow: ' + when + '.' };
  if (n < 0) return { text: named.name + ' was ' + -n + ' day' + (n === -1 ? '' : 's') + ' ago: ' + when + '.' };
  const days = n % 7 ? ' and ' + (n % 7) + ' day' + (n % 7 === 1 ? '' : 's') : '';
  const weeks = n >= 14 ? ' (' + Math.floor(n / 7) + ' weeks' + days + ')' : '';
  return { text: named.name + ' is in ' + n + ' days' + weeks + ': ' + when + '.' };
}
