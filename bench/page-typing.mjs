// Typing delay with 400 elements in the log and an answer streaming, in headless Chromium on the screen
// alone, two ways: as the screen itself measures it (its "keys" reports: from each key to two animation
// frames later), and over one frame: from the key event to the end of the first frame drawn after it,
// the paint that shows the typed letter (an animation frame, then a message posted from it, which runs
// once that frame's style, layout and paint are done). Also the same typing with nothing streaming, the
// same keys into a bare text box on a page that draws every frame (what typing costs on any page while
// something moves), and what the waits cost by themselves on an idle page (the least any key can measure).
//
// usage: node bench/page-typing.mjs build/tolvane [runs]
import { serve, markdownAnswer, pieces, median, quantile, fmt, verdict, sleep } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
const server = await serve(binary);
const { openScreen } = await import('../tests/page/screen-page.mjs');
const { launch } = await import('../tests/page/harness.mjs');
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
  await page.evaluate(measureOneFrame);
  await page.focus('#input');
  await page.keyboard.type(TYPED, { delay: 60 });
  await sleep(3300);   // the report comes 3 s after the first key it holds
  const ms = (await posted()).filter((m) => m.type === 'keys').flatMap((m) => m.ms);
  const [after, oneFrame] = await page.evaluate(() => [document.getElementById('log').children.length, window.__oneFrame]);
  await context.close();
  return { ms, oneFrame, elements: Math.max(elements, after) };
}

// In the page: each key's delay to the end of the first frame drawn after it, into window.__oneFrame.
function measureOneFrame() {
  window.__oneFrame = [];
  window.addEventListener('keydown', (e) => {
    const at = e.timeStamp;
    requestAnimationFrame(() => {
      const after = new MessageChannel();
      after.port1.onmessage = () => window.__oneFrame.push(performance.now() - at);
      after.port2.postMessage(0);
    });
  }, true);
}

// What a user would compare the screen with: the same keys into a bare text box on a page of its own
// that draws every frame (a counter), as any page does while something on it moves.
async function bareBoxTyping() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.setContent('<textarea id="input" style="width: 30rem; height: 3em"></textarea><p id="n"></p>');
  await page.evaluate(() => {
    const n = document.getElementById('n');
    const draw = (t) => { n.textContent = Math.round(t); requestAnimationFrame(draw); };
    requestAnimationFrame(draw);
  });
  await page.evaluate(measureOneFrame);
  await page.focus('#input');
  await page.keyboard.type(TYPED, { delay: 60 });
  await sleep(300);
  const oneFrame = await page.evaluate(() => window.__oneFrame);
  await context.close();
  return oneFrame;
}

// One and two frames from a random moment, as the measures wait after a key.
async function idleFrames() {
  const { page, context } = await openScreen(browser);
  await sleep(2500);   // the first words are over
  const ms = await page.evaluate(async () => {
    const one = [];
    const two = [];
    const painted = () => new Promise((done) => requestAnimationFrame(() => {
      const after = new MessageChannel();
      after.port1.onmessage = done;
      after.port2.postMessage(0);
    }));
    for (let i = 0; i < 100; i++) {
      await new Promise((wake) => setTimeout(wake, 20 + Math.random() * 40));
      let t = performance.now();
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      two.push(performance.now() - t);
      await new Promise((wake) => setTimeout(wake, 20 + Math.random() * 40));
      t = performance.now();
      await painted();
      one.push(performance.now() - t);
    }
    return { one, two };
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
    const label = streaming ? 'an answer streaming' : 'nothing streaming ';
    for (const [measure, key] of [['keys report (two frames)', 'ms'], ['one frame to the paint   ', 'oneFrame']]) {
      const p95 = median(runs.map((run) => quantile(run[key], 0.95)));
      const p50 = median(runs.map((run) => quantile(run[key], 0.5)));
      const worst = Math.max(...runs.flatMap((run) => run[key]));
      const goal = streaming && key === 'oneFrame';
      console.log(`  ${label}  ${measure}  keys ${runs.map((r) => r[key].length).join('/')}, log ${runs[0].elements} elements   ` +
        `p50 ${fmt(p50, 0)} ms   p95 ${fmt(p95, 0)} ms   worst ${fmt(worst, 0)} ms` +
        (goal ? `   goal p95 ≤ 16 ms   ${verdict(p95 <= 16)}` : ''));
    }
  }
  const bare = [];
  for (let r = 0; r < RUNS; r++) bare.push(await bareBoxTyping());
  console.log(`  a bare text box on a page drawing every frame, one frame to the paint:  ` +
    `p50 ${fmt(median(bare.map((run) => quantile(run, 0.5))), 0)} ms   p95 ${fmt(median(bare.map((run) => quantile(run, 0.95))), 0)} ms   ` +
    `worst ${fmt(Math.max(...bare.flat()), 0)} ms (what the same keys cost on any page while something moves)`);
  const floor = await idleFrames();
  console.log(`  from a random moment on an idle page: two animation frames p50 ${fmt(median(floor.two), 1)} ms, ` +
    `p95 ${fmt(quantile(floor.two, 0.95), 1)} ms; one frame to its paint p50 ${fmt(median(floor.one), 1)} ms, ` +
    `p95 ${fmt(quantile(floor.one, 0.95), 1)} ms (the measures' own floors)`);
} finally {
  await browser.close();
  server.stop();
}
