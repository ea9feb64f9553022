// Days and times as the screen words them: day names, the log's day headers, the times under messages
// ("5 minutes ago"), clock times.
import { now as nowSec } from '../shared/text.js';
import { make } from './dom.js';
import { log } from './page.js';

export { daysAgo, dayKey, dayLabel, dayHeader, headed, newDay, timeAgo, wordTimes, clockTime, timeOfDay, today };

// Day names and the times under messages
function dayStart(date) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}
function daysAgo(tsSec, now = new Date()) {
  return Math.round((dayStart(now) - dayStart(new Date(tsSec * 1000))) / 86400000);
}
const dayKey = (tsSec) => dayStart(new Date(tsSec * 1000));

function dayLabel(tsSec) {
  const ago = daysAgo(tsSec);
  if (ago === 0) return 'Today';
  if (ago === 1) return 'Yesterday';
  return new Date(tsSec * 1000).toLocaleDateString(undefined,
    { weekday: 'short', day: 'numeric', month: 'short' });
}

// The log's day headers: each day's once, before its first message shown.
function dayHeader(tsSec) {
  const el = make('div', 'day', dayLabel(tsSec));
  el.dataset.day = String(dayKey(tsSec));
  return el;
}

const headed = (tsSec) => !!log.querySelector(`:scope > .day[data-day="${dayKey(tsSec)}"]`);

// A message said on another day than the last one shown (today's after yesterday's put back) comes under its
// day's header.
function newDay(tsSec) {
  const timed = log.querySelectorAll(':scope > .you[data-ts], :scope > .ai[data-ts]');
  const last = timed[timed.length - 1];
  if (last && dayKey(Number(last.dataset.ts)) !== dayKey(tsSec) && !headed(tsSec)) log.append(dayHeader(tsSec));
}

const plural = (n, one) => (n === 1 ? `1 ${one} ago` : `${n} ${one}s ago`);

function timeAgo(tsSec) {
  const s = Math.max(0, nowSec() - tsSec);
  const m = Math.floor(s / 60);
  const h = Math.floor(m / 60);
  if (m < 1) return 'just now';
  if (h < 1) return plural(m, 'minute');
  const days = daysAgo(tsSec);
  if (days <= 0) return plural(h, 'hour');
  if (days === 1) return 'yesterday';
  return dayLabel(tsSec);
}

function wordTimes() {
  for (const when of log.querySelectorAll('.acts .when')) {
    when.textContent = timeAgo(Number(when.dataset.ts));
  }
}

// Clock times, and the day of now
const clockTime = (date) => date.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
const timeOfDay = (tsSec) => clockTime(new Date(tsSec * 1000));
const today = () => dayKey(nowSec());
