// Typed text never keeps the page busy: every pattern the written answers and a typed address use, on hostile
// texts made of the pattern's own pieces, and the ways in for any text on long ones; a slow one fails by CPU time.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// Every pattern run while these requests are answered, found by wrapping exec, which test, match, replace,
// split and matchAll all call. The requests together reach every pattern (each some row or helper's own).
const REQUESTS = JSON.parse(readFileSync(new URL('../../fixtures/requests-every-pattern.json', import.meta.url)));
const used = new Map();
const exec = RegExp.prototype.exec;
RegExp.prototype.exec = function (s) {
  used.set(this.source + '/' + this.flags, this);
  return exec.call(this, s);
};
const { answer } = await import('../../../page/src/host/written/intents.js');
const { fallback, topicOf } = await import('../../../page/src/host/written/topics.js');
const { REQUEST_MAX } = await import('../../../page/src/host/written/slips.js');
const { address } = await import('../../../page/src/host/addresses.js');
// Every way typed text comes in: the address check, the written answer, the fall-back, a model's topic.
const ENTRIES = { address, answer, fallback, topicOf };
for (const text of REQUESTS) Object.values(ENTRIES).forEach((enter) => enter(text));
RegExp.prototype.exec = exec;

// Generous: these texts took seconds, or never finished, when a pattern backtracked.
const LIMIT_MS = 150;

function cpuMs(run) {
  const start = process.cpuUsage();
  run();
  const { user, system } = process.cpuUsage(start);
  return (user + system) / 1000;
}

// Texts `size` long from a pattern's own words and phrases: repeated, after each other, and around runs of
// spaces, digits and marks, each ending in a character that makes a match fail late.
function hostileTexts(pattern, size) {
  const bare = pattern.source.replace(/\\[pPu]\{[^}]*\}|\\[a-zA-Z]|\\./g, ' ').replace(/\(\?<?[=!:]/g, ' ');
  const words = [...new Set(bare.match(/[a-z]{2,}|\d/gi) || [])].slice(0, 40);
  const leads = words.slice(0, 8);
  const phrases = [...new Set(bare.match(/[a-z']+(?: [a-z']+)+/gi) || [])].slice(0, 16).concat(leads);
  const runs = [' ', '\t', '0', '!', '.', ',', '\'', ' a', '0 ', 'a.'];
  const made = [['', ' ', 'x'], ['', '0', 'x'], ['', '!', 'x']];
  for (const w of words) {
    made.push(['', w + ' ', '\x00']);
    for (const lead of leads) made.push([lead + ' ', w + ' ', '?'], [lead, ' ' + w + ' a b', '?']);
  }
  for (const p of phrases) {
    for (const r of runs) made.push([p, r, '\x00'], [p + ' Bob', r, 'x'], [p + ' ' + '0'.repeat(size / 3), r, ' half']);
  }
  return made.map(([head, piece, tail]) =>
    (head + piece.repeat(Math.ceil(size / piece.length))).slice(0, size - tail.length) + tail);
}

test('the requests reach the intents table and its helpers', () => {
  assert.ok(used.size > 300, used.size + ' patterns');
});

test('every pattern reads a hostile text as long as the answers read in a moment', () => {
  const slow = [];
  for (const found of used.values()) {
    const pattern = new RegExp(found.source, found.flags.replace(/[gy]/g, ''));
    for (const text of hostileTexts(pattern, REQUEST_MAX)) {
      const ms = cpuMs(() => pattern.exec(text));
      if (ms > LIMIT_MS) slow.push(Math.round(ms) + ' ms: /' + pattern.source.slice(0, 80) + '…/ on ' + JSON.stringify(text.slice(0, 40)));
    }
  }
  assert.deepEqual(slow, []);
});

test('any text, however long, is read in a moment by every way in', () => {
  const texts = [
    'call me Bob' + ' '.repeat(4000) + 'x',
    'thanks' + ' for a b'.repeat(38) + '?',
    'thanks' + ' for'.repeat(500) + '?',
    'timer ' + '0'.repeat(2000) + '0 ' + ' '.repeat(2000) + ' half',
    'open bbc.com/' + '!'.repeat(20000) + ' x',
    'bbc.com' + ' '.repeat(20000) + 'x',
    'what is ' + '!'.repeat(20000) + 'x',
    'word' + ' '.repeat(20000) + 'x means',
    'asdf' + ' '.repeat(20000) + 'x',
  ];
  const slow = [];
  for (const [name, enter] of Object.entries(ENTRIES)) {
    for (const text of texts) {
      const ms = cpuMs(() => enter(text));
      if (ms > LIMIT_MS) slow.push(Math.round(ms) + ' ms: ' + name + ' ' + JSON.stringify(text.slice(0, 40)));
    }
  }
  assert.deepEqual(slow, []);
});
