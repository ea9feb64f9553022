// The kept conversation in the app, against a stand-in for the native store behind the bridge: saving reads
// everything, a page at a time, and says when it could not; a store that cannot keep for a while (a full disk)
// keeps again once it can, with what was said meanwhile, and says so once each way; the oldest messages are
// said to go before any goes to keep the store to its bound.
import { bridge } from './bridge-stand-in.mjs';
import './browser-stand-in.mjs';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const { startKeeping, keptCommand } = await import('../../../page/src/host/kept/keeping.js');
const { dayBounds } = await import('../../../page/src/host/kept/as-text.js');
const { call } = await import('../../../page/src/host/to-screen.js');

const screen = [];
globalThis.CO = new Proxy({}, { get: (_, name) => (...args) => { screen.push([name, ...args]); } });
const told = (name) => screen.filter(([n]) => n === name).map(([, ...args]) => args);
const until = async (ready) => { while (!ready()) await new Promise(setImmediate); };

// The native store as the bridge answers for it: the latest `limit` (at most 2 000) of a span, oldest first, in
// the order written where times are the same; `failing` gives the sentence a call fails with, if it does.
const native = {
  messages: [],
  saved: [],
  failing: () => null,
  opened: null,  // how many are kept and the oldest's time, when not the messages here
  history_open: () => ({ keep: true, notice: null, kept: native.messages.length, oldest: native.messages[0]?.ts ?? null,
    ...native.opened }),
  history_last: ({ before }) => {
    const times = native.messages.map((m) => m.ts).filter((t) => t < before);
    return times.length ? Math.max(...times) : null;
  },
  history_between: ({ from, to, limit }) => native.messages.filter((m) => m.ts >= from && m.ts < to)
    .sort((a, b) => a.ts - b.ts).slice(-Math.min(limit, 2000)),
  history_put: ({ item }) => {
    const at = native.messages.findIndex((m) => m.id === item.id);
    if (at < 0) native.messages.push(item);
    else native.messages[at] = { ...item, ts: native.messages[at].ts };
    return null;
  },
  history_save: ({ name, text }) => { native.saved.push({ name, text }); return { name, path: '/home/u/Downloads/' + name }; },
};
bridge.answer = async (command, args) => {
  if (command === 'history_put') screen.push(['put', args.item.id]);
  const why = native.failing(command, args);
  if (why) throw why;
  return structuredClone(native[command](args));
};

beforeEach(async () => {
  native.failing = () => null;
  native.opened = null;
  native.saved = [];
  screen.length = 0;
  await startKeeping();
});

// Forty days of 60 messages, then a day of 2 600 with a dozen said at one moment where a page of 2 000 ends.
const LAST_DAY = dayBounds(new Date(2026, 2, 3).getTime() / 1000)[0];
function manyDays() {
  const messages = [];
  const say = (ts) => messages.push({ id: 'm' + messages.length, role: messages.length % 2 ? 'assistant' : 'user', ts,
    text: 'message ' + messages.length, cut: false, extra: {} });
  for (let day = 40; day > 0; day--) for (let i = 0; i < 60; i++) say(LAST_DAY - day * 86400 + 3600 + i * 600);
  for (let i = 0; i < 2600; i++) say(LAST_DAY + 3600 + (i >= 595 && i <= 606 ? 595 : i) * 10);
  return messages;
}
const quotedLines = (markdown) => markdown.split('\n').filter((l) => l.startsWith('> ')).map((l) => l.slice(2));

test('saving reads every page: all conversations, and the latest day past 2 000 messages', async () => {
  const messages = manyDays();
  native.messages = structuredClone(messages);
  keptCommand('kept-save-all');
  await until(() => native.saved.length === 1 && told('done').length);
  const [all] = native.saved;
  assert.equal(all.name, 'Tolvane conversations.md');
  assert.deepEqual(quotedLines(all.text), messages.map((m) => m.text));
  assert.equal(all.text.match(/^## /gm).length, 41);
  assert.doesNotMatch(all.text, /could not be read/);
  assert.deepEqual(told('notice'), [['Saved Tolvane conversations.md in Downloads.']]);
  assert.equal(told('done')[0][0].text, 'Saved Tolvane conversations.md');

  keptCommand('kept-save');
  await until(() => native.saved.length === 2);
  assert.equal(native.saved[1].name, 'Tolvane conversation 2026-03-03.md');
  assert.deepEqual(quotedLines(native.saved[1].text), messages.slice(-2600).map((m) => m.text));
});

test('a page that cannot be read makes a save of what came, said to be part of it; none at all saves nothing', async () => {
  native.messages = manyDays();
  const oldestRead = native.messages.at(-2000).ts;
  const broken = "Tolvane couldn't read the conversation: disk I/O error.";
  native.failing = (command, args) => command === 'history_between' && args.to <= oldestRead + 1 && broken;
  keptCommand('kept-save-all');
  await until(() => told('notice').length);
  const [file] = native.saved;
  assert.deepEqual(quotedLines(file.text), native.messages.slice(-2000).map((m) => m.text));
  assert.match(file.text, /^# Conversations with Tolvane\n\n\*This file holds only what was said from Tuesday.+2026.+ on: the earlier messages could not be read\.\*\n\n## /);
  const [[words, tone]] = told('notice');
  assert.match(words, /^Saved Tolvane conversations\.md in Downloads, but only what was said from Tuesday.+2026.+ on\. Tolvane couldn't read the conversation: disk I\/O error\.$/);
  assert.equal(tone, 'warn');
  assert.equal(told('done')[0][0].text, 'Saved part of Tolvane conversations.md');

  screen.length = 0;
  native.failing = (command) => command === 'history_between' && 'disk I/O error';
  keptCommand('kept-save-all');
  await until(() => told('notice').length);
  assert.deepEqual(told('notice'), [["Tolvane couldn't read the conversation to save it: disk I/O error.", 'warn']]);
  assert.equal(native.saved.length, 1);
  assert.deepEqual(told('done'), []);
});

const FULL = "Tolvane can't keep now what is said (database or disk is full); it tries again with the next message.";
const asked = (command) => bridge.calls.filter(([c]) => c === command).length;
// What the user says and its answer, as the screen is told them, once what is kept has settled.
async function exchange(n) {
  call('user', 'u' + n, 'question ' + n);
  call('aiStart', 'a' + n);
  for (const piece of ['the ', 'answer ', String(n)]) call('ai', 'a' + n, piece);
  call('aiDone', 'a' + n);
  for (let i = 0; i < 20; i++) await new Promise(setImmediate);
}

test('a full disk at start or later: said once, tried again with each message, and kept again once freed', async (t) => {
  for (const from of ['start', 'a later message']) {
    await t.test(from, async () => {
      native.messages = [];
      const full = new Set(from === 'start' ? ['history_open', 'history_put'] : ['history_put']);
      native.failing = (command) => full.has(command) && FULL;
      screen.length = 0;
      await startKeeping();
      const opens = asked('history_open');
      await exchange(1);
      await exchange(2);
      assert.deepEqual(told('notice'), [[FULL, 'warn']]);
      assert.deepEqual(native.messages, []);
      // Tried again with each of the user's messages and each finished answer, not each piece.
      if (from === 'start') assert.equal(asked('history_open') - opens, 4);

      full.clear();
      await exchange(3);
      assert.deepEqual(native.messages.map((m) => [m.id.startsWith('u') ? m.id : 'answer', m.text, !!m.cut]), [
        ['u1', 'question 1', false], ['answer', 'the answer 1', false],
        ['u2', 'question 2', false], ['answer', 'the answer 2', false],
        ['u3', 'question 3', false], ['answer', 'the answer 3', false]]);
      assert.deepEqual(told('notice'), [[FULL, 'warn'], ['Tolvane keeps the conversation again.']]);
    });
  }
});

test('the oldest are said to go before any goes: near the bound, at it, and past it', async (t) => {
  const cases = [
    { kept: 18999, said: [/^Tolvane keeps the latest 20.000 messages on this computer, and 19.000 are kept: after 1.000 more, the oldest go as new ones come, beginning with those of Tuesday.+2026\. To keep a copy of them all, choose “Save all conversations” in the “\/” list\.$/] },
    { kept: 19999, said: [/and 19.999 are kept: after 1 more,/, /and 20.000 are kept: from the next message on, the oldest go/] },
    { kept: 100000, said: [/and 100.000 are kept: with the next message, the oldest 80.001 go, beginning with those of Tuesday/] },
  ];
  for (const { kept, said } of cases) {
    await t.test(String(kept), async () => {
      native.messages = [];
      native.opened = { kept, oldest: LAST_DAY + 3600 };
      screen.length = 0;
      await startKeeping();
      await exchange(1);
      await exchange(2);
      const notices = told('notice');
      assert.equal(notices.length, said.length, JSON.stringify(notices));
      said.forEach((words, i) => assert.match(notices[i][0], words));
      // Each said before the write that makes the first go, where there is one.
      const overflowing = screen.filter(([name]) => name === 'put').map(([, id]) => id)
        .filter((id, i, ids) => ids.indexOf(id) === i)[Math.max(0, 20000 - kept)];
      const first = screen.findIndex(([name, id]) => name === 'put' && id === overflowing);
      assert.equal(first < 0, kept < 19999);
      assert.ok(first < 0 || screen.findLastIndex(([name]) => name === 'notice') < first);
    });
  }
});
