// Gemma in the page: the kit replaced at its module boundary in the app (the app serves it), the real
// kit's bytes checked before they run in a browser, and Hugging Face kept out at the network edge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { sharedBrowser } from './host-fixture.mjs';
import { BASE } from './harness.mjs';
import { openWith, fakeGpu } from './assist-fixture.mjs';
import { makeTinyModel } from '../fixtures/tiny-model.mjs';

const browser = sharedBrowser();

// The kit's two exports the page uses, generating the pieces a test sets in window.__kit.pieces; while
// window.__kit.hold is a promise, each piece waits for it, as a slow model does.
const FAKE_KIT = `
export const env = { backends: { onnx: { wasm: {} } } };
window.__kit = { env, calls: [], pieces: [] };
export class TextStreamer { constructor(tokenizer, options) { this.options = options; } }
export async function pipeline(task, model, o) {
  window.__kit.calls.push({ task, model, device: o.device, dtype: o.dtype });
  o.progress_callback({ status: 'progress', file: 'onnx/model_q4.onnx', loaded: 440e6, total: 880e6 });
  o.progress_callback({ status: 'done', file: 'onnx/model_q4.onnx_data' });
  const gen = async (messages, opts) => {
    window.__kit.asked = { messages, max: opts.max_new_tokens, sample: opts.do_sample, penalty: opts.repetition_penalty };
    for (const p of window.__kit.pieces) {
      opts.streamer.options.callback_function(p);
      if (window.__kit.hold) await window.__kit.hold;
    }
  };
  gen.tokenizer = {};
  gen.dispose = () => { window.__kit.disposed = true; };
  return gen;
}`;

const KIT_PATH = '/demo/lm/transformers.min.js';
const CDN = 'https://cdn.jsdelivr.net/npm/@huggingface/transformers@4.3.1/dist/transformers.min.js';
const MODEL_HOME = 'https://huggingface.co/onnx-community/gemma-3-1b-it-ONNX/';
const MODEL = MODEL_HOME + 'resolve/main/onnx/';
const ORT_CDN = 'https://cdn.jsdelivr.net/npm/onnxruntime-web@1.31.0-dev.20260914-8d85527a0/dist/';

// Finds Gemma in the "/" list (checking its entry there) and chooses it: the offer's sheet.
async function gemmaOffer(host) {
  await host.post({ type: 'search', q: 'gemma', n: 1 });
  await host.waitFor('searchResults');
  const [entry] = (await host.calls('searchResults'))[0].args[2];
  assert.deepEqual([entry.name, entry.where], ['Download Gemma', "Google's small AI: free answers, on this device (0.9 GB)"]);
  await host.post({ type: 'command', id: 'gemma' });
  await host.waitFor('accountForm');
  return (await host.calls('accountForm')).at(-1).args[0];
}

test('in the app: downloaded from the sheet with its per cent, answers streamed, a blank one falls back, removed', async () => {
  const host = await openWith(browser, [[fakeGpu, { f16: false }]], { setting: 'app' });
  await host.context.route((url) => url.pathname === KIT_PATH, (route) => route.fulfill({ contentType: 'text/javascript', body: FAKE_KIT }));
  const offer = await gemmaOffer(host);
  assert.match(offer.text.join(' '), /downloaded once from Hugging Face and kept by Tolvane \(Wi-Fi is best\)/);
  await host.post({ type: 'account', form: 'gemma', values: {} });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'done' && /^Turned on Gemma/.test(c.args[0].text)));
  const hints = (await host.calls('hint')).map((c) => c.args[0]);
  assert.deepEqual(hints.slice(-3), ['Downloading Gemma…', 'Downloading Gemma (50%)…', '']);
  const kit = await host.frame.evaluate(() => ({ calls: window.__kit.calls, paths: window.__kit.env.backends.onnx.wasm.wasmPaths }));
  assert.deepEqual(kit.calls, [{ task: 'text-generation', model: 'onnx-community/gemma-3-1b-it-ONNX', device: 'webgpu', dtype: 'q4' }]);
  assert.deepEqual(kit.paths, { mjs: new URL('/demo/lm/ort-wasm-simd-threaded.asyncify.mjs', BASE).href,
    wasm: new URL('/demo/lm/ort-wasm-simd-threaded.asyncify.wasm', BASE).href });
  assert.equal(await host.kept('tolvane-demo-gemma-starting'), null);

  // Words stream as generated, greedily; a generation of only white space gives the written fall-back.
  await host.frame.evaluate(() => { window.__kit.pieces = ['Kites ', 'fly ', 'high.']; });
  await host.post({ type: 'send', text: 'write me a poem about kites' });
  assert.equal(await host.answer('a1'), 'Kites fly high.');
  const pieces = (await host.calls('ai')).filter((c) => c.args[0] === 'a1').map((c) => c.args[1]);
  assert.deepEqual(pieces, ['Kites ', 'fly ', 'high.']);
  const asked = await host.frame.evaluate(() => window.__kit.asked);
  assert.deepEqual([asked.max, asked.sample, asked.penalty], [512, false, 1.1]);
  assert.deepEqual(asked.messages.map((m) => m.role), ['system', 'user']);
  // Told where it is as it is in the app: no browser.
  assert.match(asked.messages[0].content, /^You are Gemma, a small AI made by Google, answering in the Tolvane app on their Linux computer \(Tolvane's screen in a window of its own\): you are not Claude\./);
  assert.doesNotMatch(asked.messages[0].content, /browser/);
  await host.frame.evaluate(() => { window.__kit.pieces = ['  ', '\n']; });
  await host.post({ type: 'send', text: 'write me a story about rain' });
  assert.match(await host.answer('a2'), /^I can't write a story in this app without an AI/);   // no blank pieces first
  assert.deepEqual((await host.frame.evaluate(() => window.__kit.asked)).messages.map((m) => m.role), ['system', 'user', 'assistant', 'user']);

  // Stopped while it writes: its words stay and say so at once; the next message waits only for the model's
  // next piece, where its writing ends.
  await host.frame.evaluate(() => {
    window.__kit.pieces = ['Counting ', 'one, ', 'two, ', 'three.'];
    window.__kit.hold = new Promise((r) => { window.__kit.release = r; });
  });
  await host.post({ type: 'send', text: 'write me a long count' });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[0] === 'a3'));
  await host.post({ type: 'stop' });
  assert.equal(await host.answer('a3'), 'Counting \n\nYou stopped this answer.');
  await host.post({ type: 'send', text: 'write me a short one' });
  await host.frame.evaluate(() => { window.__kit.pieces = ['Short.']; window.__kit.hold = null; window.__kit.release(); });
  assert.equal(await host.answer('a4'), 'Short.');
  // The hello, written in advance, says who answers now.
  await host.post({ type: 'send', text: 'hello' });
  assert.match(await host.answer('a5'), /\n\nIn this app Gemma answers, on this computer, and what you type stays on it\. /);

  // Removing deletes this model's files only.
  await host.frame.evaluate((m) => caches.open('transformers-cache').then((c) => Promise.all([
    c.put(m + 'model_q4.onnx', new Response('a')), c.put(m + 'model_q4.onnx_data', new Response('b')),
    c.put('https://huggingface.co/other/model/resolve/main/x.onnx', new Response('c'))])), MODEL);
  await host.post({ type: 'command', id: 'gemma-remove' });
  await host.post({ type: 'account', form: 'gemma-remove', values: {} });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'done' && c.args[0].text === 'Removed Gemma from this device'));
  const left = await host.frame.evaluate(() => caches.open('transformers-cache').then((c) => c.keys()).then((k) => k.map((r) => r.url)));
  assert.deepEqual(left, ['https://huggingface.co/other/model/resolve/main/x.onnx']);
  assert.equal(await host.frame.evaluate(() => window.__kit.disposed), true);
  await host.post({ type: 'search', q: 'gemma', n: 2 });
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'searchResults').length >= 2);
  assert.deepEqual((await host.calls('searchResults'))[1].args[2].map((r) => r.name), ['Download Gemma']);
  await host.close();
});

test('a start that fails is not tried again by the turns waiting for it: each gets the written fall-back', async () => {
  const host = await openWith(browser, [[fakeGpu, { f16: false }]], { setting: 'app' });
  const failing = `export const env = { backends: { onnx: { wasm: {} } } };
    export class TextStreamer {}
    export async function pipeline() { window.__starts = (window.__starts || 0) + 1; throw new Error('out of memory'); }`;
  await host.context.route((url) => url.pathname === KIT_PATH, (route) => route.fulfill({ contentType: 'text/javascript', body: failing }));
  // The model's files kept from an earlier visit: Gemma is ready to start with the first question.
  await host.frame.evaluate((m) => caches.open('transformers-cache').then((c) => Promise.all([
    c.put(m + 'model_q4.onnx', new Response('a')), c.put(m + 'model_q4.onnx_data', new Response('b'))])), MODEL);
  await host.page.reload();
  await host.waitFor('doneList');
  // Ready once the "/" list offers to remove it.
  for (let n = 1; ; n++) {
    await host.post({ type: 'search', q: 'gemma', n });
    await host.frame.waitForFunction((k) => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === k), n);
    const rows = (await host.calls('searchResults')).find((c) => c.args[0] === n).args[2];
    if (rows.some((r) => r.name === 'Remove Gemma')) break;
  }
  await Promise.all([host.post({ type: 'send', text: 'write me a poem about kites' }), host.post({ type: 'send', text: 'write me a story about rain' })]);
  assert.match(await host.answer('a1'), /^I can't write a poem in this app without an AI/);
  assert.match(await host.answer('a2'), /^I can't write a story in this app without an AI/);
  assert.equal(await host.frame.evaluate(() => window.__starts), 1);
  // The fall-backs come one after the other, never streamed together.
  const order = (await host.calls()).filter((c) => ['ai', 'aiDone'].includes(c.name)).map((c) => c.name + ' ' + c.args[0]);
  assert.ok(order.lastIndexOf('ai a1') < order.indexOf('aiDone a1') && order.indexOf('aiDone a1') < order.indexOf('ai a2'), order.join());
  await host.close();
});

// What the kit asks Hugging Face for before it puts a model in memory, just enough for it to get there;
// the model file itself is not one, so the start fails after the runtime is running.
const HF_FILES = {
  'config.json': { model_type: 'gemma3_text', architectures: ['Gemma3ForCausalLM'] },
  'tokenizer.json': { version: '1.0', model: { type: 'WordLevel', vocab: { a: 0, '<unk>': 1 }, unk_token: '<unk>' },
    added_tokens: [], normalizer: null, pre_tokenizer: { type: 'Whitespace' }, post_processor: null, decoder: null },
  'tokenizer_config.json': {},
  'generation_config.json': {},
};

// The WebAssembly modules the page instantiates, by size.
function watchWasm() {
  window.__wasm = [];
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (source, imports) {
    window.__wasm.push(source && source.byteLength);
    return instantiate.call(this, source, imports);
  };
}

test('in a browser the kit and its WebAssembly run only when their bytes are the release\'s; the app serves the real kit', async () => {
  const npm = (path) => readFileSync(new URL('../../node_modules/' + path, import.meta.url));
  const kit = npm('@huggingface/transformers/dist/transformers.min.js');
  const glue = npm('onnxruntime-web/dist/ort-wasm-simd-threaded.asyncify.mjs');
  const wasm = npm('onnxruntime-web/dist/ort-wasm-simd-threaded.asyncify.wasm');
  const ran = Buffer.from('\n;window.__ran = true;');
  const cases = [
    ['a changed kit', { kit: Buffer.concat([kit, ran]) }, false],
    ['a changed glue', { glue: Buffer.concat([glue, ran]) }, false],
    ['a changed module', { wasm: Buffer.concat([wasm, Buffer.from([0, 0, 0, 0])]) }, false],
    ['the release', {}, true],
  ];
  for (const [name, changed, runs] of cases) {
    const host = await openWith(browser, [[fakeGpu, { f16: true }], [watchWasm]]);
    const files = { 'transformers.min.js': changed.kit || kit, 'ort-wasm-simd-threaded.asyncify.mjs': changed.glue || glue,
      'ort-wasm-simd-threaded.asyncify.wasm': changed.wasm || wasm };
    const cdn = [];
    await host.context.route((url) => url.hostname === 'cdn.jsdelivr.net', (route) => {
      const url = route.request().url();
      cdn.push(url);
      const body = (url === CDN || url.startsWith(ORT_CDN)) && files[url.split('/').pop()];
      if (!body) return route.abort();
      return route.fulfill({ contentType: url.endsWith('.wasm') ? 'application/wasm' : 'text/javascript', body,
        headers: { 'access-control-allow-origin': '*' } });
    });
    const hf = [];
    await host.context.route((url) => url.href.startsWith(MODEL_HOME), (route) => {
      const url = route.request().url();
      hf.push(url);
      const json = HF_FILES[url.split('/').pop()];
      route.fulfill({ contentType: json ? 'application/json' : 'application/octet-stream', body: json ? JSON.stringify(json) : 'not a model',
        headers: { 'access-control-allow-origin': '*' } });
    });
    await host.post({ type: 'command', id: 'gemma' });
    await host.post({ type: 'account', form: 'gemma', values: {} });
    await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'accountForm' && c.args[0] && c.args[0].id === 'gemma-no'));
    assert.equal(hf.length > 0, runs, name + ': ' + JSON.stringify(hf));
    assert.equal(await host.frame.evaluate(() => window.__ran === true), false, name);
    // The runtime ran the module that was checked, and neither it nor the kit fetched a file of its own.
    assert.deepEqual(await host.frame.evaluate(() => window.__wasm), runs ? [wasm.length] : [], name);
    assert.deepEqual(cdn.filter((u) => u.startsWith(ORT_CDN)).sort(),
      changed.kit ? [] : [ORT_CDN + 'ort-wasm-simd-threaded.asyncify.mjs', ORT_CDN + 'ort-wasm-simd-threaded.asyncify.wasm'], name);
    assert.deepEqual(host.outside, [], name);
    const hint = (await host.calls('hint')).at(-1).args[0];
    assert.equal(hint, '', name);
    await host.close();
  }

  // The app's own copy of the kit loads, and its WebAssembly files are there beside it.
  const host = await openWith(browser, [[fakeGpu, { adapter: false }]]);
  const served = await host.frame.evaluate(async () => {
    const kit = await import('/demo/lm/transformers.min.js');
    const status = async (p) => (await fetch(p)).status;
    return { pipeline: typeof kit.pipeline, streamer: typeof kit.TextStreamer, onnx: !!kit.env.backends.onnx,
      mjs: await status('/demo/lm/ort-wasm-simd-threaded.asyncify.mjs'), wasm: await status('/demo/lm/ort-wasm-simd-threaded.asyncify.wasm') };
  });
  assert.deepEqual(served, { pipeline: 'function', streamer: 'function', onnx: true, mjs: 200, wasm: 200 });
  await host.close();
});

// The real kit on a tiny model made by the tests (tests/fixtures/tiny-model.mjs), served where Hugging
// Face would serve Gemma: the app's path without a graphics chip, from the sheet to an answer.
test('in the app without a graphics chip: Gemma runs on WebAssembly, said to be slower, and tells its speed after an answer', async () => {
  const tiny = makeTinyModel();
  const host = await openWith(browser, [[fakeGpu, { adapter: false }]], { setting: 'app' });
  const asked = [];
  await host.context.route((url) => url.href.startsWith(MODEL_HOME), (route) => {
    const file = route.request().url().slice((MODEL_HOME + 'resolve/main/').length);
    asked.push(file);
    const body = tiny[file];
    if (!body) return route.fulfill({ status: 404, body: 'Entry not found', headers: { 'access-control-allow-origin': '*' } });
    return route.fulfill({ body, contentType: file.endsWith('.json') ? 'application/json' : 'application/octet-stream',
      headers: { 'access-control-allow-origin': '*' } });
  });
  const offer = await gemmaOffer(host);
  assert.equal(offer.text.at(-1), 'There\'s no graphics chip here it can use, so it runs on the processor: slower than on a graphics chip, and it takes the processor while it writes.');

  await host.post({ type: 'account', form: 'gemma', values: {} });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'done' && /^Turned on Gemma/.test(c.args[0].text)), null, { timeout: 60000 });
  assert.ok(asked.includes('onnx/model_q4.onnx') && asked.includes('onnx/model_q4.onnx_data'), JSON.stringify(asked));
  // Chromium here has no SharedArrayBuffer (the page is not cross-origin isolated): one thread.
  assert.equal(await host.frame.evaluate(async () => (await import('/demo/lm/transformers.min.js')).env.backends.onnx.wasm.numThreads), 1);

  await host.post({ type: 'send', text: 'write me a poem about kites' });
  const words = await host.answer('a1').catch(async () => {
    await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'aiDone' && c.args[0] === 'a1'), null, { timeout: 120000 });
    return host.answer('a1');
  });
  const vocab = new Set(Object.keys(JSON.parse(tiny['tokenizer.json']).model.vocab));
  // The tiny model never stops by itself: it writes the most tokens an answer may have, and is cut off in words.
  const CUT = '\n\nThe answer was cut off: Gemma reached the length an answer may have. Say “go on” and it carries on.';
  assert.ok(words.endsWith(CUT), words.slice(-200));
  const said = words.slice(0, -CUT.length).trim().split(/\s+/);
  assert.ok(said.length > 100 && said.every((w) => vocab.has(w)), words.slice(0, 200));

  await host.post({ type: 'command', id: 'gemma-remove' });
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'accountForm').length >= 2);
  const remove = (await host.calls('accountForm')).at(-1).args[0];
  assert.equal(remove.id, 'gemma-remove');
  assert.match(remove.text.at(-1), /^Its last answer came at about \d+(\.\d)? tokens a second \(a token is a word or part of one\)\.$/);
  assert.deepEqual(host.errors, []);
  await host.close();
});
