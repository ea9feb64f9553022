// Times and dates as the host shows them, in the browser's own language. Times are in seconds, as kept.
export { when, whenText, timeWords };

const TIME_OF_DAY = { hour: 'numeric', minute: '2-digit' };
const timeOfDay = (d) => d.toLocaleTimeString([], TIME_OF_DAY);
const isToday = (d) => d.toDateString() === new Date().toDateString();

// A time as the conversation pages show it: "Today, 9:41 AM", else its day too.
function when(ts) {
  const d = new Date(ts * 1000);
  if (isToday(d)) return 'Today, ' + timeOfDay(d);
  return d.toLocaleDateString([], { weekday: 'short', day: 'numeric', month: 'short' }) + ', ' + timeOfDay(d);
}

// When a file changed, as a person says it: the time of day when it was today, else its month and day, and its
// year when that is not this one.
function whenText(ts) {
  const d = new Date(ts * 1000);
  if (isToday(d)) return timeOfDay(d);
  const date = { month: 'short', day: 'numeric' };
  if (d.getFullYear() !== new Date().getFullYear()) date.year = 'numeric';
  return d.toLocaleDateString([], date);
}

// The time now, as the written answers say it.
function timeWords() {
  return 'It\'s ' + timeOfDay(new Date()) + '.';
}
