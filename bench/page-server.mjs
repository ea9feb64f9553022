// A model server's stream in the page: how long a content delta takes from the server's socket to the
// screen (first token and steady state), measured as bench/page-claude.mjs measures Claude's.
//
// The page is the whole one (screen and host) with a model server kept as connected, in headless
// Chromium. The server is a local HTTP server on a port of its own (so the page reaches it across
// origins, CORS and all, as it reaches a real local server) writing Chat Completions chunks.
//
// usage: node bench/page-server.mjs build/tolvane [runs]
import { serve, modelServer, serverPage, median, quantile, fmt, verdict, sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
const server = await serve(binary);
const { launch } = await import('../tests/page/harness.mjs');
const now = () => performance.timeOrigin + performance.now();

const api = await modelServer();
const browser = await launch();

const data = (delta, finish = null) => 'data: ' + JSON.stringify({ id: 'c', object: 'chat.completion.chunk', model: 'm',
  choices: [{ index: 0, delta, finish_reason: finish }] }) + '\n\n';
const openPage = () => serverPage(browser, api.address);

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
// answer's text, the server when it wrote it.
async function latency() {
  const { context, page, send, done } = await openPage();
  const offset = await clockOffset(page);
  const COUNT = 150;
  const word = (i) => `w${String(i).padStart(4, '0')}q`;
  await page.evaluate((n) => {
    window.__seen = [];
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
    res.write(data({ role: 'assistant', content: '' }));
    await sleep(30);
    for (let i = 0; i < COUNT; i++) {
      const text = (i % 20 === 19 ? '\n\n' : ' ') + 'Reading ' + word(i) + ' is in.';
      wrote[i] = now();
      res.write(data({ content: text }));
      await sleep(24);
    }
    res.end(data({}, 'stop') + 'data: [DONE]\n\n');
  };
  await send('Tell me the readings.');
  await done();
  const seen = await page.evaluate(() => window.__seen);
  await context.close();
  return wrote.map((w, i) => seen[i] - offset - w);
}

try {
  const all = [];
  for (let r = 0; r < RUNS; r++) all.push(await latency());
  const first = median(all.map((l) => l[0]));
  const steady = all.flatMap((l) => l.slice(20));
  const frame = 1000 / 60;
  console.log(`From a model server's content delta on the socket to its characters in the answer (deltas every 24 ms, ${RUNS} runs; ` +
    'the machine is shared, so figures are noisy; compare bench/page-claude.mjs for Claude\'s):');
  console.log(`  first token    median ${fmt(first, 1)} ms   goal ≤ one frame (16.7 ms)   ${verdict(first <= frame)}`);
  console.log(`  steady state   median ${fmt(median(steady), 1)} ms   p95 ${fmt(quantile(steady, 0.95), 1)} ms   worst ${fmt(Math.max(...steady), 1)} ms   ` +
    `goal ≤ one frame   ${verdict(quantile(steady, 0.95) <= frame)} (p95)`);
} finally {
  await browser.close();
  api.close();
  server.stop();
}
