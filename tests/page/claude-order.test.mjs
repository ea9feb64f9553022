// Claude's turns one at a time: messages sent during an answer, during a tool round and in quick
// succession wait their turn, and every request holds a well-formed conversation. Every turn ends in
// words, whatever the response's stop reason.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApi, openWithApi, stream, ev, reply, saying } from './claude-fixture.mjs';

const { api, browser } = sharedApi();

const question = (m) => typeof m.content === 'string' && m.content.replace(/^\[[^\]]+\] /, '');

// Roles take turns from the user's first words, and each tool use is answered in the very next message.
function assertWellFormed(messages) {
  messages.forEach((m, i) => assert.equal(m.role, i % 2 ? 'assistant' : 'user', `message ${i} of ${JSON.stringify(messages)}`));
  messages.forEach((m, i) => {
    const uses = Array.isArray(m.content) ? m.content.filter((b) => b.type === 'tool_use').map((b) => b.id) : [];
    if (!uses.length) return;
    const next = messages[i + 1];
    const answered = next && Array.isArray(next.content) ? next.content.filter((b) => b.type === 'tool_result').map((b) => b.tool_use_id) : [];
    assert.deepEqual(answered, uses, `the tool uses of message ${i}`);
  });
}

const deferred = () => {
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  return { gate, open };
};

test('a message sent while an answer streams shows at once, waits, and is answered after it', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  const held = deferred();
  api.reply(stream(saying('First ', 'answer.'), { gate: held.gate, gateAt: 3 }), stream(saying('Second answer.')));
  await host.send('one');
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[0] === 'a1'));
  await host.send('two');
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'aiStart').length === 2);
  assert.deepEqual((await host.calls('user')).map((c) => c.args[1]), ['one', 'two']);
  assert.equal(api.posts().length, from + 1);
  held.open();
  assert.equal(await host.words('a1'), 'First answer.');
  assert.equal(await host.words('a2'), 'Second answer.');
  const second = api.posts()[from + 1].body.messages;
  assertWellFormed(second);
  assert.deepEqual(second.map(question), ['one', false, 'two']);
  assert.deepEqual(second[1].content, [{ type: 'text', text: 'First answer.' }]);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, a message sent while find_files waits for the shell is answered after the tool round', async () => {
  const host = await openWithApi(browser, { connected: true, app: true });
  const from = api.posts().length;
  // The shell's search is held until the test lets it answer.
  await host.page.evaluate(() => {
    const invoke = window.shellBridge.invoke;
    window.shellBridge.invoke = (command, args) => (command !== 'search_files' ? invoke(command, args)
      : new Promise((resolve) => { window.__search = () => resolve(invoke(command, args)); }));
  });
  await host.answerShell({ search_files: [{ name: 'Taxes 2025.pdf', path: '/home/robin/Documents/Taxes 2025.pdf', where: '~/Documents', kind: 'PDF', ts: 1 }] });
  api.reply(
    stream(reply([ev.text(0, 'Looking.'), ev.tool(1, 'tu_f', 'find_files', ['{"query":"taxes"}'])], 'tool_use')),
    stream(saying('It is in Documents.')),
    stream(saying('You are welcome.')),
  );
  await host.send('where are my taxes?');
  await host.page.waitForFunction(() => typeof window.__search === 'function');
  await host.send('thanks');
  await host.waitFor('user', 2);
  assert.equal(api.posts().length, from + 1);
  await host.page.evaluate(() => window.__search());
  assert.equal(await host.words('a1'), 'Looking. It is in Documents.');
  assert.equal(await host.words('a2'), 'You are welcome.');
  const [, round, next] = api.posts().slice(from);
  assertWellFormed(round.body.messages);
  assertWellFormed(next.body.messages);
  assert.deepEqual(next.body.messages.map(question), ['where are my taxes?', false, false, false, 'thanks']);
  await host.close();
});

test('three messages in quick succession: answered in order, each with the answers before it', async () => {
  const host = await openWithApi(browser, { connected: true });
  const from = api.posts().length;
  api.reply(
    stream(reply([ev.tool(0, 'tu_c', 'close', ['{}'])], 'tool_use')), stream(saying('Closed.')),
    stream(saying('Two.')),
    stream(saying('Three.')),
  );
  await Promise.all([host.send('first'), host.send('second'), host.send('third')]);
  assert.equal(await host.words('a1'), 'Closed.');
  assert.equal(await host.words('a2'), 'Two.');
  assert.equal(await host.words('a3'), 'Three.');
  const posts = api.posts().slice(from);
  assert.equal(posts.length, 4);
  posts.forEach((p) => assertWellFormed(p.body.messages));
  assert.deepEqual(posts[3].body.messages.map(question), ['first', false, false, false, 'second', false, 'third']);
  await host.close();
});

test('every turn ends in words: cut off, declined, ended early, nothing back, a tool use cut short; the next request stays well formed', async () => {
  const host = await openWithApi(browser, { connected: true });
  const CUT = 'The answer was cut off: Claude reached the length an answer may have (its thinking counts too). Say “go on” and it carries on.';
  const cases = [
    [reply([ev.thinking(0, 'Long thoughts.', 'sig-t')], 'max_tokens'), CUT],
    [reply([ev.text(0, 'Half an ans')], 'max_tokens'), 'Half an ans\n\n' + CUT],
    [reply([ev.text(0, 'Let me close'), ev.tool(1, 'tu_x', 'close', ['{"a'])], 'max_tokens'), 'Let me close\n\n' + CUT],
    [reply([], 'refusal'), 'Claude declined to answer that.'],
    [reply([ev.text(0, 'The list goes: one, two, th')], 'model_context_window_exceeded'), 'The list goes: one, two, th\n\n' +
      'The answer was cut off: the conversation has grown longer than Claude can take in at once.'],
    [[ev.start(), ...ev.text(0, 'The list goes: one, two, th').slice(0, 2)], 'The list goes: one, two, th\n\n' +
      'The answer was cut off: the stream from Claude ended before it finished. Say “go on” and it carries on.'],
    [reply([ev.text(0, 'Well')], 'a_reason_to_come'), 'Well\n\nThe answer stopped early: Claude gave the reason “a_reason_to_come”.'],
    [reply([ev.text(0, '  ')], 'end_turn'), 'Nothing came back from Claude. Try asking again.'],
  ];
  for (const [i, [events, words]] of cases.entries()) {
    api.reply(stream(events));
    await host.send('ask ' + i);
    assert.equal((await host.words('a' + (i + 1))).trim(), words, 'case ' + i);
  }
  api.reply(stream(saying('Fine.')));
  await host.send('go on');
  assert.equal(await host.words('a' + (cases.length + 1)), 'Fine.');
  const last = api.posts().at(-1).body.messages;
  assertWellFormed(last);
  assert.deepEqual(last[1].content, [{ type: 'text', text: '…' }]);
  assert.ok(!JSON.stringify(last).includes('tu_x'));
  const shown = await host.page.evaluate(() => document.querySelectorAll('#log > .ai:not(.hello)').length);
  assert.equal(shown, cases.length + 1);   // no answer removed as empty
  await host.close();
});

test('a turn that runs out of requests in a tool round ends in words, and the next one still takes turns', async () => {
  const host = await openWithApi(browser, { connected: true });
  for (let i = 1; i <= 8; i++) api.reply(stream(reply([ev.tool(0, 'tu_' + i, 'close', ['{}'])], 'tool_use')));
  api.reply(stream(saying('Here.')));
  await host.send('close everything');
  assert.equal(await host.words('a1'), 'I stopped there: that took more steps than one message may. Say “go on” to carry on.');
  await host.send('go on');
  assert.equal(await host.words('a2'), 'Here.');
  assertWellFormed(api.posts().at(-1).body.messages);
  await host.close();
});
