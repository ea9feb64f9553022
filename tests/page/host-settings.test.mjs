// Where the page runs: a browser tab, a browser's side panel, or the desktop app, told apart at load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open } from './host-fixture.mjs';

const browser = sharedBrowser();

const first = async (host, name) => (await host.calls(name))[0]?.args;

async function assertBrowserTab(host) {
  assert.deepEqual(await first(host, 'openInPage'), [true]);
  const [messages, accounts] = await first(host, 'messagesList');
  assert.equal(messages.length, 7);
  assert.equal(accounts.length, 7);
  assert.deepEqual((await first(host, 'doneList'))[0].map((e) => e.id), ['d1', 'd2', 'd3', 'd4']);
  // A 1920 × 1200 screen sets the text size by its width, not the panel's 16 px.
  assert.equal((await first(host, 'layout'))[0], 24);
}

test('a browser tab makes up a life and frames what it can in the page', async () => {
  const host = await open(browser);
  await assertBrowserTab(host);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('?app=chrome outside a frame is an ordinary browser tab', async () => {
  const host = await open(browser, { setting: 'chrome-alone' });
  await assertBrowserTab(host);
  const tab = host.context.waitForEvent('page');
  await host.post({ type: 'send', text: 'example.io' });
  assert.match(await host.answer('a1'), /^Opened example\.io in a new tab\. Most sites/);
  const opened = await tab;
  await opened.waitForURL('https://example.io/');
  assert.equal(await opened.evaluate(() => window.opener), null);   // the site can't reach back
  await host.close();
});

test('the side panel uses 16 px text and asks the extension to open every site in a tab', async () => {
  const host = await open(browser, { setting: 'panel' });
  assert.deepEqual(await first(host, 'openInPage'), [true]);
  assert.equal((await first(host, 'layout'))[0], 16);
  assert.equal((await first(host, 'messagesList'))[0].length, 7);

  await host.post({ type: 'send', text: 'example.io' });
  assert.equal(await host.answer('a1'), 'Opened example.io in a new tab.');
  // Not even Wikipedia, which lets pages frame it, is shown in the panel.
  await host.post({ type: 'send', text: 'en.wikipedia.org/wiki/Kite' });
  assert.equal(await host.answer('a2'), 'Opened Wikipedia in a new tab.');
  assert.deepEqual(await host.page.evaluate(() => window.asked), [
    { tolvane: 'open_tab', url: 'https://example.io/' },
    { tolvane: 'open_tab', url: 'https://en.wikipedia.org/wiki/Kite' },
  ]);
  assert.equal(await host.viewFrame(), null);
  assert.deepEqual(host.outside, []);
  await host.close();
});

test('the app makes nothing up, keeps its own Actions and greets by the account name', async () => {
  const kept = [{ id: 'dk1', ts: 1, text: 'Opened example.io', prompt_id: '', prompt_ts: 1 }];
  const host = await open(browser, {
    setting: 'app',
    storage: { 'tolvane-app-done': kept, 'tolvane-demo-pins': { done: { dk1: 5 } } },
  });
  assert.deepEqual(await first(host, 'openInPage'), [false]);
  assert.deepEqual(await first(host, 'messagesList'), [[], []]);
  assert.deepEqual(await first(host, 'doneList'), [[{ ...kept[0], pinned: 5 }]]);
  assert.deepEqual((await host.shell('about')).map((c) => c.args), [{}]);
  await host.waitFor('settings', 2);
  assert.deepEqual((await host.calls('settings')).map((c) => c.args), [['', ''], ['Robin', '']]);

  // Nothing made up to open: no earlier days, no files, no message pages.
  await host.post({ type: 'goto', id: 'y1', ts: 1 });
  await host.post({ type: 'open_message', id: 'm1' });
  await host.waitFor('earlier');
  assert.deepEqual((await first(host, 'earlier'))[0], []);
  assert.equal(await host.viewFrame(), null);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, settings come from the app\'s own store, and what local storage kept moves there once', async () => {
  const host = await open(browser, {
    setting: 'app',
    shell: { settings_open: { values: { 'tolvane-demo-name': 'Zanzibar' } } },
    storage: { 'tolvane-demo-name': 'Old', 'tolvane-demo-lists': { Packing: ['socks'] }, 'tolvane-greeting': 'hi' },
  });
  assert.deepEqual((await host.calls('settings'))[0].args, ['Zanzibar', '']);  // the app's own wins
  const puts = async () => (await host.shell('settings_put')).map((c) => c.args);
  await host.page.waitForFunction(() => window.__shell.some((c) => c.args.name === 'tolvane-moved-over'));
  assert.deepEqual(await puts(), [{ name: 'tolvane-demo-lists', value: { Packing: ['socks'] } },
    { name: 'tolvane-moved-over', value: true }]);
  const left = await host.page.evaluate(() => Object.keys(localStorage).sort());
  assert.deepEqual(left, ['tolvane-greeting']);  // the screen's own stays

  await host.post({ type: 'send', text: 'call me Zed' });
  await host.answer('a1');
  assert.deepEqual((await puts()).filter((p) => p.name === 'tolvane-demo-name'), [{ name: 'tolvane-demo-name', value: 'Zed' }]);
  assert.equal(await host.page.evaluate(() => localStorage.getItem('tolvane-demo-name')), null);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, a store of settings that fails is said, and local storage keeps them meanwhile', async () => {
  const host = await open(browser, { setting: 'app', shell: { settings_open: { reject: 'the disk is gone' } },
    storage: { 'tolvane-demo-name': 'Old' } });
  await host.waitFor('notice');
  assert.deepEqual((await host.calls('notice'))[0].args,
    ["Tolvane can't read the settings it kept, so it keeps them in this page for now: the disk is gone", 'warn']);
  assert.deepEqual((await host.calls('settings')).at(-1).args.slice(0, 1), ['Old']);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, settings set aside as damaged are said once, and forgetting everything removes them', async () => {
  const ASIDE = 'Tolvane couldn\'t read the settings it kept (file is not a database), so it set them aside as ' +
    'settings.damaged-20260301-142500.sqlite and begins with fresh settings.';
  const host = await open(browser, { setting: 'app', shell: { settings_open: { values: {}, notice: ASIDE } } });
  await host.waitFor('notice');
  assert.deepEqual((await host.calls('notice')).map((c) => c.args), [[ASIDE, 'warn']]);
  assert.deepEqual(await host.shell('settings_forget_aside'), []);
  await host.post({ type: 'command', id: 'kept-forget-all' });
  await host.post({ type: 'account', form: 'kept-forget-all', values: {} });
  await host.page.waitForFunction(() => window.__shell.some((c) => c.command === 'settings_forget_aside'));
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, keys go to the keyring and only the rest of their settings to the app\'s store', async () => {
  const SERVER = { address: 'http://127.0.0.1:9/v1', model: 'tiny' };
  const NO_KEYRING = 'No keyring answered on this computer (no bus), so Tolvane keeps the key only until it closes.';
  for (const keyring of [{ key_keep: true }, { key_keep: { reject: NO_KEYRING } }]) {
    const host = await open(browser, {
      setting: 'app',
      shell: { settings_open: { values: {} }, ...keyring },
      storage: { 'tolvane-demo-claude-key': 'sk-ant-moved', 'tolvane-demo-model-server': { ...SERVER, key: 'sk-server' } },
    });
    await host.page.waitForFunction(() => window.__shell.filter((c) => c.command === 'key_keep').length === 2);
    assert.deepEqual((await host.shell('key_keep')).map((c) => c.args).sort((a, b) => (a.name < b.name ? -1 : 1)), [
      { name: 'claude', label: 'Tolvane: Claude API key', value: 'sk-ant-moved' },
      { name: 'model-server', label: 'Tolvane: key for the model server at http://127.0.0.1:9/v1', value: 'sk-server' },
    ]);
    // Nothing of a key in the app's store nor left in local storage; the page holds them for this run.
    const puts = (await host.shell('settings_put')).map((c) => c.args);
    assert.deepEqual(puts, [{ name: 'tolvane-demo-model-server', value: SERVER }, { name: 'tolvane-moved-over', value: true }]);
    assert.deepEqual(await host.page.evaluate(() => Object.keys(localStorage)), []);
    const said = async () => (await host.calls('notice')).map((c) => c.args[0]);
    if (keyring.key_keep === true) assert.deepEqual(await said(), []);
    else await host.page.waitForFunction((t) => window.__co.filter((c) => c.name === 'notice' && c.args[0] === t)
      .length === 2, NO_KEYRING);
    assert.deepEqual(host.errors, []);
    await host.close();
  }
});

test('in the app, a key found in the keyring joins its setting, and the greeting knows', async () => {
  const host = await open(browser, { setting: 'app', shell: { key_find: 'sk-from-keyring',
    settings_open: { values: { 'tolvane-demo-model-server': { address: 'http://127.0.0.1:9/v1', model: 'tiny' } } } } });
  assert.deepEqual((await host.shell('key_find')).map((c) => c.args.name).sort(), ['claude', 'model-server']);
  await host.page.waitForFunction(() => window.__co.some((c) => c.name === 'settings' && c.args[1] === 'Opus 5.5'));
  assert.deepEqual(host.errors, []);
  await host.close();
});
