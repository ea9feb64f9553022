// A turn from its sending to its end, in the app, against stand-ins for Anthropic, a model server and the app's
// bridge: which turn a stop acts on, a tool that never answers, Claude's silence watch, what a model server's
// conversation keeps of replies with nothing in them or of a connection that broke, and a forgotten turn.
import { bridge } from './bridge-stand-in.mjs';
import './browser-stand-in.mjs';
import { ask, chunk, clear, ended, events, refusals, replies, requests, said, screen, shown, talkOf, until } from './services-stand-in.mjs';
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';

const { stopTurn } = await import('../../../page/src/host/answerers/turn.js');
const { claudeAnswerer } = await import('../../../page/src/host/answerers/claude-turn.js');
const { claude } = await import('../../../page/src/host/answerers/claude.js');
const { server, serverAnswerer } = await import('../../../page/src/host/answerers/server.js');
const { forgetAll } = await import('../../../page/src/host/answerers/order.js');
const { SILENT_MS } = await import('../../../page/src/host/answerers/streaming.js');
const { APP, BRIDGE_MS } = await import('../../../page/src/host/where.js');

beforeEach(() => {
  clear();
  claude.connection = null;
  Object.assign(server, { address: 'http://127.0.0.1:11434/v1', model: 'llama3.2', connection: {}, talk: [], tools: true });
});
afterEach(() => assert.deepEqual(refusals, [], 'every request kept to its API\'s rules'));

test('a stop acts on the turn it was pressed for, and never on the one waiting after it', async () => {
  const first = events(said('Counting: one,'), 'hold');
  const next = events([chunk({ role: 'assistant', content: '' })], 'hold');
  replies.push(first, next);
  const a = ask(serverAnswerer, 'count');
  const b = ask(serverAnswerer, 'then this');
  await until(() => shown(a.id) === 'Counting: one,');
  stopTurn(a.id);
  await a.over;
  await until(() => requests.length === 2);
  stopTurn(a.id);   // the same stop again, pressed twice: its answer is over
  stopTurn(b.id.replace(/\d+$/, '0'));   // and one naming no turn
  next.out.more(chunk({ content: 'Next.' }));
  next.out.more(chunk({}, 'stop'));
  next.out.close();
  await b.over;
  assert.equal(shown(a.id), 'Counting: one,\n\nYou stopped this answer.');
  assert.equal(shown(b.id), 'Next.');
});

test('a stop during a tool that never answers ends the turn; the tool\'s late result is dropped', async () => {
  let late;
  bridge.answer = (command) => (command === 'search_files' ? new Promise((resolve) => { late = resolve; }) : new Promise(() => {}));
  const call = { index: 0, id: 'c1', type: 'function', function: { name: 'find_files', arguments: '{"query":"taxes"}' } };
  replies.push(events([chunk({ role: 'assistant', content: 'Looking.' }), chunk({ tool_calls: [call] }), chunk({}, 'tool_calls')]),
    events(said('Here.')));
  const a = ask(serverAnswerer, 'find my taxes');
  await until(() => late);
  stopTurn(a.id);
  await a.over;
  assert.equal(shown(a.id), 'Looking.\n\nYou stopped this answer.');
  const b = ask(serverAnswerer, 'never mind');
  await b.over;
  late({ hits: [{ name: 'Taxes 2025.pdf', path: '/home/me/Taxes 2025.pdf', kind: 'file', where: 'Documents', ts: 1 }] });
  await new Promise(setImmediate);
  assert.deepEqual(talkOf(requests[1]).slice(1), [
    { role: 'assistant', content: 'Looking.', tool_calls: [{ id: 'c1', type: 'function', function: { name: 'find_files', arguments: '{"query":"taxes"}' } }] },
    { role: 'tool', tool_call_id: 'c1', content: 'The user stopped the answer before this finished.' },
    { role: 'assistant', content: 'You stopped this answer.' },
    { role: 'user', content: 'never mind' },
  ]);
  assert.equal(shown(a.id), 'Looking.\n\nYou stopped this answer.', 'nothing came of the late result');
  assert.equal(server.talk.length, 6);
});

test('a call the app never answers fails once its deadline passes', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    bridge.answer = () => new Promise(() => {});
    const call = APP.app('about');
    mock.timers.tick(BRIDGE_MS);
    await assert.rejects(call, { message: 'Tolvane didn\'t answer within 30 seconds (about)' });
  } finally {
    mock.timers.reset();
  }
});

test('Claude\'s silence watch: a stream that only pings is given up, and the next message goes', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    claude.connection = {};
    const quiet = events([{ type: 'message_start', message: { id: 'm', content: [] } }, { type: 'ping' }], 'hold');
    replies.push(quiet, events([{ type: 'content_block_start', index: 0, content_block: { type: 'text', text: 'Here.' } },
      { type: 'message_delta', delta: { stop_reason: 'end_turn' } }]));
    const a = ask(claudeAnswerer, 'hello?');
    const b = ask(claudeAnswerer, 'anyone?');
    await until(() => requests.length === 1 && quiet.out.more);
    mock.timers.tick(SILENT_MS / 2);
    quiet.out.more({ type: 'ping' });
    mock.timers.tick(SILENT_MS / 2 - 1);
    await new Promise(setImmediate);
    assert.ok(!ended(a.id), 'still waiting: a ping is no word');
    mock.timers.tick(1);
    await Promise.all([a.over, b.over]);
    assert.equal(shown(a.id), 'Claude said nothing for 2 minutes, so I stopped waiting.');
    assert.equal(shown(b.id), 'Here.');
  } finally {
    mock.timers.reset();
  }
});

test('a reply with nothing to keep is never sent back as an empty assistant message', async (t) => {
  const role = chunk({ role: 'assistant', content: '' });
  const think = chunk({ reasoning_content: 'Hmm, let me think.' });
  const cases = [
    ['all reasoning, then the length limit', [role, think, chunk({}, 'length')]],
    ['all reasoning, then stop', [role, think, chunk({}, 'stop')]],
    ['[DONE] alone', ['data: [DONE]\n\n']],
    ['no finish reason', [role, chunk({ content: '' })]],
    ['a tool call cut by the length limit', [role, chunk({ tool_calls: [{ index: 0, id: 'c1', type: 'function',
      function: { name: 'set_name', arguments: '{"name": "Ro' } }] }), chunk({}, 'length')]],
  ];
  for (const [name, reply] of cases) {
    await t.test(name, async () => {
      server.talk = [];
      requests.length = 0;
      replies.push(events(reply), events(said('Sure.')));
      const a = ask(serverAnswerer, 'ask');
      await a.over;
      await ask(serverAnswerer, 'go on').over;
      const [question, kept, next] = talkOf(requests[1]);
      assert.deepEqual([question.role, kept.role, next], ['user', 'assistant', { role: 'user', content: 'go on' }]);
      assert.equal(kept.tool_calls, undefined);
      assert.equal(kept.content, shown(a.id), 'what was said in its place is kept');
      assert.match(kept.content, /\S/);
    });
  }
});

test('a connection that breaks keeps what was said; one that breaks before any word takes the turn back', async () => {
  replies.push(events(said('The first half of').slice(0, 2), 'break'), events([], 'break'), events(said('More.')));
  const a = ask(serverAnswerer, 'tell me a story');
  const b = ask(serverAnswerer, 'and another');
  await Promise.all([a.over, b.over]);
  await ask(serverAnswerer, 'go on').over;
  assert.equal(shown(a.id), 'The first half of\n\nThe answer was cut off: the stream from llama3.2 ended before it ' +
    'finished. Say “go on” and it carries on.');
  assert.match(shown(b.id), /^I couldn't reach the model server \(network error\)\.$/);
  assert.deepEqual(talkOf(requests[2]), [{ role: 'user', content: 'tell me a story' },
    { role: 'assistant', content: 'The first half of' }, { role: 'user', content: 'go on' }]);
});

test('forgotten during its answer, a turn shows nothing more, and nothing of it is sent again', async () => {
  const endless = events(said('Half').slice(0, 2), 'hold');
  replies.push(endless, events(said('Fresh.')));
  const a = ask(serverAnswerer, 'my secret');
  const b = ask(serverAnswerer, 'waiting');
  await until(() => shown(a.id) === 'Half');
  const before = screen.length;
  forgetAll();
  endless.out.more(chunk({ content: ' and more' }));
  await Promise.all([a.over, b.over]);
  assert.deepEqual(screen.slice(before), [], 'nothing more shows, not even an end');
  await ask(serverAnswerer, 'hello').over;
  assert.deepEqual(talkOf(requests.at(-1)), [{ role: 'user', content: 'hello' }]);
  assert.equal(requests.length, 2, 'the turn waiting was forgotten too');
});

test('things said straight after each other are answered in the order said, each once the one before is over',
  async (t) => {
    Object.assign(server, { address: '', model: '' });   // no connection: the written answers answer
    t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
    const { send } = await import('../../../page/src/host/turns.js');
    // A long answer first (it streams for a while), then short ones.
    const said = ['what can you do', 'what time is it', 'hello'];
    said.forEach(send);
    const answers = () => screen.filter(([name]) => name === 'ai' || name === 'aiDone');
    while (answers().filter(([name]) => name === 'aiDone').length < said.length) {
      t.mock.timers.tick(5);
      await new Promise(setImmediate);
    }
    // Each answer's words and end come together: none starts before the one before it has ended.
    const runs = answers().map(([, id]) => id).filter((id, i, all) => id !== all[i - 1]);
    assert.equal(runs.length, said.length, 'answers interleaved: ' + runs.join(' '));
    const users = screen.filter(([name]) => name === 'user').map(([, , words]) => words);
    assert.deepEqual(users, said);
    assert.ok(shown(runs[0]).length > 4 * shown(runs[1]).length, 'the first answer is the long one');
    assert.match(shown(runs[1]), /\d:\d\d/);
  });

test('an answer that throws ends in words, and the turns after it are answered', async (t) => {
  Object.assign(server, { address: '', model: '' });
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const { send } = await import('../../../page/src/host/turns.js');
  const { ANSWERERS } = await import('../../../page/src/host/answerers/order.js');
  // An answerer with a fault in it takes the first turn only.
  ANSWERERS.unshift({ name: 'a faulty one', kind: 'model', on: () => false,
    takes: (turn) => turn.words === 'hello there',
    answer: (turn) => { turn.start(); return Promise.reject(new Error('Something broke.')); } });
  t.after(() => ANSWERERS.shift());
  const said = ['hello there', 'what time is it'];
  said.forEach(send);
  const done = () => screen.filter(([name]) => name === 'aiDone').map(([, id]) => id);
  while (done().length < said.length) {
    t.mock.timers.tick(5);
    await new Promise(setImmediate);
  }
  const [failed, time] = done();
  assert.equal(shown(failed), 'I couldn\'t finish this answer: Something broke.');
  assert.match(shown(time), /\d:\d\d/);
});
