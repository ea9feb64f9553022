// The one timer: its count is the host's, so it runs on while its page is put away or something else is open,
// can be brought back, says how long is left, and its end is heard and seen wherever the user is. The timer page
// only shows the count and passes its buttons' presses here.
import { did } from './actions.js';
import { middle, onClosed, show } from './middle.js';
import { player } from './player.js';
import { call } from './to-screen.js';
import { timer } from './sound.js';
import { own } from '../shared/text.js';

export { makeTimer, showTimerAgain, timerKept, timerShown, endTimer, lengthWords };

const TICK_MS = 1000;

// `total` and `left` in seconds; `endsAt` (the clock's ms) only while it runs; `frame` the page showing it.
const count = { kept: false, total: 0, left: 0, endsAt: 0, done: false, frame: null };
let ticking = 0;

const running = () => count.endsAt > 0;

// What is left, in whole seconds: a second just begun counts as left.
function timerLeft() {
  if (!running()) return count.left;
  return Math.max(0, Math.ceil((count.endsAt - Date.now()) / 1000));
}

// Its page is what the middle holds now (in sight or put away).
const timerShown = () => count.kept && !!count.frame && middle.view === count.frame;

function timerKept() {
  return count.kept ? { total: count.total, left: timerLeft(), running: running(), done: count.done } : null;
}

// A new timer in place of any other, shown waiting for Start.
function makeTimer(seconds) {
  stopTicking();
  Object.assign(count, { kept: true, total: seconds, left: seconds, endsAt: 0, done: false });
  showPage();
}

// The timer there is, shown again as it stands.
function showTimerAgain() {
  if (count.kept) showPage();
}

function showPage() {
  show({ runs: true, html: timer(count.total / 60, timerLeft(), running()), title: 'Timer' });
  count.frame = middle.view;
}

// Called off: gone without a word.
function endTimer() {
  stopTicking();
  Object.assign(count, { kept: false, endsAt: 0, frame: null });
}

// The page's buttons: Start and Pause, and Reset, which starts the count again without stopping it.
const PRESSES = {
  go: () => (running() ? pause() : start()),
  reset: () => {
    count.left = count.total;
    count.done = false;
    if (running()) start();
  },
};

function start() {
  if (count.left <= 0) return;
  count.done = false;
  count.endsAt = Date.now() + count.left * 1000;
  stopTicking();
  ticking = setInterval(tick, TICK_MS);
}

function pause() {
  count.left = timerLeft();
  count.endsAt = 0;
  stopTicking();
}

function stopTicking() {
  clearInterval(ticking);
  ticking = 0;
}

function tick() {
  if (timerLeft() > 0) return draw();
  stopTicking();
  Object.assign(count, { left: 0, endsAt: 0, done: true });
  draw();
  ended();
}

// The page shows what the host tells it; a page gone or not yet loaded is told again at the next tick.
function draw() {
  const f = count.frame;
  if (!f || !f.isConnected) return;
  try {
    f.contentWindow.postMessage({ left: timerLeft(), running: running() }, '*');
  } catch (e) { /* gone meanwhile */ }
}

window.addEventListener('message', (e) => {
  const f = count.frame;
  if (!count.kept || !f || !f.isConnected || e.source !== f.contentWindow) return;
  const press = e.data && e.data.timer;
  if (typeof press !== 'string' || !own(PRESSES, press)) return;
  PRESSES[press]();
  draw();
  // The keys go back to the message box: a space typed in a question must not pause the timer.
  window.focus();
});

// Its end, wherever the user is: a few beeps where sound may play, a notice in the conversation (and on the
// frame's bar when something else is open), and an Action.
function ended() {
  const length = lengthWords(count.total);
  beep();
  const words = 'Time\'s up: the timer for ' + length + ' is done.';
  call('notice', words);
  if (middle.open && middle.view !== count.frame) call('title', words);
  did('The timer for ' + length + ' ran out');
}

const BEEPS = [0, 0.35, 0.7];  // seconds from now
const BEEP_S = 0.22;

function beep() {
  const AC = window.AudioContext || window.webkitAudioContext;
  if (!AC || player.volume === 0) return;
  try {
    const ctx = new AC();
    const out = ctx.createGain();
    out.gain.value = 0.3 * (player.volume / 100);
    out.connect(ctx.destination);
    for (const at of BEEPS) {
      const o = ctx.createOscillator();
      o.frequency.value = 880;
      o.connect(out);
      o.start(ctx.currentTime + at);
      o.stop(ctx.currentTime + at + BEEP_S);
    }
    setTimeout(() => ctx.close(), (BEEPS.at(-1) + BEEP_S) * 1000 + 200);
  } catch (e) { /* no sound here */ }
}

// Closed from its frame (×, a swipe, "close") while it counted: said, since the count ends with it.
onClosed((frame) => {
  if (!count.kept || frame !== count.frame) return;
  const left = timerLeft();
  const counted = running() || (!count.done && left < count.total);
  endTimer();
  if (!counted) return;
  call('notice', 'Closed the timer, with ' + lengthWords(left) + ' left.');
  did('Closed the timer');
});

// A length of time in words, the way the timer's sentences say it ("8 hours", "1 day and 2 hours").
function lengthWords(seconds) {
  const parts = [[Math.floor(seconds / 86400), 'day'], [Math.floor((seconds % 86400) / 3600), 'hour'],
    [Math.floor((seconds % 3600) / 60), 'minute'], [seconds % 60, 'second']].filter((p) => p[0]);
  const said = parts.map(([n, unit]) => n + ' ' + unit + (n === 1 ? '' : 's'));
  if (!said.length) return '0 seconds';
  return said.length > 1 ? said.slice(0, -1).join(', ') + ' and ' + said.at(-1) : said[0];
}
