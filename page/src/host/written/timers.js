// Timers: lengths of time as people say them, the page's one timer, and alarms, which the page cannot set.
import { hereSays } from './here-words.js';
import { digitsFor } from './numbers.js';
import { anyOf } from './patterns.js';
import { endTimer, lengthWords, makeTimer, showTimerAgain, timerKept, timerShown } from '../countdown.js';
import { close } from '../middle.js';
import { clamp } from '../../shared/text.js';

export { TIMER_INSTEAD, alarm, countdown, secondsIn, timerAsked };

// Lengths of time as people say them: "1 hour", "90 seconds", "an hour and a half", "1h30", "half an
// hour", "a six minute timer". Each part found is added up, in seconds.
const TIME_UNITS = [[/^days?$/i, 86400], [/^(?:h|hrs?|hours?)$/i, 3600], [/^(?:m|mins?|minutes?)$/i, 60],
  [/^(?:s|secs?|seconds?)$/i, 1]];
// A number is read from its first digit, and the gap before its unit one way only ("5 - minute"), so a long run
// of digits or spaces is not tried at every split.
const TIME_PART = new RegExp(
  String.raw`(?:(?<!\d)(\d+(?:\.\d+)?)\s*(?:-\s*)?(days?|hours?|hrs?|h|minutes?|mins?|m|seconds?|secs?|s)|` +
  String.raw`\b(an?)\s+(days?|hours?|minutes?|seconds?))\b(\s+and\s+a\s+half)?`, 'gi');
// "Two and a half minutes": the half said between the number and its unit.
const AND_A_HALF = /(?<![\d.])(\d+)\s+and\s+a\s+half\s+(?=[a-z])/gi;
const TIME_HALVES = [
  [/\bhalf\s+(?:an?\s+)?hour\b/gi, 1800],
  [/\b(?:a\s+)?quarter\s+(?:of\s+)?(?:an?\s+)?hour\b/gi, 900],
  [/\bhalf\s+(?:a\s+)?minute\b/gi, 30],
];
const HOURS_MINUTES = /\b(\d+)\s*h\s*(\d{1,2})\b(?!\s*(?:s|secs?|seconds?)\b)/gi;  // 1h30

function secondsIn(text) {
  let t = digitsFor(text).replace(AND_A_HALF, (all, n) => n + '.5 ');
  let total = 0;
  for (const [pattern, seconds] of TIME_HALVES) t = t.replace(pattern, () => { total += seconds; return ' '; });
  t = t.replace(HOURS_MINUTES, (all, h, m) => { total += Number(h) * 3600 + Number(m) * 60; return ' '; });
  for (const m of t.matchAll(TIME_PART)) {
    const n = m[1] ? Number(m[1]) : 1;
    const unit = TIME_UNITS.find((u) => u[0].test(m[2] || m[4]))[1];
    total += (n + (m[5] ? 0.5 : 0)) * unit;
  }
  return Math.round(total);
}

// "A 5-minute timer", "A timer for 1 hour and 30 minutes".
function timerWords(seconds) {
  const parts = [[Math.floor(seconds / 3600), 'hour'], [Math.floor((seconds % 3600) / 60), 'minute'],
    [seconds % 60, 'second']].filter((p) => p[0]);
  if (parts.length === 1) return 'A ' + parts[0][0] + '-' + parts[0][1] + ' timer';
  const said = parts.map(([n, unit]) => n + ' ' + unit + (n === 1 ? '' : 's'));
  return 'A timer for ' + said.slice(0, -1).join(', ') + ' and ' + said.at(-1);
}

const TIMER_MAX = 180 * 60;
function countdown(text) {
  const asked = secondsIn(text);
  const eggs = /\beggs?\b/i.test(text);
  const kept = timerKept();
  if (!asked && !eggs && kept && !NEW_TIMER.test(text)) return timerBack(kept);
  const seconds = asked ? clamp(asked, 1, TIMER_MAX) : eggs ? 540 : 600;
  // A longer wait is said plainly: the timer runs for the longest it can, not for a length nobody asked for.
  const capped = asked > TIMER_MAX
    ? 'A timer here runs for at most 3 hours, so this one is for 3 hours, not ' + lengthWords(asked) + '. ' : '';
  const words = eggs && !asked
    ? 'A 9-minute timer for hard-boiled eggs (6 minutes for soft), on the screen: press Start.'
    : capped + timerWords(seconds) + ', on the screen: press Start.' + hereSays('madeIt');
  return { text: words, done: ['Made a timer'], act: () => makeTimer(seconds) };
}

// The page keeps one timer: asked for with no length, the one there is comes back as it stands.
const NEW_TIMER = /\b(?:set|make|start|new|another|create|add)\b/i;

function timerBack(kept) {
  return { text: 'Here\'s your timer again. ' + timerState(kept), act: showTimerAgain };
}

// How the timer stands, in words.
function timerState(t) {
  if (t.done) return 'It\'s done: the timer for ' + lengthWords(t.total) + ' ran out.';
  if (t.running) return lengthWords(t.left) + ' left.';
  if (t.left === t.total) return 'It hasn\'t started: press Start on it.';
  return 'It\'s paused, with ' + lengthWords(t.left) + ' left.';
}

// A timer called off, or asked about with no length said: the one there is, never a new one.
const TIMER_OFF = /\b(?:cancel|delete|remove|clear|end|dismiss|kill|get rid of)\b/i;
const NO_TIMER = 'There\'s no timer on the screen. Say “set a timer for 10 minutes” for one.';

function timerAsked(text) {
  const off = TIMER_OFF.test(text);
  if (!off && secondsIn(text)) return null;  // "check the oven in 10 minutes": a new timer
  const kept = timerKept();
  if (!kept) return { text: NO_TIMER };
  if (off) return { text: 'Closed the timer.', done: ['Closed the timer'], act: closeTimer };
  return { text: timerState(kept) };
}

// Its page is closed when it is what the middle holds; the count ends either way.
function closeTimer() {
  const shown = timerShown();
  endTimer();
  if (shown) close();
}

// Alarms wake at a time of day, which this page cannot; a length of time from now is a timer.
const CLOCK_TIME = anyOf('i',
  /\b\d{1,2}(?::\d\d)?\s*(?:am|pm|a\.m\.|p\.m\.|o'?clock)/,
  /\b(?:noon|midnight|morning|tonight|tomorrow|at \d)/,
);
const TIMER_INSTEAD = 'A timer counts down from now instead: say “set a timer for 20 minutes”.';

function alarm(text) {
  if (secondsIn(text) && !CLOCK_TIME.test(text)) return countdown(text);
  return { text: 'I can\'t set alarms here: this page can\'t wake you at a time of day. ' + TIMER_INSTEAD };
}
