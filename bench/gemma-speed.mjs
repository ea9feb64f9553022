// Tokens a second of the on-device model's runtime (the app's own Transformers.js and ONNX Runtime
// WebAssembly files) on the tests' tiny model, with one thread and with two: in the app's main view
// (WebKitGTK, SharedArrayBuffer turned on for it) and, for comparison, in Chromium with
// SharedArrayBuffer on. The model is served from loopback in place of Hugging Face.
//
// usage: node bench/gemma-speed.mjs build/tolvane [tokens] [hidden size] [layers]
import http from 'node:http';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';
import { Driver, until } from '../tests/app/webdriver.mjs';
import { makeTinyModel } from '../tests/fixtures/tiny-model.mjs';

const [binary, tokens = '128', hidden = '256', layers = '4'] = process.argv.slice(2);
const MODEL = 'bench/tiny';
const files = makeTinyModel({ hidden: Number(hidden), layers: Number(layers), vocab: 2048 });

const host = http.createServer((req, res) => {
  const file = files[decodeURIComponent(req.url).replace(`/${MODEL}/resolve/main/`, '')];
  res.writeHead(file ? 200 : 404, { 'access-control-allow-origin': '*' });
  res.end(file || 'Entry not found');
});
await new Promise((r) => host.listen(0, '127.0.0.1', r));
const modelHost = `http://127.0.0.1:${host.address().port}/`;

// Runs in the page: loads the model with `threads` threads, answers once to warm up, then times
// `count` new tokens from the first to the last (as the app's own figure is taken).
const MEASURE = `
  const [remote, model, threads, count] = arguments;
  window.__bench = null;
  const measured = (async () => {
  const kit = await import('/demo/lm/transformers.min.js');
  Object.assign(kit.env, { remoteHost: remote, allowLocalModels: false, useBrowserCache: false });
  const page = (p) => new URL(p, location.href).href;
  Object.assign(kit.env.backends.onnx.wasm, { numThreads: threads,
    wasmPaths: { mjs: page('/demo/lm/ort-wasm-simd-threaded.asyncify.mjs'), wasm: page('/demo/lm/ort-wasm-simd-threaded.asyncify.wasm') } });
  const gen = await kit.pipeline('text-generation', model, { device: 'wasm', dtype: 'q4' });
  const run = async (n) => {
    const times = [];
    const streamer = new kit.TextStreamer(gen.tokenizer, { skip_prompt: true, callback_function: () => {} });
    const put = streamer.put;
    streamer.put = function (v) { times.push(performance.now()); return put.call(this, v); };
    await gen([{ role: 'user', content: 'write me a poem about kites' }], { max_new_tokens: n, do_sample: false, streamer });
    const made = times.slice(1);
    return (made.length - 1) / ((made.at(-1) - made[0]) / 1000);
  };
  await run(16);
  const rate = await run(count);
  return { rate, threads: kit.env.backends.onnx.wasm.numThreads, shared: typeof SharedArrayBuffer };
  })().then((r) => { window.__bench = r; }, (e) => { window.__bench = { error: String(e) }; });
  return window.__driven ? null : measured.then(() => window.__bench);`;

const line = (where, threads, r) => console.log(`${where.padEnd(30)} ${String(threads).padStart(7)}   ${r.rate.toFixed(1).padStart(8)} tokens/s` +
  (r.shared === 'function' ? '' : '   (no SharedArrayBuffer: one thread)'));

console.log(`tiny model: hidden ${hidden}, ${layers} layers, vocabulary 2048; ${tokens} tokens after a warm-up`);
console.log(`${'where'.padEnd(30)} threads   tokens a second`);

// The app: one window; the page is reloaded between runs, as ONNX Runtime takes its threads once.
const app = await Driver.launch(path.resolve(binary), { ...process.env, GSK_RENDERER: 'cairo', NO_AT_BRIDGE: '1' });
try {
  await app.session('POST', '/timeouts', { script: 600000 });
  for (const threads of [1, 2]) {
    await app.run('location.reload()');
    await until(() => app.run('return !!window.shellBridge && document.readyState === "complete"'), 'the page');
    // WebKit compiles the runtime up front, for longer than a driver's script may run: started, then waited for.
    await app.run('window.__driven = true; ' + MEASURE, modelHost, MODEL, threads, Number(tokens));
    // A poll may wait long on a page busy computing: one that times out only means "not yet".
    const r = await until(() => app.run('return window.__bench').catch(() => null), 'the measurement', 900000, 1000);
    if (r.error) console.log(`${'the app (WebKitGTK)'.padEnd(30)} ${String(threads).padStart(7)}   failed: ${r.error}`);
    else line('the app (WebKitGTK)', threads, r);
  }
} finally {
  await app.quit();
}

// Chromium, on the same page served by the app's server alone.
const server = spawn(path.resolve(binary), ['--serve'], { stdio: ['ignore', 'pipe', 'ignore'] });
const origin = await new Promise((resolve) => {
  let said = '';
  server.stdout.on('data', (d) => { said += d; const m = /http:\/\/127\.0\.0\.1:\d+/.exec(said); if (m) resolve(m[0]); });
});
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--enable-features=SharedArrayBuffer'] });
try {
  for (const threads of [1, 2]) {
    const page = await browser.newPage();
    await page.goto(origin + '/index.html');
    const r = await page.evaluate(([source, args]) => new Function(`return (async function () { ${source} }).apply(null, arguments)`)(...args),
      [MEASURE, [modelHost, MODEL, threads, Number(tokens)]]);
    line('Chromium', threads, r);
    await page.close();
  }
} finally {
  await browser.close();
  server.kill();
  host.close();
}
