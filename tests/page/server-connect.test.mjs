// Connecting a model server of the user's own: the "/" entry, the two sheets, the test request, every
// failure in words with nothing kept, and the key sent to that server alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { sharedBrowser } from './harness.mjs';
import { launchWith, openWithApi } from './claude-fixture.mjs';
import { sharedServer, stream, status, silent, completion, apiError, answer, RECORD, SERVER_KEY } from './server-fixture.mjs';

const server = sharedServer();
const browser = sharedBrowser(() => launchWith(server));

// Submits a sheet and waits for the host's answer to it: the next sheet, or null when it closed.
async function submit(host, form, values) {
  const shown = (await host.calls('accountForm')).length;
  await host.post({ type: 'account', form, values });
  await host.waitFor('accountForm', shown + 1);
  return host.sheet();
}

async function slashRows(host, q, n) {
  await host.post({ type: 'search', q, n });
  await host.page.waitForFunction((k) => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === k), n);
  return (await host.calls('searchResults')).filter((c) => c.args[0] === n).at(-1).args[2];
}

test('connecting: "/" entry, address, a model from the server\'s list, one test request; disconnecting undoes it', async () => {
  const host = await openWithApi(browser);
  const [entry] = await slashRows(host, 'server', 1);
  assert.deepEqual([entry.command, entry.name], ['server', 'Connect a model server']);
  await host.post({ type: 'command', id: 'server' });
  await host.waitFor('accountForm');
  const first = await host.sheet();
  assert.deepEqual([first.id, first.title, first.ok, first.error], ['server', 'Connect a model server', 'Next', '']);
  assert.deepEqual(first.fields.map((f) => [f.name, f.type, f.value]),
    [['address', 'text', 'http://127.0.0.1:11434/v1'], ['key', 'password', ''], ['remember', 'checkbox', false]]);

  // Typed without a scheme and with a slash at the end: the same server.
  const choose = await submit(host, 'server', { address: ` 127.0.0.1:${server.port}/v1/ `, key: '' });
  assert.deepEqual([choose.id, choose.ok], ['server-model', 'Connect']);
  assert.deepEqual(choose.fields, [{ name: 'model', label: 'Model', type: 'select', options: ['library/llama3.2:latest', 'qwen2.5:7b'], value: 'library/llama3.2:latest' }]);
  // The screen draws the list and sends back the one chosen.
  assert.deepEqual(await host.page.$$eval('#sheet-fields select option', (os) => os.map((o) => o.value)), ['library/llama3.2:latest', 'qwen2.5:7b']);
  await host.page.selectOption('#sheet-fields select', 'qwen2.5:7b');
  server.reply(completion());
  const shown = (await host.calls('accountForm')).length;
  await host.page.click('#sheet-ok');
  await host.waitFor('accountForm', shown + 1);
  assert.equal(await host.sheet(), null);

  const [list] = server.requests.filter((r) => r.method === 'GET');
  assert.equal(list.path, '/v1/models');
  assert.equal(list.headers.authorization, undefined);
  const [tried] = server.posts();
  assert.deepEqual(tried.body, { model: 'qwen2.5:7b', messages: [{ role: 'user', content: 'Hi' }], max_tokens: 1 });
  assert.deepEqual(await host.kept(RECORD), { address: server.address, model: 'qwen2.5:7b' });
  assert.equal((await host.done()).at(-1), `Connected qwen2.5:7b (127.0.0.1:${server.port})`);
  const rows = await slashRows(host, '', 2);
  assert.ok(rows.some((r) => r.name === 'Disconnect qwen2.5:7b' && r.where === `Answers now: your model server at 127.0.0.1:${server.port}`), JSON.stringify(rows));

  server.reply(stream(answer('Hello from qwen.')));
  await host.send('hi');
  assert.equal(await host.words('a1'), 'Hello from qwen.');
  await host.post({ type: 'command', id: 'server' });
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'accountForm').at(-1).args[0]?.id === 'server-off');
  assert.equal(await submit(host, 'server-off', {}), null);
  assert.equal(await host.kept(RECORD), null);
  assert.equal((await host.done()).at(-1), 'Disconnected qwen2.5:7b');
  assert.equal((await slashRows(host, 'server', 3))[0].name, 'Connect a model server');
  await host.send('write me a poem');
  assert.match(await host.words('a2'), /^I can't write a poem on this page without an AI/);
  assert.deepEqual(host.errors, []);
  await host.close();
});

// A port with nothing listening on it.
async function closedPort() {
  const s = net.createServer();
  await new Promise((done) => s.listen(0, '127.0.0.1', done));
  const { port } = s.address();
  await new Promise((done) => s.close(done));
  return port;
}

test('every failure of the address sheet is told, with what was typed kept and nothing stored', async () => {
  const host = await openWithApi(browser);
  const origin = new URL(host.page.url()).origin;
  const nothing = `http://127.0.0.1:${await closedPort()}/v1`;
  const cases = [
    { address: 'ftp://example.org/v1', error: "That isn't a server's address: type it like http://127.0.0.1:11434/v1." },
    { address: `http://me:pw@127.0.0.1:${server.port}/v1`, error: 'Put the key in its own field, not in the address.' },
    { address: nothing, error: `Nothing answered at ${nothing}. Is the server running, and is that its address?` },
    { set: { cors: false }, error: `The server at 127.0.0.1:${server.port} is there, but it doesn't let this page (${origin}) use it. Allow this origin in its settings: for Ollama, start it with OLLAMA_ORIGINS=${origin}; other servers call it CORS or allowed origins.` },
    { set: { cors: false }, key: SERVER_KEY, error: /is there, but it doesn't let this page/ },
    { set: { key: SERVER_KEY }, error: `The server at 127.0.0.1:${server.port} wants a key (You didn't provide an API key.).` },
    { set: { key: SERVER_KEY }, key: 'sk-wrong-key-1234', error: `The server at 127.0.0.1:${server.port} didn't accept that key (Incorrect API key provided: …).` },
    { address: `http://127.0.0.1:${server.port}`, error: `The server at 127.0.0.1:${server.port} has no list of models at http://127.0.0.1:${server.port}/models (404 page not found). Such addresses often end in /v1.` },
    { set: { list: status(200, '<html>a web page</html>') }, error: /answered, but not with a list of models/ },
    { set: { models: [] }, error: `The server at 127.0.0.1:${server.port} has no models yet. Add one to it, and try again.` },
  ];
  for (const c of cases) {
    server.reset();
    Object.assign(server.settings, c.set);
    const address = c.address || server.address;
    const sheet = await submit(host, 'server', { address, key: c.key || '' });
    assert.equal(sheet.id, 'server', address);
    if (c.error instanceof RegExp) assert.match(sheet.error, c.error);
    else assert.equal(sheet.error, c.error);
    assert.deepEqual(sheet.fields.map((f) => f.value), [address, c.key || '', false]);
  }
  // The last failure left no connection half made: a late answer for the model sheet closes it.
  assert.equal(await submit(host, 'server-model', { model: 'qwen2.5:7b' }), null);
  assert.equal(await host.kept(RECORD), null);
  assert.equal(server.posts().length, 0);
  await host.close();
});

test('the test request\'s failures: no such model, a server error, a refused key or origin, a time-out; a cancelled one keeps nothing', async () => {
  const host = await openWithApi(browser);
  const toModels = async (key = '') => {
    const sheet = await submit(host, 'server', { address: server.address, key });
    assert.equal(sheet.id, 'server-model');
  };
  const host_ = `127.0.0.1:${server.port}`;
  await toModels();
  server.reply(apiError(404, 'model "qwen2.5:7b" not found, try pulling it first'));
  let sheet = await submit(host, 'server-model', { model: 'qwen2.5:7b' });
  assert.deepEqual([sheet.id, sheet.error, sheet.fields[0].value],
    ['server-model', `The server at ${host_} has no model called “qwen2.5:7b” (model "qwen2.5:7b" not found, try pulling it first).`, 'qwen2.5:7b']);
  server.reply(apiError(500, 'llama runner process has terminated'));
  sheet = await submit(host, 'server-model', { model: 'qwen2.5:7b' });
  assert.equal(sheet.error, `The server at ${host_} said: llama runner process has terminated`);
  sheet = await submit(host, 'server-model', { model: 'gpt-9' });
  assert.equal(sheet.error, "Choose one of the server's models.");

  // A key the list took but the completions refuse sends the user back to the key.
  server.reply(apiError(401, 'Incorrect API key provided: sk-local-***********41d2'));
  sheet = await submit(host, 'server-model', { model: 'qwen2.5:7b' });
  assert.deepEqual([sheet.id, sheet.error, sheet.fields[0].value],
    ['server', `The server at ${host_} wants a key (Incorrect API key provided: sk-local-***********41d2).`, server.address]);

  // A server whose preflight for the POST fails has refused the page's origin too.
  await toModels();
  server.settings.cors = false;
  sheet = await submit(host, 'server-model', { model: 'qwen2.5:7b' });
  assert.match(sheet.error, /is there, but it doesn't let this page/);
  server.settings.cors = true;

  // A server that never answers is given up after a minute, on the page's clock.
  await host.page.clock.install();
  server.reply(silent());
  const shown = (await host.calls('accountForm')).length;
  const asked = server.posts().length;
  await host.post({ type: 'account', form: 'server-model', values: { model: 'qwen2.5:7b' } });
  await host.page.clock.runFor(10);
  while (server.posts().length === asked) await new Promise((wake) => setTimeout(wake, 20));
  await host.page.clock.runFor(60000);
  await host.waitFor('accountForm', shown + 1);
  assert.equal((await host.sheet()).error, `The server at ${host_} didn't answer within 60 seconds.`);

  // Cancelled while the test request runs: its late answer shows nothing and keeps nothing.
  let release;
  server.reply(stream([], { gate: new Promise((r) => { release = r; }), gateAt: 0, done: false }));
  const before = (await host.calls('accountForm')).length;
  await host.post({ type: 'account', form: 'server-model', values: { model: 'qwen2.5:7b' } });
  await host.page.clock.runFor(10);
  await host.post({ type: 'account_cancel', form: 'server-model' });
  await host.page.clock.runFor(10);
  release();
  await host.page.clock.runFor(1000);
  await host.waitFor('accountForm', before + 1);
  assert.equal(await host.sheet(), null);
  assert.equal(await host.kept(RECORD), null);
  assert.ok(!(await host.done()).some((d) => d.startsWith('Connected')));
  await host.close();
});

test('the key goes only to its server, in its header; it is kept for the next visit and shows nowhere', async () => {
  server.settings.key = SERVER_KEY;
  const host = await openWithApi(browser);
  await submit(host, 'server', { address: server.address, key: SERVER_KEY });
  server.reply(completion(), stream(answer('Keyed.')),
    apiError(401, 'Incorrect API key provided: ' + SERVER_KEY));
  assert.equal(await submit(host, 'server-model', { model: 'qwen2.5:7b' }), null);
  assert.deepEqual(await host.kept(RECORD), { address: server.address, model: 'qwen2.5:7b', key: SERVER_KEY });
  await host.page.reload();
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'doneList'));
  await host.send('hello');
  assert.equal(await host.words('a1'), 'Keyed.');
  await host.send('again');
  assert.equal(await host.words('a2'), "The model server didn't accept the request (Incorrect API key provided: …), so I've disconnected it. Type / and choose Connect a model server to connect it again, with a working key.");
  assert.equal(await host.kept(RECORD), null);

  const withKey = host.sent.filter((r) => JSON.stringify(r).includes(SERVER_KEY));
  assert.ok(withKey.length >= 4, String(withKey.length));
  for (const r of withKey) {
    assert.ok(r.url.startsWith(server.address + '/'), r.url);
    assert.equal(r.headers.authorization, 'Bearer ' + SERVER_KEY);
    assert.ok(!r.body.includes(SERVER_KEY) && !r.url.includes(SERVER_KEY));
  }
  assert.ok(!(await host.page.evaluate(() => document.documentElement.outerHTML)).includes(SERVER_KEY));
  assert.ok(!host.consoled.some((t) => t.includes(SERVER_KEY)));
  const shown = (await host.calls()).filter((c) => c.name !== 'accountForm');
  assert.ok(!JSON.stringify(shown).includes(SERVER_KEY));
  await host.close();
});
