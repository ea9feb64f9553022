// The better ear in the app: Moonshine tiny's architecture at its real size (27 million parameters; the real weights
// cannot be had here, so its weights are generated: tests/fixtures/tiny-moonshine.mjs with MOONSHINE_TINY), served
// from loopback in place of Hugging Face and run by the app's own kit in its main view.
//
//   1. Real-time factor on 5 s and 15 s of flite's speech: seconds of work per second of speech. Random weights
//      never end a text, so each run writes the most tokens the page allows (6 a second, plus 4): more than real
//      speech needs, so these are upper bounds. So each is timed once more writing one token, and the time a
//      token takes gives the time for the tokens the words said need: the estimate for real weights. Beside it, for the choice between them, the same measure of
//      Whisper tiny's work at its size (WHISPER_TINY: its 30 s window, whatever was said).
//   2. From the recognizer's final words to the message shown, with the better ear and without: the page's own
//      path, from recordings (TOLVANE_HEAR_FROM), timed in the page.
//   3. The web process's memory (resident set) before the kit, with the model loaded, and after the runs.
//
// usage: node bench/better-ear.mjs build/tolvane
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { Driver, until } from '../tests/app/webdriver.mjs';
import { MOONSHINE_TINY, WHISPER_TINY, makeTinyMoonshine } from '../tests/fixtures/tiny-moonshine.mjs';

const [binary] = process.argv.slice(2);
const SPOKEN_TOKENS_PER_SECOND = 150 / 60 * 1.3;
const MODEL = 'onnx-community/moonshine-tiny-ONNX';
const WHISPER = 'bench/whisper-tiny-work';
const files = makeTinyMoonshine({ ...MOONSHINE_TINY });
const whisper = makeTinyMoonshine({ ...WHISPER_TINY });
const host = http.createServer((req, res) => {
  const url = decodeURIComponent(req.url);
  const [set, prefix] = url.startsWith(`/${WHISPER}/`) ? [whisper, WHISPER] : [files, MODEL];
  const file = set[url.replace(`/${prefix}/resolve/main/`, '')];
  res.writeHead(file ? 200 : 404, { 'access-control-allow-origin': '*' });
  res.end(file || 'Entry not found');
});
await new Promise((r) => host.listen(0, '127.0.0.1', r));
const modelHost = `http://127.0.0.1:${host.address().port}/`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-ear-bench-'));

// flite's speech as 16 kHz mono 16-bit samples, cut or padded with silence to `seconds`.
const TEXT = 'Write my sister a birthday message. She is turning thirty this week, and she loves hiking, old films and ' +
  'her two cats. Make it warm and a little funny, and keep it short enough for a card. Then tell me what the ' +
  'tallest mountain in Africa is, and how long it takes to climb it.';
function speech(name, text, seconds) {
  const wav = path.join(work, name + '.wav');
  execFileSync('flite', ['-voice', 'slt', '-t', text, '-o', wav]);
  // flite writes 16 kHz mono 16-bit PCM: the samples follow the "data" chunk's header.
  const file = fs.readFileSync(wav);
  const data = file.indexOf('data');
  const samples = file.subarray(data + 8, data + 8 + file.readUInt32LE(data + 4));
  const out = Buffer.alloc(seconds ? seconds * 32000 : samples.length);
  samples.copy(out, 0, 0, Math.min(samples.length, out.length));
  return { wav, base64: out.toString('base64'), seconds: out.length / 32000 };
}

// The web process of the app under `pid`: its resident set in MB.
function webProcessMB(pid) {
  const kids = (p) => {
    try {
      return fs.readdirSync(`/proc/${p}/task`).flatMap((t) =>
        fs.readFileSync(`/proc/${p}/task/${t}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number));
    } catch { return []; }
  };
  const all = [];
  for (let todo = [pid]; todo.length;) {
    const p = todo.pop();
    all.push(p);
    todo.push(...kids(p));
  }
  const web = all.filter((p) => { try { return fs.readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces'); } catch { return false; } });
  const rss = (p) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]) / 1024;
  return Math.max(...web.map(rss));
}

const KIT = `const [remote] = arguments;
  return import('/demo/lm/transformers.min.js').then((kit) => { kit.env.remoteHost = remote; })`;

// Runs in the page: puts the model in memory with the page's own kit settings, then times each sound given.
const MEASURE = `const [remote, model, sounds] = arguments;
  window.__bench = null;
  (async () => {
    const kit = await import('/demo/lm/transformers.min.js');
    const page = (p) => new URL(p, location.href).href;
    Object.assign(kit.env, { remoteHost: remote, allowLocalModels: false });
    Object.assign(kit.env.backends.onnx.wasm, { numThreads: typeof SharedArrayBuffer === 'function' ? 2 : 1,
      wasmPaths: { mjs: page('/demo/lm/ort-wasm-simd-threaded.asyncify.mjs'), wasm: page('/demo/lm/ort-wasm-simd-threaded.asyncify.wasm') } });
    let t = performance.now();
    const asr = await kit.pipeline('automatic-speech-recognition', model, { device: 'wasm', dtype: 'fp32' });
    const load = (performance.now() - t) / 1000;
    window.__loaded = true;
    const samples = (b64) => {
      const s = atob(b64); const out = new Float32Array(s.length >> 1);
      for (let i = 0; i < out.length; i++) { const v = s.charCodeAt(2 * i) | (s.charCodeAt(2 * i + 1) << 8); out[i] = (v >= 0x8000 ? v - 0x10000 : v) / 0x8000; }
      return out;
    };
    await asr(samples(sounds[0].base64).slice(0, 16000), { max_new_tokens: 4 });  // warm-up
    const runs = [];
    // The best of two runs writing \`tokens\` tokens.
    const timed = async (audio, tokens) => {
      const best = [];
      for (let i = 0; i < 2; i++) {
        t = performance.now();
        await asr(audio, { max_new_tokens: tokens });
        best.push((performance.now() - t) / 1000);
      }
      return Math.min(...best);
    };
    for (const s of sounds) {
      const audio = samples(s.base64);
      const seconds = audio.length / 16000;
      const most = Math.ceil(seconds * 6) + 4;
      const took = await timed(audio, most);
      const first = await timed(audio, 1);  // the sound heard, and the first token
      runs.push({ seconds, took, first, perToken: (took - first) / (most - 1) });
    }
    return { load, runs, threads: kit.env.backends.onnx.wasm.numThreads };
  })().then((r) => { window.__bench = r; }, (e) => { window.__bench = { error: String(e) }; });`;

// In the page: the time from each final event to its message in the log.
const TIMING = `window.__said = [];
  const app = window.tolvaneApp;
  window.tolvaneApp = (m) => { if (m && m.final === true) window.__said.push({ at: performance.now() }); return app(m); };
  let seen = 0;
  new MutationObserver(() => {
    const you = document.querySelectorAll('#log > .you');
    for (; seen < you.length; seen++) {
      const open = window.__said.find((s) => !s.shown);
      if (open) open.shown = performance.now() - open.at;
    }
  }).observe(document.getElementById('log'), { childList: true });`;

const TALK = 'window.webkit.messageHandlers.tolvaneHost.postMessage(' +
  `JSON.stringify({ type: 'command', id: 'airpods' }))`;

// Each app with a home of its own: nothing kept from a run before, nothing left in the user's.
async function launch(env) {
  const home = fs.mkdtempSync(path.join(work, 'home-'));
  const app = await Driver.launch(path.resolve(binary), { ...process.env, GSK_RENDERER: 'cairo', NO_AT_BRIDGE: '1',
    HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'), ...env });
  await app.session('POST', '/timeouts', { script: 600000 });
  await until(() => app.run('return !!window.shellBridge && document.readyState === "complete"'), 'the page');
  return app;
}

async function talkAndTime(app, count) {
  await app.run(TIMING);
  await app.run(TALK);
  await until(() => app.run(`return document.getElementById('sheet-title').textContent === 'Talk through your microphone'`), 'the talk sheet');
  await app.run(`document.getElementById('sheet-ok').click()`);
  return until(async () => {
    const said = await app.run('return window.__said');
    return said.filter((s) => s.shown != null).length >= count && said;
  }, 'the messages', 600000, 500);
}

const five = speech('five', TEXT, 5);
const fifteen = speech('fifteen', TEXT, 15);
const question = speech('question', 'write my sister a birthday message, she is turning thirty this week and loves hiking');
console.log('Moonshine tiny, real size, generated weights (fp32: encoder ' +
  (files['onnx/encoder_model.onnx'].length / 1e6).toFixed(1) + ' MB, decoder ' +
  (files['onnx/decoder_model_merged.onnx'].length / 1e6).toFixed(1) + ' MB)');

// 1 and 3: each model in the app's page (with --wait, only 2).
let app;
const models = process.argv.includes('--wait') ? [] : [['Moonshine tiny', MODEL], ['Whisper tiny\'s work', WHISPER]];
for (const [name, model] of models) {
app = await launch({});
try {
  console.log(name + ':');
  const pid = app.proc.pid;
  const before = webProcessMB(pid);
  await app.run('window.__driven = true; ' + MEASURE, modelHost, model, [five, fifteen].map((s) => ({ base64: s.base64 })));
  await until(() => app.run('return window.__loaded || window.__bench').catch(() => null), 'the model', 900000, 500);
  const loaded = webProcessMB(pid);
  const r = await until(() => app.run('return window.__bench').catch(() => null), 'the measurement', 900000, 1000);
  if (r.error) throw new Error(r.error);
  const after = webProcessMB(pid);
  console.log(`put in memory in ${r.load.toFixed(1)} s, ${r.threads} threads`);
  for (const run of r.runs) {
    // Real speech ends its text: as many tokens as its words need (about 1.3 a word at 150 words a minute).
    const real = run.first + run.perToken * (Math.ceil(run.seconds * SPOKEN_TOKENS_PER_SECOND) - 1);
    console.log(`${run.seconds.toFixed(0).padStart(3)} s of speech: ${run.took.toFixed(2)} s of work at most ` +
      `(real-time factor ${(run.took / run.seconds).toFixed(2)}); sound and first token ${run.first.toFixed(2)} s, ` +
      `then ${(run.perToken * 1000).toFixed(0)} ms a token: ${real.toFixed(2)} s for the text said ` +
      `(real-time factor ${(real / run.seconds).toFixed(2)})`);
  }
  console.log(`web process: ${before.toFixed(0)} MB before the kit, ${loaded.toFixed(0)} MB with the model loaded, ${after.toFixed(0)} MB after the runs`);
} finally {
  await app.quit();
}
}

// 2: final words to message, from a recording, without the better ear and with it (turned on from its sheet).
for (const better of [false, true]) {
  app = await launch({ TOLVANE_HEAR_FROM: question.wav });
  try {
    if (better) {
      await app.run(KIT, modelHost);
      await app.run(`window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'command', id: 'ear' }))`);
      await until(() => app.run(`return document.getElementById('sheet-title').textContent === 'Download Moonshine'`), 'the sheet');
      await app.run(`document.getElementById('sheet-ok').click()`);
      await until(() => app.run(`return document.getElementById('done-list').textContent.includes('Turned on Moonshine')`), 'the download', 900000, 500);
    }
    const [said] = await talkAndTime(app, 1);
    console.log(`final words → message shown, ${better ? 'with' : 'without'} the better ear (${question.seconds.toFixed(1)} s said): ${(said.shown / 1000).toFixed(2)} s`);
  } finally {
    await app.quit();
  }
}
host.close();
fs.rmSync(work, { recursive: true, force: true });
