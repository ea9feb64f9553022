// The screen ⇄ host messages against their one declaration: every message the screen posts is declared and
// handled by the host, and every call the host makes on the screen is declared and is one of window.CO's.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';

const { TO_HOST, TO_SCREEN, QUIET } = await import('../../../page/src/shared/messages.js');
const { HANDLERS } = await import('../../../page/src/host/channel.js');

const SRC = new URL('../../../page/src/', import.meta.url);
const sources = (dir) => readdirSync(new URL(dir, SRC), { recursive: true }).filter((f) => f.endsWith('.js'))
  .map((f) => readFileSync(new URL(dir + f, SRC), 'utf8'));
const found = (texts, pattern) => new Set(texts.flatMap((t) => Array.from(t.matchAll(pattern), (m) => m[1])));
const sorted = (set) => Array.from(set).sort();

test('every message the screen posts is declared, and the host handles every one declared', () => {
  const posted = found(sources('screen/'), /\bpost\((?:Object\.assign\()?\{\s*type: '([a-z_]+)'/g);
  assert.deepEqual(sorted(posted), Object.keys(TO_HOST).sort(), 'posted and declared are the same messages');
  assert.deepEqual(Object.keys(HANDLERS).sort(), Object.keys(TO_HOST).sort(), 'each declared message has its handler');
  assert.ok(QUIET.every((type) => posted.has(type)));
});

test('every call the host makes on the screen is declared, and the screen has each one declared', () => {
  const made = found(sources('host/'), /\b(?:call|show)\('([a-zA-Z]+)'/g);
  assert.deepEqual(sorted(made).filter((name) => !TO_SCREEN.includes(name)), []);
  const index = readFileSync(new URL('screen/index.js', SRC), 'utf8');
  const co = index.slice(index.indexOf('window.CO = {'), index.indexOf('\n};', index.indexOf('window.CO = {')));
  assert.deepEqual(sorted(found([co], /^ {2}([a-zA-Z]+)\b/gm)), [...TO_SCREEN].sort());
});
