// The kept conversation in words: its days, a found message's snippet, an answer that was cut off, and the
// Markdown a day or everything is saved as. No storage and no screen here.
import { str } from '../../shared/text.js';

export { KEEP_AT_MOST, NEAR_BOUND, DAY_END, dayBounds, shownText, snippet, asMarkdown, fileName, partWords, boundWords,
  CUT_WORDS };

// The most messages kept, as the app's store keeps them; beyond it the oldest go first. From NEAR_BOUND on, that
// is said before it happens.
const KEEP_AT_MOST = 20000;
const NEAR_BOUND = KEEP_AT_MOST - 1000;
const DAY_END = 1e12;  // later than any time kept, in seconds
const SNIPPET = 90;  // characters of a found message shown in the "/" list

const CUT_WORDS = '*Cut off: Tolvane closed before this answer was finished.*';

// The local calendar day around a time: [its midnight, the next midnight), in seconds.
function dayBounds(ts) {
  const d = new Date(ts * 1000);
  const from = new Date(d.getFullYear(), d.getMonth(), d.getDate());
  const to = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1);
  return [from.getTime() / 1000, to.getTime() / 1000];
}

// A kept answer that never finished says so under its words.
const shownText = (item) => (item.cut ? str(item.text).replace(/\s+$/, '') + '\n\n' + CUT_WORDS : str(item.text));

// The part of a found message around the first word found, on one line.
function snippet(text, words) {
  const line = str(text).replace(/\s+/g, ' ').trim();
  if (line.length <= SNIPPET) return line;
  const lower = line.toLowerCase();
  const at = words.map((w) => lower.indexOf(w)).filter((i) => i >= 0).sort((a, b) => a - b)[0] || 0;
  const from = Math.max(0, Math.min(at - 30, line.length - SNIPPET));
  return (from > 0 ? '…' : '') + line.slice(from, from + SNIPPET).trim() +
    (from + SNIPPET < line.length ? '…' : '');
}

const LONG_DAY = { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' };
const TIME = { hour: 'numeric', minute: '2-digit' };
const WHO = { user: 'You', assistant: 'Tolvane' };

// What was said goes in quoted, each of its lines behind "> ", and what was done on one line each: whatever they
// hold (a heading, a line like a speaker's), the file's days and speakers are only the ones written here.
const quoted = (text) => text.split(/\r\n?|\n/).map((line) => (line ? '> ' + line : '>')).join('\n');
const oneLine = (text) => str(text).replace(/\s+/g, ' ').trim();

// A save that holds only the later part of what is kept: "only what was said from Monday, 3 March 2025, 9:41 on".
const partWords = (ts) => 'only what was said from ' + new Date(ts * 1000).toLocaleString(undefined,
  { ...LONG_DAY, ...TIME }) + ' on';

// Each day under its own heading; each message under who said it and when, its words as said (Markdown
// already, for answers). What was done for a message follows it as a list. A file holding only part of what
// was asked for says so under its title.
function asMarkdown(items, title, part) {
  const out = ['# ' + title];
  if (part) out.push('*This file holds ' + part + ': the earlier messages could not be read.*');
  let day = '';
  for (const item of items) {
    const d = new Date(item.ts * 1000);
    const name = d.toLocaleDateString(undefined, LONG_DAY);
    if (name !== day) out.push('## ' + name);
    day = name;
    out.push('**' + (WHO[item.role] || item.role) + '**, ' + d.toLocaleTimeString(undefined, TIME) + ':');
    out.push(quoted(shownText(item).trim() || '…'));
    const done = Array.isArray(item.extra && item.extra.done) ? item.extra.done : [];
    if (done.length) out.push(done.map((e) => '- ' + oneLine(e && e.text)).join('\n'));
  }
  return out.join('\n\n') + '\n';
}

// What goes once the kept messages are at the bound, as said before it goes: `count` kept, the first to go
// said on `oldest`.
function boundWords(count, oldest) {
  const n = (x) => x.toLocaleString();
  const going = count < KEEP_AT_MOST ? 'after ' + n(KEEP_AT_MOST - count) + ' more, the oldest go as new ones come'
    : count === KEEP_AT_MOST ? 'from the next message on, the oldest go as new ones come'
      : 'with the next message, the oldest ' + n(count + 1 - KEEP_AT_MOST) + ' go';
  return 'Tolvane keeps the latest ' + n(KEEP_AT_MOST) + ' messages on this computer, and ' + n(count) + ' are kept: ' +
    going + ', beginning with those of ' + new Date(oldest * 1000).toLocaleDateString(undefined, LONG_DAY) +
    '. To keep a copy of them all, choose “Save all conversations” in the “/” list.';
}

// "Tolvane conversation 2026-03-03.md", "Tolvane conversations.md".
function fileName(ts) {
  if (ts == null) return 'Tolvane conversations.md';
  const d = new Date(ts * 1000);
  const two = (n) => String(n).padStart(2, '0');
  return 'Tolvane conversation ' + d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + '.md';
}
