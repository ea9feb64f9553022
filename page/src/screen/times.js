// Days and times as the screen words them: day names, the times under messages ("5 minutes ago"), clock times.
export { daysAgo, dayKey, dayLabel, timeAgo, wordTimes, clockTime, timeOfDay, today };

import { now as nowSec } from '../shared/text.js';
import { log } from './page.js';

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
