// The better ear in the app: Moonshine offered in the "/" list, downloaded through the real kit (a tiny model of
// its architecture, tests/fixtures/tiny-moonshine.mjs, served where Hugging Face would serve it), kept, and then
// writing down what the app's recogniser hears outside its commands, from the sound that comes with the words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open } from './host-fixture.mjs';
import { makeTinyMoonshine } from '../fixtures/tiny-moonshine.mjs';

const browser = sharedBrowser();

const MODEL_HOME = 'https://huggingface.co/onnx-community/moonshine-tiny-ONNX/';
const SAYS = 'write my sister a birthday message';
const KEPT = 'tolvane-demo-better-ear';
const event = (host, m) => host.frame.evaluate((e) => window.tolvaneApp(e), m);
const users = async (host) => (await host.calls('user')).map((c) => c.args[1]);
const texts = async (host, name) => (await host.calls(name)).map((c) => c.args[0]);

// Serves the tiny model's files as Hugging Face would; `broken` answers each with an error instead, `offline`
// answers none, as with no network.
async function serveModel(host, { broken = false, offline = false } = {}) {
  const tiny = makeTinyMoonshine({ says: SAYS });
  const asked = [];
  await host.context.route((url) => url.href.startsWith(MODEL_HOME), (route) => {
    const file = route.request().url().slice((MODEL_HOME + 'resolve/main/').length);
    asked.push(file);
    const headers = { 'access-control-allow-origin': '*' };
    if (offline) return route.abort('internetdisconnected');
    if (broken) return route.fulfill({ status: 500, body: 'Internal Error', headers });
    if (!tiny[file]) return route.fulfill({ status: 404, body: 'Entry not found', headers });
    return route.fulfill({ body: tiny[file], headers,
      contentType: file.endsWith('.json') ? 'application/json' : 'application/octet-stream' });
  });
  return asked;
}

// The app with a microphone, its better ear downloaded from a model served as `serving` says (see
// serveModel) and failing: the host, and the sheet that says so.
async function failedDownload(serving) {
  const host = await open(browser, { setting: 'app', shell: { microphone: { device: 'Built-in Audio' } } });
  await serveModel(host, serving);
  await host.post({ type: 'command', id: 'ear' });
  await host.post({ type: 'account', form: 'ear', values: {} });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'accountForm' && c.args[0] &&
    c.args[0].id === 'ear-no'), null, { timeout: 60000 });
  return { host, failed: (await host.calls('accountForm')).at(-1).args[0] };
}

async function entries(host, q, n) {
  await host.post({ type: 'search', q, n });
  await host.frame.waitForFunction((k) => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === k), n);
  return (await host.calls('searchResults')).filter((c) => c.args[0] === n)[0].args[2];
}

// A second of sound as the app sends it: 16-bit little-endian samples in base64.
const SOUND = Buffer.alloc(2 * 16000, 0).map((_, i) => (i % 2 ? (i % 64) : 0)).toString('base64');

test('downloaded from the "/" list, the better ear writes down free speech; commands go as heard, in order', async () => {
  const host = await open(browser, { setting: 'app', shell: { microphone: { device: 'Built-in Audio' } } });
  const asked = await serveModel(host);
  const [offer] = await entries(host, 'moonshine', 1);
  assert.deepEqual([offer.command, offer.name, offer.where],
    ['ear', 'Download Moonshine', 'A better ear: understands free speech, on this computer (110 MB)']);
  await host.post({ type: 'command', id: 'ear' });
  await host.waitFor('accountForm');
  const sheet = (await host.calls('accountForm'))[0].args[0];
  assert.deepEqual([sheet.title, sheet.ok], ['Download Moonshine', 'Download it']);
  assert.match(sheet.text[1], /^It's about 110 MB, downloaded once from Hugging Face and kept by Tolvane\./);
  assert.match(sheet.text[2], /what you say doesn't leave it/);

  await host.post({ type: 'account', form: 'ear', values: {} });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'done' &&
    c.args[0].text === 'Turned on Moonshine, on this computer'), null, { timeout: 120000 });
  assert.ok(asked.includes('onnx/encoder_model.onnx') && asked.includes('onnx/decoder_model_merged.onnx'));
  assert.ok((await texts(host, 'hint')).some((h) => /^Downloading Moonshine/.test(h)));
  assert.equal(await host.kept(KEPT), true);
  const [remove] = await entries(host, 'moonshine', 2);
  assert.deepEqual([remove.command, remove.name], ['ear-remove', 'Remove Moonshine']);

  // Talking now asks for the sound of each thing said.
  await host.post({ type: 'command', id: 'airpods' });
  await host.post({ type: 'account', form: 'talk', values: {} });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'start_listening'));
  const [start] = (await host.shell('start_listening')).map((c) => c.args);
  assert.equal(start.sound, true);

  // A free question, then a command straight after: the question's quick words show while Moonshine writes,
  // its words are sent; the command waits its turn and goes as heard. A question without its sound goes as heard.
  await event(host, { ear: 1, heard: 'right my sister birthday massage', final: true, sound: SOUND });
  await event(host, { ear: 1, heard: 'set a timer for five minutes', final: true, sound: SOUND });
  await event(host, { ear: 1, heard: 'how tall is kilimanjaro', final: true });
  await host.waitFor('user', 3, 120000);
  assert.deepEqual(await users(host), [SAYS, 'set a timer for 5 minutes', 'how tall is kilimanjaro']);
  assert.ok((await texts(host, 'partial')).includes('right my sister birthday massage'));
  assert.deepEqual(host.errors, []);

  // Removed, its files go and talking hears as before.
  await host.post({ type: 'command', id: 'ear-remove' });
  await host.post({ type: 'account', form: 'ear-remove', values: {} });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'done' &&
    c.args[0].text === 'Removed Moonshine from this computer'));
  assert.equal(await host.kept(KEPT), null);
  const left = await host.frame.evaluate(async () => (await (await caches.open('transformers-cache')).keys())
    .filter((r) => r.url.includes('moonshine')).length);
  assert.equal(left, 0);
  assert.equal((await entries(host, 'moonshine', 3))[0].name, 'Download Moonshine');
  await host.close();
});

test('a download that fails is said in its sheet, and hearing goes on as before', async () => {
  const { host, failed } = await failedDownload({ broken: true });
  assert.equal(failed.title, 'Moonshine didn\'t start');
  assert.match(failed.text[0], /^Tolvane said: .+\.$/);
  assert.match(failed.text[1], /^It needs about 110 MB of room and some memory\./);
  assert.equal(await host.kept(KEPT), null);
  assert.equal((await entries(host, 'moonshine', 1))[0].name, 'Download Moonshine');

  await host.post({ type: 'command', id: 'airpods' });
  await host.post({ type: 'account', form: 'talk', values: {} });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'start_listening'));
  assert.equal((await host.shell('start_listening'))[0].args.sound, false);
  await event(host, { ear: 1, heard: 'what is the tallest mountain in africa', final: true, sound: SOUND });
  await host.waitFor('user');
  assert.deepEqual(await users(host), ['what is the tallest mountain in africa']);
  await host.close();
});

test('a download with no network says the network couldn\'t be reached, not that room or memory is short', async () => {
  const { host, failed } = await failedDownload({ offline: true });
  assert.deepEqual(failed.text, ['Moonshine couldn\'t be downloaded: Hugging Face, where it comes from, couldn\'t be ' +
    'reached. Check the connection to the internet, and try again.', 'Talking works as it did, with Tolvane\'s own ear.']);
  assert.equal((await entries(host, 'moonshine', 1))[0].name, 'Download Moonshine');
  await host.close();
});
