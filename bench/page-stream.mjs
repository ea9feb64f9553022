// A streamed answer's cost per animation frame, and the Markdown renderer beside marked and on hostile
// inputs, in headless Chromium on the screen alone (the host replaced by a recorder).
//
// Three answers stream through window.CO in pieces of 3 to 8 characters every 24 ms, as a model writes:
// 100 KB of ordinary sections, a 2 000-line code block and a 1 000-row table. At that pace they take
// minutes, so a kilobyte at each end (of the answer, or of the long block) streams at it and is
// measured, and the text between arrives forty pieces at a time (a harder load: its worst frame is
// shown too). A frame's scripting time is its animation-frame and ResizeObserver callbacks plus the
// CO.ai calls since the frame before; only frames that drew new pieces count. Beside it, per measured
// stretch: the page's own layout and style time per frame (from the browser's metrics, forced by a
// script or not), and the most fade spans and animations alive at once.
//
// usage: node bench/page-stream.mjs build/tolvane [runs] [answer]   (answer: a word of its name, to run it alone;
//        "markdown" runs only the renderer's figures)
import { readFileSync } from 'node:fs';
import { serve, markdownAnswer, longBlockAnswer, hostileInputs, pieces, frameMeter, median, quantile, fmt, verdict,
  sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3', only] = process.argv.slice(2);
const RUNS = Number(runsArg);
const MARKED = readFileSync(new URL('../node_modules/marked/lib/marked.umd.js', import.meta.url), 'utf8');
const server = await serve(binary);
const { openScreen } = await import('../tests/page/screen-page.mjs');
const { launch } = await import('../tests/page/harness.mjs');
const browser = await launch();
const KB = 1024;

// The answers, each with the stretch to measure at its start and at its end (character offsets).
function answers() {
  const long = markdownAnswer(100 * KB);
  const code = longBlockAnswer('code', 2000);
  const table = longBlockAnswer('table', 1000);
  return [
    { name: '100 KB answer', text: long, from: 0, to: long.length },
    { name: '2 000-line code block', ...code },
    { name: '1 000-row table', ...table },
  ];
}

// In the page: streams pieces[from, to) into answer `id`, `perTick` pieces every 24 ms, each tick's
// CO.ai calls timed and its frames labelled `phase`. Every tenth tick counts the fade spans and the
// animations alive (outside the timed part).
function feed({ id, list, from, to, perTick, phase }) {
  return new Promise((done) => {
    let i = from;
    let ticks = 0;
    window.__mark(phase);
    window.__alive = window.__alive || {};
    const alive = window.__alive[phase] = { fresh: 0, animations: 0 };
    const timer = setInterval(() => {
      const t = performance.now();
      for (let k = 0; k < perTick && i < to; k++) window.CO.ai(id, list[i++]);
      window.__between(performance.now() - t);
      if (++ticks % 10 === 0) {
        alive.fresh = Math.max(alive.fresh, document.querySelectorAll('#log .fresh').length);
        alive.animations = Math.max(alive.animations, document.getAnimations().length);
      }
      if (i >= to) { clearInterval(timer); done(); }
    }, 24);
  });
}

// The index of the first piece that starts at or after character `at`.
function pieceAt(list, at) {
  let pos = 0;
  for (let i = 0; i < list.length; i++) {
    if (pos >= at) return i;
    pos += list[i].length;
  }
  return list.length;
}

async function streamOnce({ text, from, to }) {
  const list = pieces(text);
  const { page, errors, context } = await openScreen(browser, { init: frameMeter });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await page.evaluate(() => window.CO.user('u1', 'Write up the survey notes, with the tables.'));
  await sleep(800);   // the glide to the top is over
  await page.evaluate((l) => { window.__pieces = l; }, list);
  await page.evaluate(`window.__feedStream = ${feed}`);
  const cuts = [pieceAt(list, from), pieceAt(list, from + KB), pieceAt(list, to - KB), pieceAt(list, to)];
  const stretches = [[0, cuts[0], 40, 'lead'], [cuts[0], cuts[1], 1, 'first'], [cuts[1], cuts[2], 40, 'fill'],
    [cuts[2], cuts[3], 1, 'last'], [cuts[3], list.length, 40, 'end']];
  const cost = {};
  for (const [a, b, perTick, phase] of stretches) {
    const before = await metrics();
    await page.evaluate((arg) => window.__feedStream({ ...arg, list: window.__pieces }), { id: 'a1', from: a, to: b, perTick, phase });
    const after = await metrics();
    cost[phase] = { layout: (after.LayoutDuration - before.LayoutDuration) * 1000,
      style: (after.RecalcStyleDuration - before.RecalcStyleDuration) * 1000 };
  }
  await page.evaluate(() => { window.__mark('done'); window.CO.aiDone('a1'); });
  await sleep(100);
  const all = await page.evaluate(() => window.__frames);
  const animations = await page.evaluate(() => document.getAnimations().length);
  await page.waitForFunction(() => !document.querySelector('#log .fresh'), null, { timeout: 10_000 }).catch(() => {});
  const [drawn, alive, same] = await page.evaluate((whole) => {
    const block = document.querySelector('#log .ai[data-id="a1"] .md');
    const box = document.createElement('div');
    box.innerHTML = window.renderMarkdown(whole);
    return [block.textContent.length, window.__alive, block.innerHTML === box.innerHTML];
  }, text);
  if (errors.length) console.log('  page errors:', errors.slice(0, 3));
  await context.close();
  const of = (phase) => all.filter((f) => f.at === phase && f.calls > 0).map((f) => f.ms);
  // The time from one frame to the next: the whole of its work, drawing included, not only scripts.
  const gaps = (phase) => all.slice(1).filter((f) => f.at === phase).map((f) => f.ts - all[all.indexOf(f) - 1].ts);
  const perFrame = (phase) => ({ layout: cost[phase].layout / Math.max(1, of(phase).length),
    style: cost[phase].style / Math.max(1, of(phase).length), ...alive[phase] });
  return { first: of('first'), fill: of('fill'), last: of('last'), drawn, animations, same,
    gapFirst: gaps('first'), gapLast: gaps('last'), atFirst: perFrame('first'), atLast: perFrame('last') };
}

async function streamReport(answer, ratioGoal) {
  const runs = [];
  for (let r = 0; r < RUNS; r++) runs.push(await streamOnce(answer));
  const per = (key, f) => median(runs.map((run) => f(run[key])));
  const at1 = per('first', median);
  const at2 = per('last', median);
  const p95 = Math.max(per('first', (x) => quantile(x, 0.95)), per('last', (x) => quantile(x, 0.95)));
  const worst = Math.max(...runs.map((run) => Math.max(...run.first, ...run.last)));
  const worstFill = Math.max(...runs.map((run) => Math.max(...run.fill)));
  const part = (key, field) => median(runs.map((run) => run[key][field]));
  const [a, b] = answer.name.startsWith('100') ? ['1 KB', '100 KB'] : ['block start', 'block end'];
  console.log(`${answer.name} (${(answer.text.length / KB).toFixed(0)} KB), median of ${RUNS} runs; frames measured ` +
    `${runs.map((r) => r.first.length + '+' + r.last.length).join(', ')}; drawn text ${runs[0].drawn} characters; ` +
    `the end drawn as renderMarkdown draws the whole: ${runs.every((r) => r.same) ? 'yes' : 'NO'}`);
  for (const [label, key, side] of [[a, 'first', 'atFirst'], [b, 'last', 'atLast']]) {
    console.log(`  scripting per frame at ${label.padEnd(11)} median ${fmt(per(key, median))} ms   p95 ${fmt(per(key, (x) => quantile(x, 0.95)))} ms` +
      `   layout ${fmt(part(side, 'layout'))} ms, style ${fmt(part(side, 'style'))} ms per frame; ` +
      `at most ${part(side, 'fresh')} fade spans, ${part(side, 'animations')} animations`);
  }
  console.log(`  ${b} / ${a}  ${fmt(at2 / at1)}×   goal ≤ ${ratioGoal}×   ${verdict(at2 / at1 <= ratioGoal)}`);
  if (!answer.name.startsWith('100')) console.log(`  scripting per frame p95 ${fmt(p95)} ms   goal ≤ 8 ms   ${verdict(p95 <= 8)}`);
  console.log(`  worst frame at the model's pace ${fmt(worst)} ms   goal ≤ 16 ms   ${verdict(worst <= 16)}`);
  console.log(`  frame to frame (all its work) at ${a} median ${fmt(per('gapFirst', median), 1)} ms, at ${b} ${fmt(per('gapLast', median), 1)} ms; ` +
    `${median(runs.map((r) => r.animations))} animations alive at the end`);
  console.log(`  worst frame in the 40-pieces fill ${fmt(worstFill)} ms (median ${fmt(per('fill', median))} ms; not a goal, 40× the pace)`);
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

// Each hostile input rendered five times in the page; its median. A first pass over all of them,
// in a page that has rendered nothing yet, is timed apart: it includes compiling the renderer.
async function hostileTimes() {
  const { page, context } = await openScreen(browser);
  return page.evaluate((inputs) => {
    const time = (text) => {
      const t = performance.now();
      window.renderMarkdown(text);
      return performance.now() - t;
    };
    const first = Object.values(inputs).map(time);
    return Object.entries(inputs).map(([name, text], k) => {
      const ms = [0, 0, 0, 0, 0].map(() => time(text));
      return [name, text.length, ms.sort((a, b) => a - b)[2], first[k]];
    });
  }, hostileInputs()).finally(() => context.close());
}

try {
  console.log(`Streaming in pieces of 3–8 characters every 24 ms (the machine is shared, so figures are noisy):`);
  for (const answer of answers().filter((a) => only !== 'markdown' && (!only || a.name.includes(only)))) {
    await streamReport(answer, answer.name.startsWith('100') ? 1.2 : 1.5);
  }
  if (!only || only === 'markdown') await markdownReport();
} finally {
  await browser.close();
  server.stop();
}

// The Markdown renderer on 1 MB beside marked, and on hostile inputs.
async function markdownReport() {
  const md = await markdownBeside();
  const ours = median(md.ours);
  const theirs = median(md.theirs);
  console.log(`Markdown to HTML, 1 MB document, median of ${md.ours.length} alternated runs in the page:`);
  console.log(`  renderMarkdown  ${fmt(ours, 1)} ms  (${fmt(1000 / ours, 1)} MB/s, ${md.sizes[0]} characters out)`);
  console.log(`  marked 18.4.1   ${fmt(theirs, 1)} ms  (${fmt(1000 / theirs, 1)} MB/s, ${md.sizes[1]} characters out)`);
  console.log(`  goal: at least as fast as marked   ${verdict(ours <= theirs)} (${fmt(theirs / ours)}× marked's speed)`);

  const hostile = await hostileTimes();
  const worst = Math.max(...hostile.map(([, , ms]) => ms));
  const worstFirst = Math.max(...hostile.map(([, , , ms]) => ms));
  console.log('Markdown to HTML, hostile inputs of 100 KB in the page: median of 5 (the first time, in a fresh page):');
  for (const [name, size, ms, first] of hostile) {
    console.log(`  ${name.padEnd(32)} ${(size / KB).toFixed(0).padStart(4)} KB  ${fmt(ms, 1).padStart(7)} ms  (${fmt(first, 1)} ms)`);
  }
  console.log(`  slowest ${fmt(worst, 1)} ms   goal ≤ 50 ms   ${verdict(worst <= 50)}   ` +
    `(the first time, compiling included: slowest ${fmt(worstFirst, 1)} ms, not a goal)`);
}
