// Keys in the app: the page never holds one longer than the request it is for. Each request to Claude or a model
// server reads its key from the keyring as it is made; a connect check uses the key as typed; what the page keeps
// of a connection is a mark that a key is kept, never the key. A keyring that does not keep a key leaves it with
// the page until it closes; one that cannot give a key back fails the turn in its own words.
import './bridge-stand-in.mjs';
import './browser-stand-in.mjs';
import { answer, anthropic, ask, clear, events, refusals, replies, requests, said, shown, until } from './services-stand-in.mjs';
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';

const { KEYS, keyFor, openSettings, store } = await import('../../../page/src/shared/storage.js');
const { claudeAnswerer, connectClaude } = await import('../../../page/src/host/answerers/claude-turn.js');
const { claude } = await import('../../../page/src/host/answerers/claude.js');
const { server, serverAnswerer, serverForget } = await import('../../../page/src/host/answerers/server.js');
const { modelChosen, serverChosen } = await import('../../../page/src/host/answerers/server-connect.js');

const ADDRESS = 'http://127.0.0.1:11434/v1';
const KEEP_FAILS = 'No keyring answered on this computer (no bus), so Tolvane keeps the key only until it closes.';
const FIND_FAILS = "No keyring answered on this computer (no bus), so Tolvane can't read the key it kept there.";

// The app's side of the bridge: its store of settings and a keyring, which may stop answering.
const keyring = { keys: new Map(), down: false };
const puts = [];
const troubles = [];
const COMMANDS = {
  settings_open: () => ({ values: {} }),
  settings_put: (a) => { puts.push(a); return null; },
  key_keep: (a) => { if (keyring.down) throw new Error(KEEP_FAILS); keyring.keys.set(a.name, a.value); return true; },
  key_find: (a) => { if (keyring.down) throw new Error(FIND_FAILS); return keyring.keys.get(a.name) ?? null; },
  key_forget: (a) => { keyring.keys.delete(a.name); return true; },
};
const call = async (command, args) => COMMANDS[command](args);
await openSettings(call, (sentence) => troubles.push(sentence), () => {});

beforeEach(() => {
  clear();
  Object.assign(keyring, { down: false });
  troubles.length = 0;
});
afterEach(() => assert.deepEqual(refusals, [], 'every request kept to its API\'s rules'));

const header = (r, name) => r.init.headers[name];
// All the page keeps of its connections, as text: the answerers' state and its settings as read.
const pageHolds = () => JSON.stringify([claude, server, store(KEYS.claudeKey), store(KEYS.modelServer)]);
const claudeSays = (text) => events([anthropic.start(), ...anthropic.text(0, text), ...anthropic.end('end_turn')]);

test('Claude: the typed key checks the connection, the keyring holds it, and each turn reads it from there', async () => {
  const TYPED = 'sk-ant-api03-Typed1';
  replies.push(answer(200, { id: 'msg_0', type: 'message', content: [{ type: 'text', text: 'Hi' }] }));
  await connectClaude(TYPED);
  assert.equal(header(requests[0], 'x-api-key'), TYPED);
  await until(() => keyring.keys.get('claude') === TYPED);
  assert.ok(!pageHolds().includes(TYPED), 'the page holds no key');
  assert.equal(store(KEYS.claudeKey), true);

  // The key changed in the keyring is the one the next turn sends.
  keyring.keys.set('claude', 'sk-ant-api03-Changed2');
  replies.push(claudeSays('Hello.'));
  const a = ask(claudeAnswerer, 'hi');
  await a.over;
  assert.equal(shown(a.id), 'Hello.');
  assert.equal(header(requests[1], 'x-api-key'), 'sk-ant-api03-Changed2');
  assert.ok(!pageHolds().includes('sk-ant-api03-Changed2'), 'nor once it answered');

  // A key refused, its words echoing it: not shown, and Claude disconnected, the keyring forgetting it.
  replies.push(answer(401, { type: 'error', error: { type: 'authentication_error',
    message: 'invalid x-api-key sk-ant-api03-Changed2' } }));
  const b = ask(claudeAnswerer, 'again');
  await b.over;
  assert.match(shown(b.id), /^Anthropic didn't accept your Claude API key \(invalid x-api-key …\)/);
  assert.equal(claude.connection, null);
  await until(() => !keyring.keys.has('claude'));
});

test('a model server: the typed key lists and tests its models, then each turn reads it from the keyring', async () => {
  const TYPED = 'sk-proj-Typed3';
  Object.assign(server, { address: '', model: '' });
  replies.push(answer(200, { object: 'list', data: [{ id: 'llama3.2', object: 'model' }] }));
  await serverChosen({ address: ADDRESS, key: TYPED });
  replies.push(answer(200, { id: 'c1', object: 'chat.completion', choices: [{ index: 0,
    message: { role: 'assistant', content: 'Hi' }, finish_reason: 'length' }] }));
  await modelChosen({ model: 'llama3.2' });
  assert.deepEqual(requests.map((r) => header(r, 'authorization')), ['Bearer ' + TYPED, 'Bearer ' + TYPED]);
  await until(() => keyring.keys.get('model-server') === TYPED);
  assert.deepEqual(puts.filter((p) => p.name === KEYS.modelServer).at(-1).value, { address: ADDRESS, model: 'llama3.2' });
  assert.ok(!pageHolds().includes(TYPED), 'the page holds no key');

  replies.push(events(said('Hello.')));
  const a = ask(serverAnswerer, 'hi');
  await a.over;
  assert.equal(shown(a.id), 'Hello.');
  assert.equal(header(requests[2], 'authorization'), 'Bearer ' + TYPED);
  assert.ok(!pageHolds().includes(TYPED), 'nor once it answered');
  serverForget();
  await until(() => !keyring.keys.has('model-server'));
});

test('a keyring that does not answer: a key given lasts this run, and one kept there fails the turn in words', async () => {
  replies.push(answer(200, { id: 'msg_0', type: 'message', content: [{ type: 'text', text: 'Hi' }] }));
  await connectClaude('sk-ant-api03-Kept4');
  await until(() => keyring.keys.has('claude'));
  keyring.down = true;
  const a = ask(claudeAnswerer, 'hi');
  await a.over;
  assert.equal(shown(a.id), FIND_FAILS);
  assert.equal(requests.length, 1, 'no request made without its key');

  replies.push(answer(200, { id: 'msg_1', type: 'message', content: [{ type: 'text', text: 'Hi' }] }),
    claudeSays('Still here.'));
  await connectClaude('sk-ant-api03-RunOnly5');
  await until(() => troubles.length === 1);
  assert.deepEqual(troubles, [KEEP_FAILS]);
  const b = ask(claudeAnswerer, 'hello');
  await b.over;
  assert.equal(shown(b.id), 'Still here.');
  assert.equal(header(requests.at(-1), 'x-api-key'), 'sk-ant-api03-RunOnly5');
  assert.equal(await keyFor(KEYS.claudeKey), 'sk-ant-api03-RunOnly5');
});
