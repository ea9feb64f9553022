// What earlier versions kept in local storage moves to the app's store once. The page comes from whichever port
// was free, each an origin with its own local storage: after the first move, what any of them still holds is
// cleared, never moved, so a setting or key the user removed in the app does not come back.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { KEYS, openSettings, store } = await import('../../../page/src/shared/storage.js');

// The app's store of settings and its keyring, as the bridge answers for them.
const kept = new Map();
const keyring = new Map();
const asked = [];
const COMMANDS = {
  settings_open: () => ({ values: Object.fromEntries(kept) }),
  settings_put: ({ name, value }) => { if (value == null) kept.delete(name); else kept.set(name, value); return null; },
  key_keep: ({ name, value }) => { keyring.set(name, value); return true; },
  key_find: ({ name }) => keyring.get(name) ?? null,
  key_forget: ({ name }) => { keyring.delete(name); return true; },
};
const call = async (command, args) => { asked.push(command); return COMMANDS[command](args); };

// A start of the app on an origin whose local storage holds `local`; resolves once its keys are in.
async function start(local) {
  localStorage.clear();
  Object.entries(local).forEach(([key, value]) => localStorage.setItem(key, JSON.stringify(value)));
  asked.length = 0;
  await new Promise((keysIn) => openSettings(call, (t) => assert.fail(t), keysIn));
  await new Promise(setImmediate);
}

test('the first start moves local storage over; later starts on other origins only clear what they hold', async () => {
  const stale = { [KEYS.name]: 'Zanzibar', [KEYS.lists]: { Packing: ['socks'] }, [KEYS.claudeKey]: 'sk-ant-api03-Old1' };
  await start(stale);
  assert.equal(store(KEYS.name), 'Zanzibar');
  assert.deepEqual(store(KEYS.lists), { Packing: ['socks'] });
  assert.equal(keyring.get('claude'), 'sk-ant-api03-Old1');
  assert.deepEqual(Object.values(KEYS).filter((key) => localStorage.getItem(key) != null), []);

  // Removed in the app, then the app starts on another port whose origin kept the same old values.
  store(KEYS.name, null);
  store(KEYS.claudeKey, null);
  await new Promise(setImmediate);
  await start(stale);
  assert.equal(store(KEYS.name), null);
  assert.equal(store(KEYS.claudeKey), null);
  assert.deepEqual(store(KEYS.lists), { Packing: ['socks'] });
  assert.equal(keyring.has('claude'), false);
  assert.ok(!asked.includes('key_keep') && !asked.includes('settings_put'), 'nothing moved: ' + asked);
  assert.deepEqual(Object.values(KEYS).filter((key) => localStorage.getItem(key) != null), []);
});
