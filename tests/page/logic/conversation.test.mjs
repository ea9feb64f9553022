// The conversation engine with a stand-in transport: turns one at a time and in order, tool rounds, the words
// every ending gets, and a failed turn taken back. The screen is a recorder of what reaches window.CO.
import './browser-stand-in.mjs';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const { conversationTurn } = await import('../../../page/src/host/answerers/conversation.js');
const { MAX_REQUESTS } = await import('../../../page/src/host/answerers/claude.js');
const { newTurn, stopTurn, answererChanged, forgetTurns } = await import('../../../page/src/host/answerers/turn.js');

const screen = [];
globalThis.CO = new Proxy({}, { get: (_, name) => (...args) => { screen.push([name, ...args]); } });
beforeEach(() => { screen.length = 0; localStorage.clear(); });

// The words the screen showed for an answer, and the calls it got, by name.
const shown = (id) => screen.filter(([name, to]) => name === 'ai' && to === id).map(([, , s]) => s).join('');
const calls = (...names) => screen.filter(([name]) => names.includes(name));

// A turn asked of `way`, as turns.js makes one.
const ask = (way, words, promptId, promptAt, id) => conversationTurn(way, newTurn({ id, promptId, promptAt, words }));

// A request's end when its signal aborts, as fetch ends.
const aborted = (signal) => new Promise((_, fail) => signal.addEventListener('abort', () => fail(new Error('aborted'))));

// A transport that plays a script, one reply a request. A reply: `words` streamed, then `stop`, `uses` (tool uses),
// `again`; `before` (words streamed before the gate), `gate` (a promise the request waits for, or its abort), `during(way)` (run before it returns), `fail` (thrown).
function transport(script) {
  const requests = [];
  const way = {
    state: { talk: [], system: '', queue: Promise.resolve(), connection: 'connection 1' },
    connected: true,
    on: () => way.connected,
    who: () => 'Claude',
    prompt: () => 'The system prompt.',
    async request(onText, promptId, promptAt, from, attempt) {
      const reply = script.shift();
      requests.push({ from, talk: way.state.talk.map((m) => m.role) });
      (reply.before ?? []).forEach(onText);
      if (reply.gate) await Promise.race([reply.gate, aborted(attempt.signal)]);
      (reply.words ?? []).forEach(onText);
      if (reply.during) reply.during(way);
      if (reply.fail) throw reply.fail;
      return reply;
    },
    step: (reply) => ({ kept: { role: 'assistant', content: (reply.words ?? []).join('') }, again: !!reply.again,
      uses: reply.uses ?? [], stop: reply.stop ?? (reply.uses ? 'tool_use' : 'end_turn') }),
    results: (results) => [{ role: 'user', content: results }],
    closing: (text) => ({ role: 'assistant', content: text }),
    troubles: { 529: (m, connection) => `Trouble with ${connection}: ${m}` },
    said: 'The stand-in',
  };
  return { way, requests };
}

test('a turn shows its words as they come, between its start and its end, and is kept', async () => {
  const { way, requests } = transport([{ words: ['Hello', ' there.'] }, { words: ['Again.'] }]);
  await ask(way, 'hi', 'p1', 5, 'a1');
  assert.deepEqual(screen, [['aiStart', 'a1'], ['ai', 'a1', 'Hello'], ['ai', 'a1', ' there.'], ['aiDone', 'a1']]);
  assert.equal(way.state.system, 'The system prompt.');
  assert.match(way.state.talk[0].content, /^\[.+\] hi$/);
  assert.deepEqual(way.state.talk.slice(1), [{ role: 'assistant', content: 'Hello there.' }]);

  way.prompt = () => 'Another prompt.';
  await ask(way, 'and again', 'p2', 6, 'a2');
  assert.equal(way.state.system, 'The system prompt.', 'the prompt is asked for only when a conversation begins');
  assert.deepEqual(requests.map((r) => r.from), [0, 2]);
  assert.deepEqual(way.state.talk.map((m) => m.role), ['user', 'assistant', 'user', 'assistant']);
});

test('turns go one at a time, in the order sent: a second waits for the first to end', async () => {
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  const { way, requests } = transport([{ words: ['First.'], gate }, { words: ['Second.'] }]);
  const first = ask(way, 'one', 'p1', 1, 'a1');
  const second = ask(way, 'two', 'p2', 2, 'a2');
  await new Promise(setImmediate);
  assert.deepEqual(calls('aiStart'), [['aiStart', 'a1'], ['aiStart', 'a2']], 'both show at once');
  assert.equal(requests.length, 1, 'the second is not sent while the first is answered');
  open();
  await Promise.all([first, second]);
  assert.deepEqual(screen.slice(2),
    [['ai', 'a1', 'First.'], ['aiDone', 'a1'], ['ai', 'a2', 'Second.'], ['aiDone', 'a2']]);
  assert.deepEqual(requests, [{ from: 0, talk: ['user'] }, { from: 2, talk: ['user', 'assistant', 'user'] }]);
});

test('a tool round runs the tools, sends their results in the order of the uses, and goes on', async () => {
  const uses = [
    { id: 'u1', name: 'set_name', input: { name: 'Zoë\tAnn' } },
    { id: 'u2', name: 'no_such_tool', input: {} },
  ];
  const { way, requests } = transport([
    { words: ['Let me'], uses },
    { words: ['…'], again: true },
    { words: ['Done.'] },
  ]);
  await ask(way, 'call me Zoë', 'p1', 5, 'a1');
  assert.equal(shown('a1'), 'Let me … Done.', 'each round\'s words begin one space after the last round\'s');
  assert.deepEqual(way.state.talk.slice(1), [
    { role: 'assistant', content: 'Let me' },
    { role: 'user', content: [
      { type: 'tool_result', tool_use_id: 'u1', content: 'Kept: the greeting calls them Zoë Ann now.' },
      { type: 'tool_result', tool_use_id: 'u2', content: 'There\'s no tool called no_such_tool here.' },
    ] },
    { role: 'assistant', content: '…' },
    { role: 'assistant', content: 'Done.' },
  ]);
  assert.deepEqual(requests.map((r) => r.from), [0, 0, 0]);
  const [[, action]] = calls('done');
  assert.deepEqual([action.text, action.prompt_id, action.prompt_ts], ['Set your name to Zoë Ann', 'p1', 5]);
});

test('every turn ends in words: why it stopped, where its own words don\'t say', async (t) => {
  const CUT = 'The answer was cut off: Claude reached the length an answer may have (its thinking counts too). ' +
    'Say “go on” and it carries on.';
  const EARLY = 'The answer was cut off: the stream from Claude ended before it finished. Say “go on” and it carries on.';
  const STOPPED = 'I stopped there: that took more steps than one message may. Say “go on” to carry on.';
  const GONE = 'Claude was disconnected before it answered.';
  const use = { id: 'u', name: 'no_such_tool', input: {} };
  const cases = [
    ['cut off', [{ words: ['Half an ans'], stop: 'max_tokens' }], 'Half an ans\n\n' + CUT],
    ['declined, after words', [{ words: ['Well.'], stop: 'refusal' }], 'Well.\n\nClaude declined to answer that.'],
    ['declined', [{ stop: 'refusal' }], 'Claude declined to answer that.'],
    ['nothing said', [{ words: [''] }], 'Nothing came back from Claude. Try asking again.'],
    ['the stream ended early', [{ words: ['The list goes: one, two, th'], stop: 'cut' }],
      'The list goes: one, two, th\n\n' + EARLY],
    ['the context window full', [{ words: ['One, two'], stop: 'model_context_window_exceeded' }],
      'One, two\n\nThe answer was cut off: the conversation has grown longer than Claude can take in at once.'],
    ['a reason not known here', [{ words: ['Hm'], stop: 'sleepy' }],
      'Hm\n\nThe answer stopped early: Claude gave the reason “sleepy”.'],
    ['out of rounds', Array.from({ length: MAX_REQUESTS }, () => ({ uses: [use] })), STOPPED],
    ['out of rounds, after words', Array.from({ length: MAX_REQUESTS }, () => ({ words: ['Step.'], uses: [use] })),
      Array(MAX_REQUESTS).fill('Step.').join(' ')],
    ['disconnected before', [], GONE, (way) => { way.connected = false; }],
    ['disconnected during', [{ words: [' '], during: (way) => { way.state.talk = []; } }], ' ' + GONE],
  ];
  for (const [name, script, words, before] of cases) {
    await t.test(name, async () => {
      screen.length = 0;
      const { way, requests } = transport(script);
      if (before) before(way);
      await ask(way, 'ask', 'p', 1, name);
      assert.equal(shown(name), words);
      assert.equal(script.length, 0, 'every reply was asked for');
      assert.deepEqual(calls('aiDone'), [['aiDone', name]]);
      if (name.startsWith('out of rounds')) {
        assert.equal(requests.length, MAX_REQUESTS);
        assert.deepEqual(way.state.talk.at(-1), { role: 'assistant', content: STOPPED }, 'the roles still take turns');
      }
      if (name.startsWith('disconnected')) assert.deepEqual(way.state.talk, []);
    });
  }
});

test('a failed turn is taken back, its words end in the trouble, and the next turn goes on', async () => {
  const use = { id: 'u', name: 'no_such_tool', input: {} };
  const { way, requests } = transport([
    { words: ['Fine.'] },
    { words: ['Let me'], uses: [use] }, { words: ['half'], fail: Object.assign(new Error('overloaded'), { status: 529 }) },
    { fail: new Error('down') },
    { words: ['Back.'] },
  ]);
  await ask(way, 'one', 'p1', 1, 'a1');
  await ask(way, 'two', 'p2', 2, 'a2');
  assert.equal(shown('a2'), 'Let me half\n\nTrouble with connection 1: overloaded');
  assert.deepEqual(way.state.talk.map((m) => m.role), ['user', 'assistant']);
  await ask(way, 'three', 'p3', 3, 'a3');
  assert.equal(shown('a3'), 'The stand-in said: down');
  await ask(way, 'four', 'p4', 4, 'a4');
  assert.equal(shown('a4'), 'Back.');
  assert.deepEqual(requests.map((r) => r.from), [0, 2, 2, 2, 2]);
  assert.match(way.state.talk[2].content, /\] four$/);
  assert.deepEqual(calls('aiDone').map(([, id]) => id), ['a1', 'a2', 'a3', 'a4']);
});

test('a tool use whose arguments were not JSON is not run: the model is told why', async () => {
  const uses = [{ id: 'u1', name: 'set_name', input: {}, invalid: 'Unexpected end of JSON input ({"name": "Rob)' }];
  const { way } = transport([{ words: ['Noted'], uses }, { words: ['Sorry.'] }]);
  await ask(way, 'call me Rob', 'p1', 5, 'a1');
  assert.deepEqual(way.state.talk[2], { role: 'user', content: [{ type: 'tool_result', tool_use_id: 'u1',
    content: 'The arguments were not valid JSON: Unexpected end of JSON input ({"name": "Rob)' }] });
  assert.deepEqual(calls('done'), [], 'nothing was done');
});

test('stopped, an answer keeps what it said and says so; the next turn goes at once', async () => {
  const { way, requests } = transport([
    { before: ['Counting: one,', ' two,'], gate: new Promise(() => {}) },
    { words: ['Next.'] },
  ]);
  const first = ask(way, 'count', 'p1', 1, 'a1');
  const second = ask(way, 'then this', 'p2', 2, 'a2');
  while (shown('a1') !== 'Counting: one, two,') await new Promise(setImmediate);
  stopTurn();
  await Promise.all([first, second]);
  assert.equal(shown('a1'), 'Counting: one, two,\n\nYou stopped this answer.');
  assert.equal(shown('a2'), 'Next.');
  assert.deepEqual(way.state.talk.map((m) => [m.role, typeof m.content === 'string' ? m.content.replace(/^\[.+\] /, '') : m.content]), [
    ['user', 'count'], ['assistant', 'Counting: one, two,'], ['user', 'then this'], ['assistant', 'Next.'],
  ]);
  assert.equal(requests.length, 2);
});

test('a connection that no longer answers stops its running turn and ends those waiting, in words', async () => {
  const { way, requests } = transport([{ before: ['Half'], gate: new Promise(() => {}) }]);
  const turns = ['one', 'two', 'three'].map((q, i) => ask(way, q, 'p' + i, i, 'a' + i));
  while (shown('a0') !== 'Half') await new Promise(setImmediate);
  way.state.talk = [];
  answererChanged();
  await Promise.all(turns);
  assert.equal(shown('a0'), 'Half\n\nClaude was disconnected, so the answer ends here.');
  assert.equal(shown('a1'), 'Claude was disconnected before it answered.');
  assert.equal(shown('a2'), 'Claude was disconnected before it answered.');
  assert.equal(requests.length, 1);
  assert.deepEqual(way.state.talk, []);
});
