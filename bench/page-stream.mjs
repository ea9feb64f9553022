// A streamed answer's cost per animation frame while it grows to 100 KB, and the Markdown renderer
// on 1 MB beside marked, in headless Chromium on the screen alone (the host replaced by a recorder).
//
// The answer streams through window.CO in pieces of 3 to 8 characters every 24 ms, as a model writes.
// At that pace 100 KB takes seven minutes, so the first and the last kilobyte stream at it and are
// measured, and the 98 KB between arrive forty pieces at a time (a harder load: its worst frame is
// shown too). A frame's scripting time is its animation-frame callbacks plus the CO.ai calls since the
// frame before; only frames that drew new pieces count.
//
// usage: node bench/page-stream.mjs build/tolvane [runs]
import { readFileSync } from 'node:fs';
import { serve, markdownAnswer, pieces, frameMeter, median, quantile, fmt, verdict, sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
const MARKED = readFileSync(new URL('../node_modules/marked/lib/marked.umd.js', import.meta.url), 'utf8');
const server = await serve(binary);
const { launch, openScreen } = await import('../tests/page/screen-page.mjs');
const browser = await launch();

const ANSWER = markdownAnswer(100 * 1024);
const PIECES = pieces(ANSWER);

// In the page: streams pieces[from, to) into answer `id`, `perTick` pieces every 24 ms, each tick's
// CO.ai calls timed and its frames labelled `phase`.
function feed({ id, list, from, to, perTick, phase }) {
  return new Promise((done) => {
    let i = from;
    window.__mark(phase);
    const timer = setInterval(() => {
      const t = performance.now();
      for (let k = 0; k < perTick && i < to; k++) window.CO.ai(id, list[i++]);
      window.__between(performance.now() - t);
      if (i >= to) { clearInterval(timer); done(); }
    }, 24);
  });
}

async function streamOnce() {
  const { page, errors, context } = await openScreen(browser);
  await page.evaluate(frameMeter);
  await page.evaluate(() => window.CO.user('u1', 'Write up the survey notes, with the tables.'));
  await sleep(800);   // the glide to the top is over
  await page.evaluate((list) => { window.__pieces = list; }, PIECES);
  const kb1 = PIECES.findIndex((_, i) => PIECES.slice(0, i).join('').length >= 1024);
  const kb99 = PIECES.findIndex((_, i, a) => i > kb1 && a.slice(i).join('').length <= 1024);
  const run = (from, to, perTick, phase) => page.evaluate(
    (a) => window.__feedStream({ ...a, list: window.__pieces }), { id: 'a1', from, to, perTick, phase });
  await page.evaluate(`window.__feedStream = ${feed}`);
  await run(0, kb1, 1, 'first');
  await run(kb1, kb99, 40, 'fill');
  await run(kb99, PIECES.length, 1, 'last');
  await page.evaluate(() => { window.__mark('done'); window.CO.aiDone('a1'); });
  await sleep(100);
  const all = await page.evaluate(() => window.__frames);
  const [drawn, animations] = await page.evaluate(() => [document.querySelector('#log .ai').textContent.length,
    document.getAnimations().length]);
  if (errors.length) console.log('  page errors:', errors.slice(0, 3));
  await context.close();
  const of = (phase) => all.filter((f) => f.at === phase && f.calls > 0).map((f) => f.ms);
  // The time from one frame to the next: the whole of its work, drawing included, not only scripts.
  const gaps = (phase) => all.slice(1).filter((f) => f.at === phase).map((f) => f.ts - all[all.indexOf(f) - 1].ts);
  return { first: of('first'), fill: of('fill'), last: of('last'), drawn, animations, gapFirst: gaps('first'), gapLast: gaps('last') };
}

async function markdownBeside() {
  const { page, context } = await openScreen(browser);
  await page.evaluate(MARKED);
  const doc = markdownAnswer(1024 * 1024);
  return page.evaluate((text) => {
    const time = (f) => { const t = performance.now(); const out = f(text); return [performance.now() - t, out.length]; };
    const ours = [];
    const theirs = [];
    let sizes;
    for (let r = 0; r < 9; r++) {   // alternated, the first two of each as warm-up
      const a = time(window.renderMarkdown);
      const b = time((s) => window.marked.parse(s));
      if (r >= 2) { ours.push(a[0]); theirs.push(b[0]); }
      sizes = [a[1], b[1]];
    }
    return { ours, theirs, sizes };
  }, doc).finally(() => context.close());
}

try {
  console.log(`Streaming a ${(ANSWER.length / 1024).toFixed(0)} KB Markdown answer, ${PIECES.length} pieces of 3–8 characters every 24 ms ` +
    `(median of ${RUNS} runs; the machine is shared, so figures are noisy):`);
  const runs = [];
  for (let r = 0; r < RUNS; r++) runs.push(await streamOnce());
  const per = (key, f) => median(runs.map((run) => f(run[key])));
  const at1 = per('first', median);
  const at100 = per('last', median);
  const worstLast = Math.max(...runs.map((run) => Math.max(...run.first, ...run.last)));
  const worstFill = Math.max(...runs.map((run) => Math.max(...run.fill)));
  console.log(`  frames measured per run: ${runs.map((r) => r.first.length + '+' + r.last.length).join(', ')}; drawn text ${runs[0].drawn} characters`);
  console.log(`  scripting per frame at   1 KB   median ${fmt(at1)} ms   p95 ${fmt(per('first', (x) => quantile(x, 0.95)))} ms`);
  console.log(`  scripting per frame at 100 KB   median ${fmt(at100)} ms   p95 ${fmt(per('last', (x) => quantile(x, 0.95)))} ms`);
  console.log(`  100 KB / 1 KB                   ${fmt(at100 / at1)}×        goal ≤ 1.5×        ${verdict(at100 / at1 <= 1.5)}`);
  console.log(`  worst frame at the model's pace ${fmt(worstLast)} ms      goal ≤ 16 ms       ${verdict(worstLast <= 16)}`);
  console.log(`  frame to frame (all its work)    at 1 KB median ${fmt(per('gapFirst', median), 1)} ms, at 100 KB ${fmt(per('gapLast', median), 1)} ms; ` +
    `${median(runs.map((r) => r.animations))} animations alive at the end`);
  console.log(`  worst frame in the 40-pieces fill ${fmt(worstFill)} ms (median ${fmt(per('fill', median))} ms; not a goal, 40× the pace)`);

  const md = await markdownBeside();
  const ours = median(md.ours);
  const theirs = median(md.theirs);
  console.log(`Markdown to HTML, 1 MB document, median of ${md.ours.length} alternated runs in the page:`);
  console.log(`  renderMarkdown  ${fmt(ours, 1)} ms  (${fmt(1000 / ours, 1)} MB/s, ${md.sizes[0]} characters out)`);
  console.log(`  marked 18.4.1   ${fmt(theirs, 1)} ms  (${fmt(1000 / theirs, 1)} MB/s, ${md.sizes[1]} characters out)`);
  console.log(`  goal: at least as fast as marked   ${verdict(ours <= theirs)} (${fmt(theirs / ours)}× marked's speed)`);
} finally {
  await browser.close();
  server.stop();
}
