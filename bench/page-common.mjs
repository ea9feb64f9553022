// What the page benchmarks share: a `tolvane --serve` of their own, a Markdown answer of any size with
// the blocks answers are made of, a meter of each animation frame's scripting time, and figures.
import { spawn } from 'node:child_process';
import http from 'node:http';
import { resolve } from 'node:path';

// Starts `tolvane --serve`, waiting while all three page ports are taken, and sets TOLVANE_URL so the
// page tests' helpers (imported after this) open the page there. Resolves with { url, stop }.
export async function serve(binary, deadline = Date.now() + 5 * 60_000) {
  for (;;) {
    const server = spawn(resolve(binary), ['--serve'], { stdio: ['ignore', 'pipe', 'pipe'] });
    const started = await new Promise((done) => {
      let said = '';
      let complaint = '';
      server.stdout.on('data', (c) => {
        said += c;
        const found = /http:\/\/127\.0\.0\.1:\d+/.exec(said);
        if (found) done({ url: found[0] });
      });
      server.stderr.on('data', (c) => { complaint += c; });
      server.on('exit', () => done({ complaint }));
    });
    if (started.url) {
      process.env.TOLVANE_URL = started.url;
      process.on('exit', () => server.kill('SIGTERM'));   // even when the benchmark fails
      return { url: started.url, stop: () => server.kill('SIGTERM') };
    }
    if (!/all taken/.test(started.complaint) || Date.now() > deadline) {
      throw new Error('tolvane --serve did not start: ' + started.complaint.trim());
    }
    await new Promise((wake) => setTimeout(wake, 2000));
  }
}

// A stand-in model server on a port of its own (so the page reaches it across origins, CORS and all, as it
// reaches a real local server): each POST, after its CORS preflight, is answered by `api.answer(res)` with
// the head of a stream of events written. Resolves with the api: { address, answer, close }.
export async function modelServer() {
  const api = { answer: null };
  const CORS = { 'access-control-allow-origin': '*', 'access-control-allow-methods': 'GET, POST, OPTIONS', 'access-control-max-age': '0' };
  const stand = http.createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      if (req.method === 'OPTIONS') {
        res.writeHead(204, { ...CORS, 'access-control-allow-headers': req.headers['access-control-request-headers'] || '' });
        return res.end();
      }
      res.writeHead(200, { ...CORS, 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
      api.answer(res);
    });
  });
  await new Promise((done) => stand.listen(0, '127.0.0.1', done));
  return Object.assign(api, { address: `http://127.0.0.1:${stand.address().port}/v1`, close: () => stand.close() });
}

// The whole page (screen and host) in a fresh context of `browser`, with the model server at `address` kept
// as connected, its first words over. `send(text)` sends a message as the user; `done()` waits for the
// answer's end, noted in window.__done.
export async function serverPage(browser, address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((record) => {
    if (!sessionStorage.getItem('kept')) { sessionStorage.setItem('kept', '1'); localStorage.setItem('tolvane-demo-model-server', JSON.stringify(record)); }
  }, { address, model: 'bench-model' });
  const page = await context.newPage();
  await page.goto(new URL('index.html', process.env.TOLVANE_URL + '/').href);
  await page.waitForFunction(() => window.CO && window.webkit);
  await sleep(2500);   // the first words are over
  await page.evaluate(() => {
    const done = window.CO.aiDone;
    window.CO.aiDone = (id) => { done(id); window.__done = performance.timeOrigin + performance.now(); };
  });
  const send = (text) => page.evaluate((t) => { window.__done = 0; window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'send', text: t })); }, text);
  const done = (timeout = 300_000) => page.waitForFunction(() => window.__done, null, { timeout, polling: 50 });
  return { context, page, send, done };
}

// A Markdown answer of about `bytes` characters: sections of prose with inline marks, a bulleted and a
// numbered list, a table, a code block and a quote, numbered so no two are alike. Always the same text.
export function markdownAnswer(bytes) {
  const section = (n) => [
    `## ${n}. Notes on the ${['harbour', 'orchard', 'library', 'railway'][n % 4]} survey`,
    '',
    `The survey of section ${n} covered **${n * 3 + 7} sites** over *two seasons*, with \`grid-${n}\` as the ` +
      `reference. Most readings agreed with the [earlier report](https://example.org/r/${n}) within a few per ` +
      'cent, and the outliers were traced to a miscalibrated probe that was replaced in the spring.',
    'A second line of the same paragraph keeps its break, as answers often do when they list a caveat.',
    '',
    '- collect the raw readings from every station',
    `- compare them with the ${n % 2 ? 'winter' : 'summer'} baseline and flag **large** gaps`,
    '- write the short summary for the ~~weekly~~ monthly note',
    '',
    '1. Open the data folder.',
    `2. Run \`survey --section ${n}\` and wait for the checks.`,
    '3. Read the figures below.',
    '',
    '| Station | Mean | Spread | Note |',
    '|---|---:|---:|---|',
    ...[1, 2, 3, 4, 5].map((k) => `| S${n}-${k} | ${(n * k * 0.37).toFixed(2)} | ${(k * 0.11).toFixed(2)} | ${k % 2 ? 'steady' : '*drifting*'} |`),
    '',
    '```js',
    `function summary${n}(readings) {`,
    '  const mean = readings.reduce((a, b) => a + b, 0) / readings.length;',
    '  const spread = Math.max(...readings) - Math.min(...readings);',
    `  return { section: ${n}, mean, spread };`,
    '}',
    '```',
    '',
    `> The readings of section ${n} are provisional until the second visit; treat gaps under 2% as noise.`,
    '',
  ].join('\n');
  let text = '';
  for (let n = 1; text.length < bytes; n++) text += section(n) + '\n';
  return text.slice(0, bytes);
}

// One long block, as models often answer: a line of introduction, then a fenced code block of `lines`
// lines, or a table of `rows` rows, and a closing line. Returns the text and where the block's own lines
// begin and end, so a benchmark can measure at both ends of the block.
export function longBlockAnswer(kind, count) {
  const body = kind === 'code'
    ? Array.from({ length: count }, (_, n) => `  total += survey.at(${n}).mean * scale; // ${n % 97}`)
    : Array.from({ length: count }, (_, n) => `| S-${n} | ${(n * 0.37).toFixed(2)} | ${(n % 13) * 0.11} | ${n % 2 ? 'steady' : '*drifting*'} |`);
  const open = kind === 'code' ? ['```js', 'function readings(survey, scale, offset) {'] : ['| Station | Mean | Spread | Note |', '|---|---:|---:|---|'];
  const close = kind === 'code' ? ['}', '```'] : [];
  const before = `Here is the ${kind === 'code' ? 'code' : 'table'} you asked for.\n\n` + open.join('\n') + '\n';
  const text = before + body.join('\n') + '\n' + close.join('\n') + '\n\nThat is all of it.\n';
  return { text, from: before.length, to: before.length + body.join('\n').length };
}

// Hostile Markdown of about 100 KB each: shapes that make a renderer repeat work (nested quotes,
// long runs of marks, thousands of rows or items), beside which an ordinary answer is easy.
export function hostileInputs(bytes = 100 * 1024) {
  const fill = (unit) => unit.repeat(Math.ceil(bytes / unit.length)).slice(0, bytes);
  const lines = (n, f) => Array.from({ length: n }, (_, k) => f(k)).join('\n').slice(0, bytes);
  return {
    '1000 nested quotes': lines(1000, (k) => '>'.repeat(k % 200) + ' x'),
    'lines of 40 quote marks': fill('>'.repeat(40) + ' x\n'),
    'quote depth going up and down': lines(5000, (k) => '>'.repeat(k % 2 ? 40 : 1) + ' x'),
    'one line of quote marks': fill('>'),
    'quoted lists': fill('> - a\n>   b\n'),
    'table rows': '|a|b|\n|--|--|\n' + fill('|c|d|\n'),
    'list items': fill('- item **x**\n'),
    'item continuations': fill('- a\n  more\n'),
    'pipes in a paragraph': fill('a | b\n'),
    'backquotes and letters': fill('`a'),
    'underscores': fill('_a _'),
    'tildes': fill('~~a'),
    'opening brackets': fill('[a]('),
    'fence openers': fill('```\n'),
    'empty lines': fill('\n'),
  };
}

// Pieces of 3 to 8 characters, the same every time.
export function pieces(text) {
  const out = [];
  let seed = 11;
  for (let at = 0; at < text.length;) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const n = 3 + (seed % 6);
    out.push(text.slice(at, at + n));
    at += n;
  }
  return out;
}

// Runs before the page's scripts: times every animation-frame callback and adds them up per frame
// (the callbacks of one frame share its timestamp), with the page's ResizeObserver callbacks, which run
// later in the same frame, after its layout. Work the benchmark does between frames, added with
// __between(ms), counts towards the next frame. __frames holds { ms, calls, at } per frame: `calls` how
// many times __between was called since the frame before, `at` what __mark was last set to (the
// benchmark's own label, such as the phase of a stream).
export function frameMeter() {
  const frames = [];
  let between = 0;
  let calls = 0;
  let mark = 0;
  let last = null;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((ts) => {
    if (!last || last.ts !== ts) {
      last = { ts, ms: between, calls, at: mark };
      between = 0;
      calls = 0;
      frames.push(last);
    }
    const t = performance.now();
    try {
      callback(ts);
    } finally {
      last.ms += performance.now() - t;
    }
  });
  const Observer = window.ResizeObserver;
  window.ResizeObserver = class extends Observer {
    constructor(callback) {
      super((...args) => {
        const t = performance.now();
        try {
          callback(...args);
        } finally {
          if (last) last.ms += performance.now() - t;
        }
      });
    }
  };
  window.__frames = frames;
  window.__between = (ms) => { between += ms; calls += 1; };
  window.__mark = (at) => { mark = at; };
}

// Figures.
export const median = (xs) => quantile(xs, 0.5);
export function quantile(xs, q) {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
}
export const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
export const fmt = (x, digits = 2) => (Number.isFinite(x) ? x.toFixed(digits) : '–');
export const verdict = (met) => (met ? 'met' : 'MISSED');

export const sleep = (ms) => new Promise((wake) => setTimeout(wake, ms));
