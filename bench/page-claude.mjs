// Claude's stream in the page: what reading a 0.5 MB and a 2 MB server-sent-event stream costs, and how
// long a text delta takes from the socket to the screen (first token and steady state).
//
// The page is the whole one (screen and host) with a key kept, in headless Chromium. The Messages API
// is a local HTTPS server that Chromium reaches under the API's own name (as in the page tests); the
// page's real fetch streaming and stream reader run. The reader lives inside the host, so its cost is
// read from a CPU profile of the turn: the time under the reader's `feed` (decoding, splitting, parsing
// the events' JSON) apart from what the events then do (the host's handling and CO.ai). Those turns run
// with reduced motion, so the screen's fade of new words does not swamp the figures.
//
// usage: node bench/page-claude.mjs build/tolvane [runs]
import https from 'node:https';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, markdownAnswer, median, quantile, fmt, verdict, sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
const server = await serve(binary);
const { launchWith, sseText, ev, API_HOST, KEY } = await import('../tests/page/claude-fixture.mjs');
const now = () => performance.timeOrigin + performance.now();

// The stand-in API: each POST is answered by `api.answer(res)`, after the CORS preflight.
function certificate() {
  const dir = mkdtempSync(join(tmpdir(), 'tolvane-bench-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem'), '-days', '2', '-subj', '/CN=' + API_HOST,
    '-addext', 'subjectAltName=DNS:' + API_HOST], { stdio: 'ignore' });
  const pair = { key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) };
  rmSync(dir, { recursive: true, force: true });
  return pair;
}
const api = { answer: null };
const CORS = { 'access-control-allow-origin': '*', 'access-control-allow-methods': 'POST, OPTIONS', 'access-control-max-age': '0' };
const https_ = https.createServer(certificate(), (req, res) => {
  req.resume();
  req.on('end', () => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...CORS, 'access-control-allow-headers': req.headers['access-control-request-headers'] || '' });
      return res.end();
    }
    res.writeHead(200, { ...CORS, 'content-type': 'text/event-stream; charset=utf-8', 'cache-control': 'no-cache' });
    api.answer(res);
  });
});
await new Promise((done) => https_.listen(0, '127.0.0.1', done));
api.port = https_.address().port;
const browser = await launchWith(api);

const delta = (text) => sseText([{ type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text } }]);
const opening = sseText([ev.start(), { type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } }]);
const closing = sseText([{ type: 'content_block_stop', index: 0 }, ...ev.stop()]);

// A stream of about `bytes` bytes: the answer's Markdown in deltas of 40 characters.
function bigStream(bytes) {
  const text = markdownAnswer(bytes);
  let out = opening;
  for (let at = 0; Buffer.byteLength(out) < bytes - closing.length; at += 40) out += delta(text.slice(at, at + 40));
  return Buffer.from(out + closing);
}

// The page with a key kept; `send` asks a question, `done` resolves when the answer is finished.
async function openPage(reducedMotion) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, reducedMotion: reducedMotion ? 'reduce' : 'no-preference' });
  await context.addInitScript((key) => {
    if (!sessionStorage.getItem('kept')) { sessionStorage.setItem('kept', '1'); localStorage.setItem('tolvane-demo-claude-key', JSON.stringify(key)); }
  }, KEY);
  const page = await context.newPage();
  await page.goto(new URL('index.html', process.env.TOLVANE_URL + '/').href);
  await page.waitForFunction(() => window.CO && window.webkit);
  await sleep(2500);   // the first words are over
  await page.evaluate(() => {
    const done = window.CO.aiDone;
    window.CO.aiDone = (id) => { done(id); window.__done = performance.timeOrigin + performance.now(); };
  });
  const send = (text) => page.evaluate((t) => { window.__done = 0; window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'send', text: t })); }, text);
  const done = () => page.waitForFunction(() => window.__done, null, { timeout: 300_000, polling: 50 }).then((h) => h.jsonValue());
  return { context, page, send, done };
}

// Inclusive time (ms) under functions of host.js named `name`, and in all, from a sampled CPU profile.
function timeUnder(profile, names) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const sums = Object.fromEntries(names.map((n) => [n, 0]));
  let busy = 0;
  profile.samples.forEach((id, i) => {
    const ms = profile.timeDeltas[i] / 1000;
    const leaf = byId.get(id).callFrame.functionName;
    if (leaf !== '(idle)' && leaf !== '(program)') busy += ms;
    const seen = new Set();
    for (let n = id; n != null; n = parent.get(n)) {
      const f = byId.get(n).callFrame;
      if (f.url.endsWith('host.js') && names.includes(f.functionName)) seen.add(f.functionName);
    }
    for (const name of seen) sums[name] += ms;
  });
  return { ...sums, busy };
}

async function readCost(bytes) {
  const body = bigStream(bytes);
  const { context, page, send, done } = await openPage(true);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  let started = 0;
  api.answer = async (res) => {
    started = now();
    for (let at = 0; at < body.length; at += 4096) {
      if (!res.write(body.subarray(at, at + 4096))) await new Promise((go) => res.once('drain', go));
    }
    res.end();
  };
  await send('Write the survey notes.');
  const finished = await done();
  const { profile } = await cdp.send('Profiler.stop');
  await context.close();
  const t = timeUnder(profile, ['feed', 'apply']);
  return { bytes: body.length, reader: t.feed, events: t.apply - t.feed, busy: t.busy, wall: finished - started };
}

// The page's clock less this one's, from the quickest of a few round trips.
async function clockOffset(page) {
  let best = { rtt: Infinity, offset: 0 };
  for (let i = 0; i < 15; i++) {
    const a = now();
    const p = await page.evaluate(() => performance.timeOrigin + performance.now());
    const b = now();
    if (b - a < best.rtt) best = { rtt: b - a, offset: p - (a + b) / 2 };
  }
  return best.offset;
}

// Deltas every 24 ms, each with a numbered word; the page notes when each number is first in the
// answer's text (as the frame that draws it commits it), the server when it wrote it.
async function latency() {
  const { context, page, send, done } = await openPage(false);
  const offset = await clockOffset(page);
  const COUNT = 150;
  const word = (i) => `w${String(i).padStart(4, '0')}q`;
  await page.evaluate((n) => {
    window.__seen = [];
    // When the host hands each numbered word to the screen: the split between the reader's part and
    // the wait for the frame that draws it.
    window.__given = [];
    const give = window.CO.ai;
    window.CO.ai = (id, text) => {
      const t = performance.timeOrigin + performance.now();
      for (const [, k] of String(text).matchAll(/w(\d{4})q/g)) window.__given[Number(k)] ??= t;
      return give(id, text);
    };
    const log = document.getElementById('log');
    let next = 0;
    new MutationObserver(() => {
      const answer = log.querySelector('.ai:last-of-type');
      const text = answer ? answer.textContent : '';
      const t = performance.timeOrigin + performance.now();
      while (next < n && text.includes(`w${String(next).padStart(4, '0')}q`)) window.__seen[next++] = t;
    }).observe(log, { subtree: true, childList: true, characterData: true });
  }, COUNT);
  const wrote = [];
  api.answer = async (res) => {
    res.write(opening);
    await sleep(30);
    for (let i = 0; i < COUNT; i++) {
      const text = (i % 20 === 19 ? '\n\n' : ' ') + 'Reading ' + word(i) + ' is in.';
      wrote[i] = now();
      res.write(delta(text));
      await sleep(24);
    }
    res.end(closing);
  };
  await send('Tell me the readings.');
  await done();
  const { seen, given } = await page.evaluate(() => ({ seen: window.__seen, given: window.__given }));
  await context.close();
  return wrote.map((w, i) => ({ total: seen[i] - offset - w, reader: given[i] - offset - w, frame: seen[i] - given[i] }));
}

try {
  console.log(`Reading Claude's stream in the page, 4 KB writes as fast as they go (median of ${RUNS} runs; ` +
    'the machine is shared, so figures are noisy):');
  const rows = [];
  for (const bytes of [512 * 1024, 2 * 1024 * 1024]) {
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await readCost(bytes));
    const row = Object.fromEntries(['reader', 'events', 'busy', 'wall'].map((k) => [k, median(runs.map((x) => x[k]))]));
    row.bytes = runs[0].bytes;
    rows.push(row);
    console.log(`  ${fmt(row.bytes / 1048576, 2)} MB   stream reader ${fmt(row.reader, 0)} ms (${fmt(row.reader / (row.bytes / 1048576), 0)} ms per MB)   ` +
      `the events' handling ${fmt(row.events, 0)} ms   all scripts ${fmt(row.busy, 0)} ms   whole answer ${fmt(row.wall, 0)} ms`);
  }
  const ratio = rows[1].reader / rows[0].reader;
  const size = rows[1].bytes / rows[0].bytes;
  console.log(`  reader at 2 MB / at 0.5 MB   ${fmt(ratio)}× for ${fmt(size)}× the bytes   goal linear   ${verdict(ratio <= size * 1.25)}`);
  console.log(`  whole answer at 2 MB / at 0.5 MB   ${fmt(rows[1].wall / rows[0].wall)}×`);

  const all = [];
  for (let r = 0; r < RUNS; r++) all.push(await latency());
  const first = median(all.map((l) => l[0].total));
  const steadyRows = all.flatMap((l) => l.slice(20));
  const steady = steadyRows.map((r) => r.total);
  const frame = 1000 / 60;
  console.log(`From a text delta's write on the socket to its characters in the answer (deltas every 24 ms, ${RUNS} runs):`);
  console.log(`  first token    median ${fmt(first, 1)} ms   goal ≤ one frame (16.7 ms)   ${verdict(first <= frame)}`);
  console.log(`  steady state   median ${fmt(median(steady), 1)} ms   p95 ${fmt(quantile(steady, 0.95), 1)} ms   worst ${fmt(Math.max(...steady), 1)} ms   ` +
    `goal ≤ one frame   ${verdict(quantile(steady, 0.95) <= frame)} (p95)`);
  for (const [part, label] of [['reader', 'socket → the screen\'s call'], ['frame', 'the call → drawn in a frame']]) {
    const xs = steadyRows.map((r) => r[part]);
    console.log(`    ${label.padEnd(28)} median ${fmt(median(xs), 1)} ms   p95 ${fmt(quantile(xs, 0.95), 1)} ms`);
  }
} finally {
  await browser.close();
  https_.close();
  server.stop();
}
