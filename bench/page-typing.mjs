// Typing delay as the screen itself measures it (its "keys" reports: from each key to two animation
// frames later), with 400 elements in the log and an answer streaming, in headless Chromium on the
// screen alone. Also the same typing with nothing streaming, and what the two-frame wait costs by
// itself on an idle page (the least any key can measure).
//
// usage: node bench/page-typing.mjs build/tolvane [runs]
import { serve, markdownAnswer, pieces, median, quantile, fmt, verdict, sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
const server = await serve(binary);
const { launch, openScreen } = await import('../tests/page/screen-page.mjs');
const browser = await launch();

const KEYS = 200;
const TYPED = 'the quick brown fox jumps over the lazy dog and then some more words '.repeat(4).slice(0, KEYS);
const PIECES = pieces(markdownAnswer(40 * 1024));

// 200 transcript items, each with its row under it: 400 elements.
const HISTORY = Array.from({ length: 200 }, (_, i) => ({
  id: 'h' + i,
  role: i % 2 ? 'assistant' : 'user',
  text: i % 2 ? `Here is **answer ${i}**, with a list:\n\n- one\n- two\n\nAnd a closing line.` : `Question number ${i}?`,
  ts: 1_700_000_000 + i * 60,
}));

async function typeOnce(streaming) {
  const { page, context, posted } = await openScreen(browser);
  await page.evaluate((items) => window.CO.history(items), HISTORY);
  await page.evaluate(() => window.CO.user('u1', 'Write up the survey notes, with the tables.'));
  await sleep(800);
  const elements = await page.evaluate(() => document.getElementById('log').children.length);
  if (streaming) {
    await page.evaluate((list) => {
      let i = 0;
      window.__stream = setInterval(() => { if (i < list.length) window.CO.ai('a1', list[i++]); }, 24);
    }, PIECES);
    await sleep(500);
  }
  await page.focus('#input');
  await page.keyboard.type(TYPED, { delay: 60 });
  await sleep(3300);   // the report comes 3 s after the first key it holds
  const ms = (await posted()).filter((m) => m.type === 'keys').flatMap((m) => m.ms);
  const after = await page.evaluate(() => document.getElementById('log').children.length);
  await context.close();
  return { ms, elements: Math.max(elements, after) };
}

// Two frames from a random moment, as the screen waits after a key.
async function twoFrames() {
  const { page, context } = await openScreen(browser);
  await sleep(2500);   // the first words are over
  const ms = await page.evaluate(async () => {
    const out = [];
    for (let i = 0; i < 100; i++) {
      await new Promise((wake) => setTimeout(wake, 20 + Math.random() * 40));
      const t = performance.now();
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      out.push(performance.now() - t);
    }
    return out;
  });
  await context.close();
  return ms;
}

try {
  console.log(`Typing ${KEYS} characters, 60 ms apart, with 400 elements in the log (median of ${RUNS} runs; ` +
    'the machine is shared, so figures are noisy):');
  for (const streaming of [true, false]) {
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await typeOnce(streaming));
    const p95 = median(runs.map((run) => quantile(run.ms, 0.95)));
    const p50 = median(runs.map((run) => quantile(run.ms, 0.5)));
    const worst = Math.max(...runs.flatMap((run) => run.ms));
    const label = streaming ? 'an answer streaming' : 'nothing streaming ';
    console.log(`  ${label}  keys reported ${runs.map((r) => r.ms.length).join('/')}, log ${runs[0].elements} elements   ` +
      `p50 ${fmt(p50, 0)} ms   p95 ${fmt(p95, 0)} ms   worst ${fmt(worst, 0)} ms` +
      (streaming ? `   goal p95 ≤ 16 ms   ${verdict(p95 <= 16)}` : ''));
  }
  const floor = await twoFrames();
  console.log(`  two animation frames from a random moment on an idle page: p50 ${fmt(median(floor), 1)} ms, ` +
    `p95 ${fmt(quantile(floor, 0.95), 1)} ms (the measure's own floor)`);
} finally {
  await browser.close();
  server.stop();
}
