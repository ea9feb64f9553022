// A model server that sends too much at once, in the whole page (screen and host) in headless Chromium: an
// answer holding one unbroken 32 KB word, streamed in deltas of 32 letters every 10 ms, and one 5 MB event
// (a single chunk of words, written to the socket 64 KB at a time). For each: the longest time between two
// animation frames of the page from the question to the answer's end, the renderer's largest resident
// memory meanwhile (its processes' VmRSS, sampled every 200 ms) and the page's JavaScript heap at the end,
// how long the answer took to end (or that it had not ended after the time allowed), and the layouts per
// frame (more than one: a script forced one).
//
// usage: node bench/page-huge.mjs build/tolvane [runs] [case]   (case: "word" or "event", to run it alone)
import { readFileSync } from 'node:fs';
import { serve, modelServer, serverPage, median, fmt, verdict, sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '1', only] = process.argv.slice(2);
const RUNS = Number(runsArg);
const ALLOWED_MS = 120_000;
const server = await serve(binary);
const { launch } = await import('../tests/page/harness.mjs');
const api = await modelServer();
const browser = await launch();
const KB = 1024;

const data = (delta, finish = null) => 'data: ' + JSON.stringify({ id: 'c', object: 'chat.completion.chunk', model: 'm',
  choices: [{ index: 0, delta, finish_reason: finish }] }) + '\n\n';
const drained = (res, text) => new Promise((done) => (res.write(text) ? setImmediate(done) : res.once('drain', done)));

const CASES = {
  // 1 024 deltas of 32 letters, no space among them.
  word: async (res) => {
    res.write(data({ role: 'assistant', content: 'Here it is: ' }));
    for (let i = 0; i < 32 * KB / 32; i++) {
      res.write(data({ content: 'abcdefghijklmnopqrstuvwxyzABCDEF' }));
      await sleep(10);
    }
    res.end(data({}, 'stop') + 'data: [DONE]\n\n');
  },
  // One chunk of 5 MB of words, then the end.
  event: async (res) => {
    res.write(data({ role: 'assistant', content: '' }));
    const event = data({ content: 'lorem ipsum dolor sit amet, '.repeat(Math.ceil(5 * KB * KB / 28)) });
    for (let at = 0; at < event.length; at += 64 * KB) await drained(res, event.slice(at, at + 64 * KB));
    res.end(data({}, 'stop') + 'data: [DONE]\n\n');
  },
};

// The renderers' resident memory in MB, the largest of them.
async function rendererMB(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const sizes = processInfo.filter((p) => p.type === 'renderer').map((p) => {
    try {
      return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p.id}/status`, 'utf8'))[1]) / 1024;
    } catch {
      return 0;
    }
  });
  return Math.max(0, ...sizes);
}

async function runOnce(name, cdp) {
  const { context, page, send, done } = await serverPage(browser, api.address);
  const cdpPage = await context.newCDPSession(page);
  await cdpPage.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdpPage.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await page.evaluate(() => {
    window.__gap = 0;
    window.__frames = 0;
    let last = performance.now();
    const tick = (t) => {
      window.__gap = Math.max(window.__gap, t - last);
      window.__frames += 1;
      last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const start = await metrics();
  api.answer = CASES[name];
  let peak = 0;
  const sampler = setInterval(() => rendererMB(cdp).then((mb) => { peak = Math.max(peak, mb); }, () => {}), 200);
  const t = performance.now();
  await send('Send me everything.');
  const ended = await done(ALLOWED_MS).then(() => true, () => false);
  const took = performance.now() - t;
  await sleep(500);   // the frames after the end
  clearInterval(sampler);
  const within = (p) => Promise.race([p, sleep(30_000).then(() => null)]);
  const seen = await within(page.evaluate(() => ({ gap: window.__gap, frames: window.__frames })));
  const end = await within(metrics());
  await context.close();
  return { ended, took, gap: seen && seen.gap, peak, heap: end ? end.JSHeapUsedSize / KB / KB : NaN,
    layouts: end && seen ? (end.LayoutCount - start.LayoutCount) / seen.frames : NaN };
}

try {
  const cdp = await browser.newBrowserCDPSession();
  console.log(`A model server sending too much at once, in the page (${RUNS} run${RUNS > 1 ? 's' : ''}, medians; ` +
    `the machine is shared, so figures are noisy; an answer is given ${ALLOWED_MS / 1000} s):`);
  for (const name of Object.keys(CASES).filter((n) => !only || n === only)) {
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await runOnce(name, cdp));
    const gap = median(runs.map((r) => r.gap ?? Infinity));
    const label = { word: 'one 32 KB word', event: 'one 5 MB event' }[name];
    console.log(`  ${label.padEnd(16)} longest frame-to-frame ${fmt(gap, 0)} ms (goal < 100 ms: ${verdict(gap < 100)})   ` +
      `layouts a frame ${fmt(median(runs.map((r) => r.layouts)), 2)}   ` +
      `renderer at most ${fmt(median(runs.map((r) => r.peak)), 0)} MB   JS heap at the end ${fmt(median(runs.map((r) => r.heap)), 0)} MB   ` +
      (runs.every((r) => r.ended) ? `ended after ${fmt(median(runs.map((r) => r.took)) / 1000, 1)} s` : 'NOT ENDED in time'));
  }
} finally {
  await browser.close();
  api.close();
  server.stop();
}
