// Claude's turns: tool rounds, continuations, the cap on requests, the web-search retry, trimming,
// and every failed status told in words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApi, openWithApi, stream, status, ev, reply, saying } from './claude-fixture.mjs';

const { api, browser } = sharedApi();

const question = (m) => typeof m.content === 'string' && m.content.replace(/^\[[^\]]+\] /, '');
const anError = (code, message) => status(code, { type: 'error', error: { type: 'some_error', message } });

test('a tool round: input split mid-token, results in order, the thinking sent back within the turn', async () => {
  const host = await openWithApi(browser, { connected: true, storage: { 'tolvane-demo-name': 'Robin' } });
  const from = api.posts().length;
  api.reply(
    stream(reply([
      ev.thinking(0, 'A timer, then.', 'sig-a'),
      ev.text(1, 'Setting it'),
      ev.tool(2, 'tu_1', 'make_timer', ['{"min', 'utes": 2', '5}']),
      ev.tool(3, 'tu_2', 'no_such_tool', ['{"x": ', '1}']),
      ev.tool(4, 'tu_3', 'set_name', ['{"name": "Ro']),
    ], 'tool_use')),
    stream(saying('done.')),
  );
  await host.send('a 25 minute timer');
  assert.equal(await host.words('a1'), 'Setting it done.');
  const second = api.posts()[from + 1].body.messages;
  assert.deepEqual(second.slice(1), [
    { role: 'assistant', content: [
      { type: 'thinking', thinking: 'A timer, then.', signature: 'sig-a' },
      { type: 'text', text: 'Setting it' },
      { type: 'tool_use', id: 'tu_1', name: 'make_timer', input: { minutes: 25 } },
      { type: 'tool_use', id: 'tu_2', name: 'no_such_tool', input: { x: 1 } },
      { type: 'tool_use', id: 'tu_3', name: 'set_name', input: {} },
    ] },
    { role: 'user', content: [
      { type: 'tool_result', tool_use_id: 'tu_1', content: 'A 25-minute timer is on the screen, with Start and Reset.' },
      { type: 'tool_result', tool_use_id: 'tu_2', content: "There's no tool called no_such_tool here." },
      { type: 'tool_result', tool_use_id: 'tu_3', content: second[2].content[2].content },
    ] },
  ]);
  // Input that is not JSON is not run as an empty one (which would forget the name): Claude is told.
  assert.match(second[2].content[2].content, /^The arguments were not valid JSON: .+ \(\{"name": "Ro\)$/);
  assert.equal(await host.kept('tolvane-demo-name'), 'Robin');
  assert.deepEqual(await host.done(), ['Made a timer']);
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['content', 'Timer']);
  await host.close();
});

test('pause_turn goes on with another request; a new round after a line break gets no space', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  api.reply(stream(reply([ev.text(0, 'Looking.\n')], 'pause_turn')), stream(saying('Found it')));
  await host.send('search');
  assert.equal(await host.words('a1'), 'Looking.\nFound it');
  const [first, second] = api.posts().slice(from);
  assert.equal(second.body.messages.length, first.body.messages.length + 1);
  await host.close();
});

test('a turn makes at most eight requests, and says what it had', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  for (let i = 1; i <= 9; i++) api.reply(stream(reply([ev.text(0, 'r' + i)], 'pause_turn')));
  await host.send('keep going');
  assert.equal(await host.words('a1', 60000), 'r1 r2 r3 r4 r5 r6 r7 r8');
  assert.equal(api.posts().length - from, 8);
  await host.close();
});

test('a request refused for the web search is made again without it, and later turns go without', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  api.reply(
    anError(400, 'tools.0: web_search is not enabled for this organization'),
    stream(saying('Without searching: yes.')),
    stream(saying('Still yes.')),
    anError(400, 'web search still refused'),
  );
  await host.send('is it raining?');
  assert.equal(await host.words('a1'), 'Without searching: yes.');
  await host.send('sure?');
  assert.equal(await host.words('a2'), 'Still yes.');
  await host.send('really?');
  assert.equal(await host.words('a3'), 'Claude said: web search still refused');
  const [refused, again, later] = api.posts().slice(from);
  assert.equal(refused.body.tools.at(-1).name, 'web_search');
  assert.deepEqual(again.body.messages, refused.body.messages);
  assert.ok(!again.body.tools.some((t) => t.name === 'web_search'));
  assert.ok(!later.body.tools.some((t) => t.name === 'web_search'));
  await host.close();
});

test('failed statuses are told in words, and the failed turn leaves the conversation', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  const cases = [
    [anError(429, 'Number of request tokens has exceeded your per-minute rate limit'),
      "Claude's limit for your key was reached for now (Number of request tokens has exceeded your per-minute rate limit). Try again in a minute."],
    [anError(529, 'Overloaded'), 'Claude is busy right now. Try again in a moment.'],
    [status(503, 'upstream connect error'), 'Claude is busy right now. Try again in a moment.'],
    [status(502, '<html>\n  <body>Bad   gateway</body>\n</html>'), 'Claude said: Bad gateway'],
    [status(500, ''), 'Claude said: HTTP 500'],
    [anError(400, 'x'.repeat(300)), 'Claude said: ' + 'x'.repeat(199) + '…'],
  ];
  for (const [i, [answer, words]] of cases.entries()) {
    api.reply(answer);
    await host.send('try ' + i);
    assert.equal(await host.words('a' + (i + 1)), words);
  }
  api.reply(stream(saying('Working again.')));
  await host.send('once more');
  assert.equal(await host.words('a' + (cases.length + 1)), 'Working again.');
  assert.deepEqual(api.posts().at(-1).body.messages.map(question), ['once more']);
  assert.equal(api.posts().length - from, cases.length + 1);
  await host.close();
});

test('a refused key disconnects: the key is gone, "/" offers Connect Claude, the written answers return', async () => {
  const host = await openWithApi(browser, { connected: true });
  api.reply(anError(401, 'invalid x-api-key'));
  await host.send('hello');
  assert.equal(await host.words('a1'), "Anthropic didn't accept your Claude API key (invalid x-api-key), so I've disconnected it. Type / and choose Connect Claude to connect a working key.");
  assert.equal(await host.kept('tolvane-demo-claude-key'), null);
  assert.equal((await host.calls('settings')).at(-1).args[1], '');
  assert.ok(!(await host.done()).includes('Disconnected Claude'));
  await host.post({ type: 'search', q: 'claude', n: 7 });
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === 7));
  const rows = (await host.calls('searchResults')).filter((c) => c.args[0] === 7).at(-1).args[2];
  assert.deepEqual(rows.map((r) => r.name), ['Connect Claude']);
  const posts = api.posts().length;
  await host.send('write me a poem');
  assert.match(await host.words('a2'), /^I can't write a poem on this page without an AI/);
  assert.equal(api.posts().length, posts);
  await host.close();
});

test('a long conversation is trimmed to at most 40 messages, starting at the user\'s own words', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  // Turn 1 holds four messages (question, tool use, tool result, answer); 18 short turns bring 40.
  api.reply(stream(reply([ev.tool(0, 'tu_c', 'close', ['{}'])], 'tool_use')), stream(saying('Closed it.')));
  for (let i = 2; i <= 20; i++) api.reply(stream(saying('ok ' + i)));
  for (let i = 1; i <= 20; i++) {
    await host.send('turn ' + i);
    await host.words('a' + i);
  }
  const posts = api.posts().slice(from);
  assert.equal(posts.length, 21);
  assert.equal(posts[19].body.messages.length, 39);      // turn 19 ends with 40 kept
  const last = posts[20].body.messages;                   // turn 20 makes 41, trimmed to begin at turn 2
  assert.equal(last.length, 37);
  assert.equal(question(last[0]), 'turn 2');
  assert.equal(question(last.at(-1)), 'turn 20');
  await host.close();
});

test('stopped mid-answer: the words stay and say so, the next message goes at once and Claude reads what it said', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  const events = reply([ev.text(0, 'One, ', 'two, ', 'three')]);
  api.reply(stream(events, { gate: new Promise(() => {}), gateAt: 4 }), stream(saying('Four.')));
  await host.send('count to ten');
  await host.send('go on');
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[0] === 'a1' && c.args[1] === 'two, '));
  await host.post({ type: 'stop' });
  assert.equal(await host.words('a1'), 'One, two, \n\nYou stopped this answer.');
  assert.equal(await host.words('a2'), 'Four.');
  const next = api.posts()[from + 1].body.messages;
  assert.deepEqual(next.slice(1, 3), [{ role: 'assistant', content: [{ type: 'text', text: 'One, two,' }] },
    { role: 'user', content: next[2].content }]);
  assert.match(next[2].content, /\] go on$/);
  await host.close();
});
