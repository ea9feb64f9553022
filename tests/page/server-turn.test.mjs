// A model server's turns, streamed over real HTTP: words as they come, tool calls gathered from pieces
// and run as Claude's are, the fall-back for servers without tools, failures in words, and who answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApi, openWithApi, stream as claudeStream, saying, KEY } from './claude-fixture.mjs';
import { sharedServer, stream, apiError, status, chunk, answer, calling, connectedTo, callsAs, thinkingAs, endless }
  from './server-fixture.mjs';

const server = sharedServer();
const { api, browser } = sharedApi();

const connected = (opts = {}) => openWithApi(browser, { ...opts, storage: { ...connectedTo(server), ...opts.storage } });
// The conversation a request sent after its system prompt, each question's clock taken off.
const talkOf = (post) => post.body.messages.slice(1).map((m) =>
  (m.role === 'user' ? { ...m, content: m.content.replace(/^\[[^\]]+\] /, '') } : m));

test('words reach the screen as they arrive, reasoning left out; the request carries the prompt and the tools as functions', async () => {
  const host = await connected();
  let release;
  const gate = new Promise((r) => { release = r; });
  const chunks = [chunk.role(), chunk.reasoning('They greet me; '), chunk.reasoning('answer warmly.'),
    chunk.text('Hello'), chunk.text(' there, '), chunk.text('Zoë 👋'), chunk.finish()];
  server.reply(stream(chunks, { gate, gateAt: 4 }));
  await host.send('hi');
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[1] === 'Hello'));
  assert.equal((await host.calls('aiDone')).length, 0, 'the answer is still streaming');
  release();
  assert.equal(await host.words('a1'), 'Hello there, Zoë 👋');

  const [post] = server.posts();
  assert.deepEqual(Object.keys(post.body), ['model', 'stream', 'messages', 'max_tokens', 'tools']);
  assert.deepEqual([post.body.model, post.body.stream, post.body.max_tokens], ['library/llama3.2:latest', true, 8192]);
  assert.equal(post.headers.authorization, undefined);
  const system = post.body.messages[0];
  assert.equal(system.role, 'system');
  assert.match(system.content, /^You are Tolvane: llama3\.2, running a whole computer\. .*in the person's web browser, with their own model server\./);
  assert.match(system.content, /play YouTube videos \(play_youtube\), .*set the volume of what's playing \(set_volume\) and close what's open \(close\)\. /);
  assert.ok(!/web_search|search the web|Claude API key/.test(system.content));
  assert.deepEqual(post.body.tools.map((t) => [t.type, t.function.name]), ['play_youtube', 'show_map', 'show_page', 'open_website',
    'open_message', 'open_file', 'make_timer', 'set_volume', 'close', 'set_name', 'set_place'].map((n) => ['function', n]));
  const timer = post.body.tools.find((t) => t.function.name === 'make_timer').function;
  assert.deepEqual(timer, { name: 'make_timer', description: 'Put a countdown timer between the sidebars.',
    parameters: { type: 'object', properties: { minutes: { type: 'integer', minimum: 1, maximum: 180 } }, required: ['minutes'] } });

  server.reply(stream(answer('Sure.')));
  await host.send('and again');
  await host.words('a2');
  const next = server.posts()[1];
  assert.equal(next.body.messages[0].content, system.content);
  assert.deepEqual(talkOf(next), [
    { role: 'user', content: 'hi' },
    { role: 'assistant', content: 'Hello there, Zoë 👋' },
    { role: 'user', content: 'and again' },
  ]);
  assert.deepEqual(host.errors, []);
  await host.close();
});

// What a reader must put up with: comments, chunks with no choices (usage), a role-only delta, data that
// is not JSON, multi-byte characters, and no [DONE] at the end.
const ROUGH = [
  ': keep-alive\n\n',
  chunk.role(),
  chunk.text('Grüße, '),
  'data: {not json\n\n',
  { id: 'x', object: 'chat.completion.chunk', choices: [], usage: { prompt_tokens: 3 } },
  chunk.text('東京 '),
  chunk.text('🎌'),
  chunk.finish(),
];

test('one stream read a byte at a time and in one piece gives the same screen and the same conversation', async () => {
  const outcomes = [];
  for (const pieces of [1, 'whole', 'random']) {
    server.reset();
    const host = await connected();
    const from = server.posts().length;
    server.reply(stream(ROUGH, { pieces, delay: 0, done: false }), stream(answer('ok')));
    await host.send('greet me');
    const words = await host.words('a1');
    await host.send('thanks');
    await host.words('a2');
    outcomes.push({ words, talk: talkOf(server.posts()[from + 1]) });
    await host.close();
  }
  assert.equal(outcomes[0].words, 'Grüße, 東京 🎌');
  assert.deepEqual(outcomes[0].talk[1], { role: 'assistant', content: 'Grüße, 東京 🎌' });
  assert.deepEqual(outcomes[1], outcomes[0]);
  assert.deepEqual(outcomes[2], outcomes[0]);

  // A server that answers in one piece, not streamed after all, is read as well.
  const host = await connected();
  server.reply(status(200, { id: 'c', object: 'chat.completion', choices: [{ index: 0, finish_reason: 'stop',
    message: { role: 'assistant', content: 'Grüße, 東京 🎌', reasoning_content: 'Be brief.' } }] }));
  await host.send('greet me');
  assert.equal(await host.words('a1'), 'Grüße, 東京 🎌');
  await host.close();
});

test('tool calls gathered from pieces run as Claude\'s do; results go back as tool messages, in order', async () => {
  const host = await connected();
  // Two calls whose pieces interleave, their names and arguments split mid-token.
  const interleaved = [chunk.role(), chunk.text('Setting it'),
    chunk.call(0, { id: 'call_a', name: 'make_' }), chunk.call(1, { id: 'call_b', name: 'set_n', args: '{"na' }),
    chunk.call(0, { name: 'timer', args: '{"min' }), chunk.call(1, { name: 'ame', args: 'me": "Zoë"}' }),
    chunk.call(0, { args: 'utes": 25}' }), chunk.call(2, { id: 'call_c', name: 'fly', args: '{}' }),
    chunk.finish('tool_calls')];
  server.reply(stream(interleaved), stream(answer('done.')));
  await host.send('a 25 minute timer, and call me Zoë');
  assert.equal(await host.words('a1'), 'Setting it done.');
  assert.deepEqual(talkOf(server.posts()[1]).slice(1), [
    { role: 'assistant', content: 'Setting it', tool_calls: [
      { id: 'call_a', type: 'function', function: { name: 'make_timer', arguments: '{"minutes":25}' } },
      { id: 'call_b', type: 'function', function: { name: 'set_name', arguments: '{"name":"Zoë"}' } },
      { id: 'call_c', type: 'function', function: { name: 'fly', arguments: '{}' } },
    ] },
    { role: 'tool', tool_call_id: 'call_a', content: 'A 25-minute timer is on the screen, with Start and Reset.' },
    { role: 'tool', tool_call_id: 'call_b', content: 'Kept: the greeting calls them Zoë now.' },
    { role: 'tool', tool_call_id: 'call_c', content: "There's no tool called fly here." },
  ]);
  assert.deepEqual((await host.done()).slice(-2), ['Made a timer', 'Set your name to Zoë']);
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['content', 'Timer']);

  // A turn makes at most eight requests, as Claude's do.
  const from = server.posts().length;
  for (let i = 1; i <= 9; i++) server.reply(stream([chunk.text('r' + i), ...calling(['c' + i, 'close', '{}']).slice(1)]));
  await host.send('keep closing');
  assert.equal(await host.words('a2'), 'r1 r2 r3 r4 r5 r6 r7 r8');
  assert.equal(server.posts().length - from, 8);
  await host.close();
});

test('a server that refuses tools is asked again without them, said once, and goes without from then on', async () => {
  const host = await connected();
  server.reply(
    apiError(400, 'registry.example/library/llama3.2:latest does not support tools'),
    stream(answer('Plain words.')),
    stream(answer('Still plain.')),
  );
  await host.send('open the map of Oslo');
  assert.equal(await host.words('a1'), "(llama3.2 can't use tools on this server, so it answers in words only.)\n\nPlain words.");
  await host.send('and now?');
  assert.equal(await host.words('a2'), 'Still plain.');
  const [refused, again, later] = server.posts();
  assert.ok(refused.body.tools.length > 0);
  assert.equal(again.body.tools, undefined);
  assert.deepEqual(again.body.messages.slice(1), refused.body.messages.slice(1));
  assert.match(again.body.messages[0].content, /gives you no tools/);
  assert.equal(later.body.messages[0].content, again.body.messages[0].content);
  assert.equal(later.body.tools, undefined);
  await host.close();
});

test('failures are told in words, after what was shown; the failed turn leaves the conversation', async () => {
  const host = await connected();
  const cases = [
    [stream([chunk.role(), chunk.text('Half an ans'), { error: { message: 'upstream   model\ncrashed', type: 'server_error', code: 500 } }]),
      'Half an ans\n\nThe model server said: upstream model crashed'],
    [apiError(404, 'model "library/llama3.2:latest" not found'),
      'The model server has no model called “library/llama3.2:latest” any more (model "library/llama3.2:latest" not found).'],
    [apiError(429, 'Rate limit reached'), 'The model server takes no more for now (Rate limit reached). Try again in a minute.'],
    [status(503, 'Loading model'), 'The model server is busy right now. Try again in a moment.'],
    [status(500, { detail: 'CUDA out of memory' }), 'The model server said: CUDA out of memory'],
    [status(502, ''), 'The proxy in front of the model server got no answer from it (HTTP 502). Is the server running?'],
  ];
  for (const [i, [reply, words]] of cases.entries()) {
    server.reply(reply);
    await host.send('try ' + i);
    const said = await host.words('a' + (i + 1));
    assert.equal(said, words);
  }
  server.reply(stream(answer('Working again.')));
  await host.send('once more');
  assert.equal(await host.words('a' + (cases.length + 1)), 'Working again.');
  assert.deepEqual(talkOf(server.posts().at(-1)), [{ role: 'user', content: 'once more' }]);
  await host.close();
});

test('a connection that closes mid-answer keeps what was said, cut off in words, so "go on" goes on from it', async () => {
  const host = await connected();
  let cut;
  server.reply(stream([chunk.role(), chunk.text('The first half of')], { cut: new Promise((r) => { cut = r; }) }),
    stream(answer('the second half.')));
  await host.send('tell me a story');
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[1] === 'The first half of'));
  cut();
  assert.equal(await host.words('a1'), 'The first half of\n\nThe answer was cut off: the stream from llama3.2 ended ' +
    'before it finished. Say “go on” and it carries on.');
  await host.send('go on');
  assert.equal(await host.words('a2'), 'the second half.');
  assert.deepEqual(talkOf(server.posts()[1]), [{ role: 'user', content: 'tell me a story' },
    { role: 'assistant', content: 'The first half of' }, { role: 'user', content: 'go on' }]);
  await host.close();
});

test('trimming never leaves tool results leading the conversation', async () => {
  const host = await connected();
  // Turn 1 holds four messages (question, tool call, its result, answer) and 18 short turns bring 40; turn 20
  // makes 41, and cutting the oldest would leave the call's tool result in front.
  server.reply(stream(calling(['c1', 'close', '{}'])), stream(answer('Closed it.')));
  for (let i = 2; i <= 20; i++) server.reply(stream(answer('ok ' + i)));
  for (let i = 1; i <= 20; i++) {
    await host.send('turn ' + i);
    await host.words('a' + i);
  }
  const last = talkOf(server.posts().at(-1));
  assert.ok(last.length <= 40);
  assert.deepEqual(last[0], { role: 'user', content: 'turn 2' });
  assert.equal(last.at(-1).content, 'turn 20');
  await host.close();
});

test('Claude answers while connected, the model server when Claude is not', async () => {
  const host = await connected({ connected: true });
  api.reply(claudeStream(saying('Claude here.')));
  await host.send('who are you?');
  assert.equal(await host.words('a1'), 'Claude here.');
  assert.equal(server.posts().length, 0);
  await host.post({ type: 'search', q: '', n: 1 });
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === 1));
  const rows = (await host.calls('searchResults')).at(-1).args[2].map((r) => r.name);
  assert.deepEqual(rows.slice(0, 2), ['Disconnect Claude', 'Disconnect llama3.2']);

  await host.post({ type: 'account', form: 'claude-off', values: {} });
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'accountForm').at(-1)?.args[0] === null);
  server.reply(stream(answer('The model server here.')));
  await host.send('and now?');
  assert.equal(await host.words('a2'), 'The model server here.');
  assert.equal(api.posts().length, 1);
  assert.ok(!api.posts()[0].headers.authorization && !JSON.stringify(api.posts()[0]).includes(server.address));
  assert.equal(server.posts()[0].headers['x-api-key'], undefined);
  assert.ok(!JSON.stringify(server.posts()).includes(KEY));
  await host.close();
});

// The shapes real servers stream, through the stand-in: each server's tool calls, and thinking in each place
// servers put it.
const TWO_CALLS = [['call_a1', 'set_name', '{"name": "Robin"}'], ['call_b2', 'set_place', '{"place": "Oslo"}']];

test('tool calls as OpenAI, Ollama and llama.cpp stream them: each call run on its own', async () => {
  for (const [kind, calls] of Object.entries(callsAs)) {
    server.reset();
    const host = await connected();
    server.reply(stream([chunk.role(), ...calls(...TWO_CALLS), chunk.finish(kind === 'ollama' ? 'stop' : 'tool_calls')]),
      stream(answer('Kept both.')));
    await host.send('I am Robin, from Oslo');
    assert.equal(await host.words('a1'), 'Kept both.', kind);
    const [kept, ...results] = talkOf(server.posts()[1]).slice(1);
    assert.deepEqual(kept.tool_calls.map((c) => [c.id, c.function.name, c.function.arguments]),
      [['call_a1', 'set_name', '{"name":"Robin"}'], ['call_b2', 'set_place', '{"place":"Oslo"}']], kind);
    assert.deepEqual(results.map((r) => r.tool_call_id), ['call_a1', 'call_b2'], kind);
    assert.deepEqual(await host.done(), ['Set your name to Robin', 'Set your place to Oslo'], kind);
    await host.close();
  }
});

test('thinking, in tags or in its own field, is never shown and never sent back; the answer shows as thinking', async () => {
  for (const [kind, thinking] of Object.entries(thinkingAs)) {
    server.reset();
    const host = await connected();
    server.reply(stream([chunk.role(), ...thinking('They greet me, so I greet them back.'), chunk.text('Hello'),
      chunk.text(' <b>you</b>.'), chunk.finish()]), stream(answer('Sure.')));
    await host.send('hi');
    assert.equal(await host.words('a1'), 'Hello <b>you</b>.', kind);
    // Nothing came before the first word, so the answer showed as thinking until then.
    assert.deepEqual((await host.calls('ai')).map((c) => c.args[1]), ['Hello', ' <b>you</b>.'], kind);
    await host.send('again');
    await host.words('a2');
    assert.deepEqual(talkOf(server.posts()[1])[1], { role: 'assistant', content: 'Hello <b>you</b>.' }, kind);
    await host.close();
  }
});

test('garbled arguments go back to the model as an error, and calls cut off by the length limit are not run', async () => {
  const host = await connected({ storage: { 'tolvane-demo-name': 'Robin' } });
  server.reply(
    stream([chunk.role(), ...callsAs.openai(['c1', 'set_name', "{'name': 'Robbie'}"]), chunk.finish('tool_calls')]),
    stream(answer('Let me try that again.')),
    stream([chunk.role(), chunk.text('Renaming you '), ...callsAs.openai(['c2', 'set_name', '{"name": "Rob']),
      chunk.finish('length')]),
  );
  await host.send('call me Robbie');
  assert.equal(await host.words('a1'), 'Let me try that again.');
  const [, result] = talkOf(server.posts()[1]).slice(1);
  assert.equal(result.tool_call_id, 'c1');
  assert.match(result.content, /^The arguments were not valid JSON: .+\(\{'name': 'Robbie'\}\)$/);
  assert.deepEqual(talkOf(server.posts()[1])[1].tool_calls[0].function.arguments, '{}');

  await host.send('call me Rob');
  assert.equal(await host.words('a2'), 'Renaming you \n\nThe answer was cut off: llama3.2 reached the length an answer ' +
    'may have (its thinking counts too). Say “go on” and it carries on.');
  assert.equal(server.posts().length, 3, 'nothing more was asked');
  assert.equal(await host.kept('tolvane-demo-name'), 'Robin');
  assert.deepEqual(await host.done(), []);
  await host.close();
});

test('a malformed call is asked again once, with tools, its words apart; a model without tools goes without', async () => {
  const host = await connected();
  const malformed = { error: { message: 'error parsing tool call: raw=\'{"place": Oslo}\', err=invalid character', code: 500 } };
  server.reply(
    stream([chunk.role(), chunk.text('Let me put the map up. '), malformed]),
    stream(answer('Here is Oslo.')),
    stream(answer('And again.')),
  );
  await host.send('show me Oslo on a map');
  await host.words('a1');
  const drawn = (await host.frame.evaluate(() => window.__co.filter((c) => ['ai', 'activity'].includes(c.name))))
    .map((c) => [c.name, c.args[1]]);
  assert.deepEqual(drawn, [['ai', 'Let me put the map up. '],
    ['activity', 'A tool call came back garbled, so I asked again'], ['ai', 'Here is Oslo.']]);
  await host.send('thanks');
  await host.words('a2');
  const [failed, again, later] = server.posts();
  assert.ok(failed.body.tools && again.body.tools && later.body.tools, 'tools stay on');
  assert.deepEqual(talkOf(later).slice(1, 2), [{ role: 'assistant', content: 'Here is Oslo.' }]);

  // Refused twice over: asked again only once.
  server.reply(apiError(500, 'error parsing tool call: raw=x'), apiError(500, 'error parsing tool call: raw=y'));
  await host.send('and Bergen?');
  assert.equal(await host.words('a3'), 'The model server said: error parsing tool call: raw=y');
  assert.equal(server.posts().length, 5);
  await host.close();
});

test('the silence watch waits for words, not keep-alives: a server that only keeps the line open is given up', async () => {
  const host = await connected({ timers: true });
  const alive = endless(null, 20);
  server.reply(alive);
  await host.send('hello?');
  const sent = async (n) => { while (alive.sent < n) await new Promise((r) => setTimeout(r, 20)); };
  await sent(1);
  await host.page.clock.runFor(100_000);
  await sent(alive.sent + 3);   // keep-alives come in meanwhile
  await host.page.clock.runFor(21_000);
  assert.equal(await host.words('a1'), 'The model server said nothing for 2 minutes, so I stopped waiting.');
  assert.ok(server.posts()[0].closed);
  await host.close();
});

test('a stream that goes on and on: stopped, it keeps its words and says so, and the next message goes at once', async () => {
  const host = await connected();
  server.reply(endless('and so on '), stream(answer('Right away.')));
  await host.send('count forever');
  await host.send('something else');
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'ai' && c.args[0] === 'a1').length >= 3);
  await host.post({ type: 'stop' });
  const words = await host.words('a1');
  assert.match(words, /^(and so on )+\n\nYou stopped this answer\.$/);
  assert.equal(await host.words('a2'), 'Right away.');
  const [first, second] = server.posts();
  assert.ok(first.closed, 'the request was aborted');
  const said = words.replace(/\n\nYou stopped this answer\.$/, '').trim();
  assert.deepEqual(talkOf(second).slice(0, 3),
    [{ role: 'user', content: 'count forever' }, { role: 'assistant', content: said }, { role: 'user', content: 'something else' }]);
  await host.close();
});

test('disconnecting aborts the running request and ends the waiting turns in words; the next goes to who answers now', async () => {
  const host = await connected();
  server.reply(endless('and so on '));
  await host.send('count forever');
  await host.send('second');
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[0] === 'a1'));
  await host.post({ type: 'account', form: 'server-off', values: {} });
  assert.match(await host.words('a1'), /^(and so on )+\n\nllama3\.2 was disconnected, so the answer ends here\.$/);
  assert.equal(await host.words('a2'), 'llama3.2 was disconnected before it answered.');
  assert.ok(server.posts()[0].closed);
  assert.equal(server.posts().length, 1);
  await host.send('third');
  assert.ok((await host.words('a3')).length > 0);
  assert.equal(server.posts().length, 1);
  await host.close();
});

test('two presses of Stop, a double click apart: the answer being written stops, never the one waiting after it', async () => {
  const host = await connected();
  let release;
  server.reply(endless('and so on '), stream(answer('The second answer.'), { gate: new Promise((r) => { release = r; }), gateAt: 1 }));
  await host.send('count forever');
  await host.send('then this');
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'ai' && c.args[0] === 'a1').length >= 2);
  // The second press comes once the first answer is over on the screen, and the next one shows there instead.
  const stops = await host.frame.evaluate(async () => {
    const channel = window.webkit.messageHandlers.tolvaneHost;
    const posted = [];
    const post = channel.postMessage;
    channel.postMessage = (s) => { posted.push(JSON.parse(s)); return post.call(channel, s); };
    const stop = document.getElementById('stop');
    stop.click();
    while (!window.__co.some((c) => c.name === 'aiDone' && c.args[0] === 'a1')) await new Promise((r) => setTimeout(r, 2));
    stop.click();
    return posted.filter((m) => m.type === 'stop').map((m) => m.id);
  });
  assert.deepEqual(stops, ['a1', 'a1']);
  await until(() => server.posts().length === 2, 'the next answer asked for');
  release();
  assert.match(await host.words('a1'), /^(and so on )+\n\nYou stopped this answer\.$/);
  assert.equal(await host.words('a2'), 'The second answer.');
  await host.close();
});

// Waits until `check()` holds, looking again every 20 ms; a state that never comes fails the test, as a
// wait for the page does.
async function until(check, what) {
  for (let tries = 0; tries < 1500; tries++) {
    const found = await check();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 20));
  }
  return assert.fail('never: ' + what);
}

// Every kept record, straight from the database the page uses.
const keptRecords = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const request = indexedDB.open(localStorage.getItem('tolvane-conversation-db') || 'tolvane-conversation');
  request.onsuccess = () => {
    const all = request.result.transaction('messages').objectStore('messages').getAll();
    all.onsuccess = () => { request.result.close(); resolve(all.result); };
    all.onerror = () => reject(all.error);
  };
  request.onerror = () => reject(request.error);
}));

test('forgetting the conversation during an answer stops it: nothing of it shows, is kept or is sent again', async () => {
  const host = await connected();
  const alive = endless('and so on ');
  server.reply(alive, stream(answer('Hello again.')));
  await host.send('count forever');
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'ai' && c.args[0] === 'a1').length >= 3);
  await host.post({ type: 'account', form: 'kept-forget', values: {} });
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'clear'));
  await until(() => server.posts()[0].closed, 'the answer\'s request aborted');
  await host.send('hello');
  assert.equal(await host.words('a2'), 'Hello again.');
  const afterClear = await host.page.evaluate(() => window.__co.slice(window.__co.findIndex((c) => c.name === 'clear')));
  assert.deepEqual(afterClear.filter((c) => c.args[0] === 'a1'), [], 'nothing more of the answer shows');
  assert.deepEqual(talkOf(server.posts()[1]), [{ role: 'user', content: 'hello' }]);
  const kept = await until(async () => {
    const records = await keptRecords(host.page);
    return records.some((r) => r.text === 'Hello again.' && !r.cut) && records;
  }, 'the next answer kept');
  assert.deepEqual(kept.map((r) => [r.role, r.text]).sort(), [['assistant', 'Hello again.'], ['user', 'hello']]);
  await host.close();
});
