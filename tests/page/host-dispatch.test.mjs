// Every screen message the host handles, and what it keeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open } from './host-fixture.mjs';

const browser = sharedBrowser();

const argsOf = async (host, name) => (await host.calls(name)).map((c) => c.args);

test('a sent text shows at once, and its answer streams in small pieces in the order sent', async () => {
  const host = await open(browser);
  await host.post('{"type": "send", "text": ');            // not JSON: dropped without a word
  await host.post({ type: 'send', text: 'write me a poem about kites' });
  await host.post({ type: 'send', text: 'and one about the sea' });
  await host.post({ type: 'no_such_type' });

  const first = await host.answer('a1');
  assert.match(first, /^I can't write a poem on this page without an AI: my answers here are written in advance\. /);
  assert.match(await host.answer('a2'), /^I can't answer that on this page/);
  const users = await argsOf(host, 'user');
  assert.deepEqual(users.map((u) => [u[1], u[2]]), [['write me a poem about kites', true], ['and one about the sea', true]]);
  assert.match(users[0][0], /^u[0-9a-z]+$/);

  const pieces = (await argsOf(host, 'ai')).filter((a) => a[0] === 'a1').map((a) => Array.from(a[1]).length);
  assert.ok(pieces.slice(0, -1).every((n) => n >= 3 && n <= 8), String(pieces));
  // The user's message shows before its answer starts, and the answer ends after its last piece.
  const all = await host.calls();
  const at = (name, arg, i = 1) => all.findIndex((c) => c.name === name && c.args[i] === arg);
  const lastPiece = all.findLastIndex((c) => c.name === 'ai' && c.args[0] === 'a1');
  const steps = [at('user', 'write me a poem about kites'), at('aiStart', 'a1', 0), lastPiece, at('aiDone', 'a1', 0)];
  assert.ok(steps.every((i, k) => i >= 0 && (k === 0 || i > steps[k - 1])), String(steps));
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('pins and panels are kept, and come back with the lists at the next visit', async () => {
  const host = await open(browser);
  await host.post({ type: 'pin', list: 'done', id: 'd2', on: true });
  await host.post({ type: 'pin', list: 'messages', id: 'm3', on: true });
  await host.post({ type: 'pin', list: 'messages', id: 'm1', on: true });
  await host.post({ type: 'pin', list: 'messages', id: 'm1', on: false });
  await host.post({ type: 'panels', left: false, right: 1 });
  await host.frame.waitForFunction(() => localStorage.getItem('tolvane-demo-panels'));
  const pins = await host.kept('tolvane-demo-pins');
  assert.deepEqual(Object.keys(pins.messages), ['m3']);
  assert.deepEqual(await host.kept('tolvane-demo-panels'), { left: false, right: true });

  await host.page.reload();
  await host.waitFor('doneList');
  assert.deepEqual(await argsOf(host, 'panels'), [[{ left: false, right: true }]]);
  const done = (await argsOf(host, 'doneList'))[0][0];
  assert.deepEqual(done.filter((e) => e.pinned).map((e) => [e.id, e.pinned]), [['d2', pins.done.d2]]);
  const messages = (await argsOf(host, 'messagesList'))[0][0];
  assert.deepEqual(messages.filter((m) => m.pinned).map((m) => m.id), ['m3']);
  await host.close();
});

test('feedback keeps the last 100 records, clipped, and nothing else', async () => {
  const old = Array.from({ length: 100 }, (_, i) => ({ ts: i, good: true, on: true, prompt: 'p' + i, answer: 'a' }));
  const host = await open(browser, { storage: { 'tolvane-demo-feedback': old } });
  await host.post({ type: 'feedback', id: 'a1', good: false, on: true, prompt: 'x'.repeat(400), text: '  two\n\nlines ' });
  await host.frame.waitForFunction(() => JSON.parse(localStorage.getItem('tolvane-demo-feedback')).length === 100
    && JSON.parse(localStorage.getItem('tolvane-demo-feedback'))[0].prompt === 'p1');
  const kept = await host.kept('tolvane-demo-feedback');
  const last = kept.at(-1);
  assert.deepEqual([last.good, last.on, last.answer, Array.from(last.prompt).length], [false, true, 'two lines', 300]);
  assert.ok(last.prompt.endsWith('…'));
  assert.deepEqual(host.outside, []);
  await host.close();
});

test('earlier days, message pages and the accounts sheet', async () => {
  const host = await open(browser);
  await host.post({ type: 'goto', id: 'h1', ts: 123, before: 5 });
  await host.post({ type: 'open_message', id: 'm1' });
  await host.post({ type: 'open_message', id: 'm1' });
  await host.post({ type: 'open_message', id: 'm99' });
  await host.post({ type: 'add_account', provider: 'gmail' });
  await host.waitFor('accountForm');

  const [earlier] = await argsOf(host, 'earlier');
  assert.deepEqual(earlier[0].map((t) => t.id), ['y1', 'ya1', 'y2', 'ya2', 'h1', 'ha1']);
  assert.deepEqual(earlier.slice(1), ['h1', 123]);
  // Opening m1 twice marks it read once, and shows its page both times.
  assert.deepEqual((await argsOf(host, 'message')).map((a) => [a[0].id, a[0].unread]), [['m1', false]]);
  assert.deepEqual(await argsOf(host, 'mode'), [['content', 'Mum'], ['content', 'Mum']]);
  const [[sheet]] = await argsOf(host, 'accountForm');
  assert.deepEqual([sheet.id, sheet.title, sheet.ok, sheet.text[1]], ['accounts', 'Connect an account', 'OK', "The demo can't connect accounts."]);

  await host.post({ type: 'account', form: 'accounts', values: {} });
  await host.post({ type: 'account_cancel', form: 'accounts' });
  await host.waitFor('accountForm', 3);
  assert.deepEqual((await argsOf(host, 'accountForm')).slice(1), [[null], [null]]);
  await host.close();
});

test('the "/" list searches the made-up files, and a file row opens its page', async () => {
  const host = await open(browser);
  const cases = [
    ['', ['Packing list.md', 'Budget 2026.xlsx', 'Beach.jpg', 'Resume.docx', 'Recipes.txt', 'Taxes 2025.pdf'], ''],
    ['documents work', ['Resume.docx'], ''],
    ['kites', [], 'Nothing here matches “kites”.'],
  ];
  for (const [i, [q]] of cases.entries()) await host.post({ type: 'search', q, n: i + 1 });
  await host.waitFor('searchResults', cases.length);
  const results = await argsOf(host, 'searchResults');
  for (const [i, [q, names, note]] of cases.entries()) {
    const [n, asked, items, said] = results[i];
    const files = items.filter((r) => !r.command);   // what can be connected comes first
    assert.deepEqual([n, asked, files.map((r) => r.name), said], [i + 1, q, names, note], q);
  }

  await host.post({ type: 'open_file', path: 'constructor' });   // names no page: nothing happens
  await host.post({ type: 'open_file', path: 'beach' });
  await host.waitFor('mode');
  assert.deepEqual(await argsOf(host, 'mode'), [['content', 'Beach.jpg']]);
  assert.match((await host.viewFrame()).srcdoc, /<svg viewBox="0 0 1600 1000" role="img" aria-label="A beach at sunset, drawn for the demo"/);
  await host.close();
});

test('pinching scales the text, held between 0.6 and 2.2, and keeps the scale', async () => {
  const host = await open(browser);
  await host.post({ type: 'text_scale', factor: 1.5 });
  await host.post({ type: 'text_scale', factor: 10 });
  await host.post({ type: 'text_scale' });
  await host.waitFor('layout', 4);
  assert.deepEqual((await argsOf(host, 'layout')).map((a) => a[0]), [24, 36, 52.8, 52.8]);
  assert.equal(await host.kept('tolvane-demo-scale'), 2.2);
  await host.close();
});

test('in the app, a found file opens through the shell and Actions keep the last 200', async () => {
  const kept = Array.from({ length: 200 }, (_, i) => ({ id: 'k' + i, ts: i, text: 'Old ' + i, prompt_id: '', prompt_ts: i }));
  const host = await open(browser, { setting: 'app', storage: { 'tolvane-app-done': kept } });
  await host.post({ type: 'open_file', path: '/home/robin/Pictures/Beach.jpg' });
  await host.waitFor('done');
  assert.deepEqual((await host.shell('open_file')).map((c) => c.args), [{ path: '/home/robin/Pictures/Beach.jpg' }]);
  const [[entry]] = await argsOf(host, 'done');
  assert.deepEqual([entry.text, entry.prompt_id, entry.prompt_ts === entry.ts], ['Opened Beach.jpg', '', true]);
  const list = await host.kept('tolvane-app-done');
  assert.deepEqual([list.length, list[0].id, list.at(-1).id], [200, 'k1', entry.id]);

  await host.frame.evaluate(() => { window.__answers.open_file = { reject: 'Programs and scripts aren\'t opened from here: open it yourself if you\'re sure.' }; });
  await host.post({ type: 'open_file', path: '/usr/bin/env' });
  await host.waitFor('notice');
  assert.deepEqual(await argsOf(host, 'notice'), [['Programs and scripts aren\'t opened from here: open it yourself if you\'re sure.', 'warn']]);
  await host.close();
});

test('in the app, a name the user gave wins over the account name that arrives later', async () => {
  const host = await open(browser, { setting: 'app', storage: { 'tolvane-demo-name': 'Mary Ann' } });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'about'));
  await host.post({ type: 'panels', left: true, right: true });   // one more turn of the loop after `about`
  await host.frame.waitForFunction(() => localStorage.getItem('tolvane-demo-panels'));
  assert.deepEqual(await argsOf(host, 'settings'), [['Mary Ann', '']]);
  await host.close();
});

test('the sheets say where a key is kept and what the app connects, in words true where the page runs', async () => {
  const sheets = [{ type: 'command', id: 'claude' }, { type: 'command', id: 'server' }, { type: 'add_account' }];
  const words = {
    tab: [
      [/instead of the demo's written answers\./, /^The key stays in this browser and goes only to Anthropic\./],
      [/It stays in this browser and goes only to that server\./],
      [/^On Tolvane, Gmail, Outlook/, /^The demo can't connect accounts\.$/],
    ],
    app: [
      [/instead of the written answers\./, /^The key stays on this computer and goes only to Anthropic\./],
      [/It stays on this computer and goes only to that server\./],
      [/^The app doesn't connect accounts yet: open them as sites, right here \(say “open mail\.google\.com”\)\.$/],
    ],
  };
  for (const setting of ['tab', 'app']) {
    const host = await open(browser, { setting });
    for (const [i, m] of sheets.entries()) {
      await host.post(m);
      await host.waitFor('accountForm', i + 1);
      const text = (await host.calls('accountForm'))[i].args[0].text;
      for (const want of words[setting][i]) assert.ok(text.some((p) => want.test(p)), setting + ': ' + text.join(' | '));
      if (setting === 'app') assert.ok(!text.some((p) => /browser|demo|On Tolvane|in place of a desktop/.test(p)), text.join(' | '));
    }
    await host.close();
  }
});
