// The conversation screen's log, driven through window.CO, observed through the page and the
// messages it posts.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen, frames } from './screen-page.mjs';
import { artifact } from './harness.mjs';

const browser = sharedBrowser();

// A screen whose first words have been cut short, so the log starts empty: every test adds to it at once.
const quietScreen = (opts) => openScreen(browser, { ...opts, firstWords: false });

test('start-up: every function in order, "ready" posted once and last', async () => {
  const { page, errors, posted } = await openScreen(browser);
  const keys = await page.evaluate(() => Object.keys(window.CO));
  assert.deepEqual(keys, ['user', 'partial', 'ai', 'aiStart', 'aiDone', 'activity', 'notice', 'state',
    'mic', 'showMessages', 'searchResults', 'mode', 'hint', 'title', 'toggleFull', 'openInPage',
    'history', 'earlier', 'edit', 'doneList', 'done', 'messagesList', 'message', 'accountForm', 'lock',
    'settings', 'here', 'greetingsNow', 'panels', 'layout', 'scroll', 'clear']);
  assert.deepEqual(await posted(), [{ type: 'ready' }]);
  assert.match(await page.evaluate(() => document.body.className), /\bfull\b/);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a handler that throws, or none at all, never stops the screen', async () => {
  const hosts = [
    'window.webkit = { messageHandlers: { tolvaneHost: { postMessage() { throw new Error("gone"); } } } };',
    '',
  ];
  for (const host of hosts) {
    const { page, errors } = await openScreen(browser, { host });
    await page.evaluate(() => {
      CO.user('u1', 'hello?');
      CO.ai('a1', 'yes');
      CO.aiDone('a1');
      document.querySelector('.acts.theirs [data-act="speak"]').click();
    });
    assert.equal(await page.locator('#log > .ai').last().innerText(), 'yes');
    assert.deepEqual(errors, []);
    await page.context().close();
  }
});

test('the same user id twice leaves one message with the second words', async () => {
  const { page } = await quietScreen({ reducedMotion: true });
  const log = await page.evaluate(() => {
    CO.partial('what is');
    CO.user('u1', 'what is the tme');
    CO.user('u1', 'what is the time');
    return {
      you: [...document.querySelectorAll('#log > .you')].map((e) => e.textContent),
      rows: document.querySelectorAll('#log > .acts.mine').length,
      hearing: document.body.classList.contains('hearing'),
      marks: ['has-log', 'has-you'].map((c) => document.body.classList.contains(c)),
    };
  });
  assert.deepEqual(log, { you: ['what is the time'], rows: 1, hearing: false, marks: [true, true] });
  await page.context().close();
});

test('words are escaped: text from outside never becomes markup', async () => {
  const { page } = await quietScreen();
  const html = await page.evaluate(() => {
    CO.user('u1', '<img src=x onerror=alert(1)>');
    CO.notice('<b>bold</b>', 'warn');
    CO.history([{ role: 'note', text: '<i>gap</i>' }, { role: 'user', text: '<u>x</u>' }]);
    return document.getElementById('log').innerHTML;
  });
  assert.doesNotMatch(html, /<(img|b|i|u)\b/);
  await page.context().close();
});

// Streaming ------------------------------------------------------------------------------------

test('two pieces within one frame are drawn once, with both', async () => {
  const { page } = await quietScreen();
  const seen = await page.evaluate(async () => {
    CO.ai('a1', 'Hello ');
    CO.ai('a1', 'world');
    const block = document.querySelector('#log > .ai .md');
    const drawnAtOnce = block.textContent;
    let draws = 0;
    new MutationObserver(() => { draws += 1; }).observe(block, { childList: true, subtree: true });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { drawnAtOnce, draws, text: block.textContent };
  });
  assert.deepEqual(seen, { drawnAtOnce: '', draws: 1, text: 'Hello world' });
  await page.context().close();
});

// Feeds pieces one animation frame apart and returns the answer's element HTML at the end.
async function stream(page, id, pieces, done = true) {
  return page.evaluate(async ({ id, pieces, done }) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    for (const piece of pieces) {
      CO.ai(id, piece);
      await frame();
    }
    if (done) CO.aiDone(id);
    return document.querySelector(`#log > .ai[data-id="${id}"]`).innerHTML;
  }, { id, pieces, done });
}

// The fades on a controlled clock: the page's own time (its frames and its measure of how old each
// piece is) is Playwright's paused clock, and the fades' CSS animations are made too long to end by
// themselves, so a fade is over exactly when `fadesOver` says so, however slow the machine is.
const T0 = Date.UTC(2025, 5, 6, 12);
const FADE_MS = 400;
const fading = (page) => page.evaluate(() => document.getAnimations().filter((a) => a.animationName === 'fade-in').length);

async function fadeScreen(opts) {
  const screen = await quietScreen({ ...opts, clock: T0 });
  await screen.page.addStyleTag({ content: '#log .fresh { animation-duration: 1000s !important; }' });
  return screen;
}

// Feeds pieces one frame of the page's clock apart.
async function feed(page, id, pieces, done = true) {
  for (const piece of pieces) {
    await page.evaluate(([i, p]) => CO.ai(i, p), [id, piece]);
    await page.clock.runFor(20);
  }
  if (done) await page.evaluate((i) => CO.aiDone(i), id);
}

// Lets the fades' time pass: the page's clock moves on, every running fade ends, and the page has
// taken its fade spans out.
async function fadesOver(page) {
  await page.clock.runFor(FADE_MS);
  await page.evaluate(() => document.getAnimations().filter((a) => a.animationName === 'fade-in').forEach((a) => a.finish()));
  await spansGone(page);
}

// Animation events come with the browser's own rendering, not the page's (paused) timers: polled from here.
async function spansGone(page) {
  for (let tries = 0; await page.evaluate(() => !!document.querySelector('#log .fresh')); tries++) {
    if (tries > 600) throw new Error('fade spans still in the log');
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('a code block holding a blank line is never cut there', async () => {
  const { page, errors } = await quietScreen();
  const source = 'Intro words.\n\n```js\nconst a = 1;\n\nconst b = 2;\n```\n\nAfter it.\n';
  const pieces = source.match(/[\s\S]{1,3}/g);
  await stream(page, 'a1', pieces);
  const shape = await page.evaluate(() => {
    const block = document.querySelector('#log > .ai .md');
    return {
      blocks: [...block.children].map((e) => e.tagName),
      code: [...block.querySelectorAll('pre')].map((p) => p.textContent),
    };
  });
  assert.deepEqual(shape, { blocks: ['P', 'PRE', 'P'], code: ['const a = 1;\n\nconst b = 2;'] });
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('while its finished blocks are all there is, a growing answer is as tall as the same answer whole', async () => {
  const { page, errors } = await quietScreen();
  // Ends with a blank line: every block is finished and nothing is drawn after the last one.
  const source = Array.from({ length: 80 }, (_, n) => (n % 9 ? `Paragraph ${n}.` : `## Part ${n}`)).join('\n\n') + '\n\n';
  await stream(page, 'a1', source.match(/[\s\S]{1,40}/g), false);
  const heights = await page.evaluate((text) => {
    const md = document.querySelector('#log > .ai .md');
    const whole = document.createElement('div');
    whole.className = 'md';
    whole.innerHTML = window.renderMarkdown(text);
    md.after(whole);
    return [md.offsetHeight, whole.offsetHeight];
  }, source);
  assert.equal(heights[0], heights[1]);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('an answer longer than the screen keeps its newest words in view while it streams', async () => {
  const { page, errors } = await quietScreen({ reducedMotion: true });
  await page.evaluate(() => CO.user('u1', 'Tell me a long story.'));
  const lines = Array.from({ length: 60 }, (_, n) => `Line ${n} of the story, told slowly.\n\n`);
  await stream(page, 'a1', lines, false);
  await page.evaluate(() => CO.ai('a1', 'The newest words'));
  await frames(page, 2);
  const seen = await page.evaluate(() => {
    const words = [...document.querySelectorAll('#log > .ai .md p')].at(-1).getBoundingClientRect();
    return { text: document.querySelector('#log > .ai .md').lastChild.textContent, top: words.top,
      bottom: words.bottom, composer: document.getElementById('composer').getBoundingClientRect().top };
  });
  assert.equal(seen.text, 'The newest words');
  assert.ok(seen.top >= 0 && seen.bottom <= seen.composer, JSON.stringify(seen));
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a long code block looks, while it grows, as it will once whole: no line lost or added', async () => {
  const { page, errors } = await quietScreen();
  // Blank lines and a wrapped one throughout, so some stand at the edges of whatever the lines are kept in.
  const lines = Array.from({ length: 200 }, (_, n) => (n % 7 < 2 ? '' : n % 23 ? `line ${n}` : 'wide '.repeat(60)));
  const source = 'Intro.\n\n```\n' + lines.join('\n') + '\nlast line, still gro';
  const pieces = source.match(/[^\n]*\n?/g).flatMap((l) => [l.slice(0, 4), l.slice(4)]).filter(Boolean);
  await stream(page, 'a1', pieces, false);
  const seen = await page.evaluate((text) => {
    const pre = document.querySelector('#log > .ai .md pre');
    const whole = document.createElement('div');
    whole.className = 'md';
    whole.innerHTML = window.renderMarkdown(text);
    pre.closest('.ai').append(whole);
    const wholePre = whole.querySelector('pre');
    return { text: pre.textContent === wholePre.textContent, height: pre.offsetHeight - wholePre.offsetHeight };
  }, source);
  assert.deepEqual(seen, { text: true, height: 0 });
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a long numbered list looks, while it grows, as it will once whole: numbers and spacing', async () => {
  const { page, errors } = await quietScreen();
  // Small, and with nothing fixed over the page, so each list is seen whole and alone.
  await page.addStyleTag({ content: '#log .md { font-size: 8px; } #composer { display: none; }' });
  const items = Array.from({ length: 150 }, (_, n) => `${n + 3}. item ${n}${n % 5 ? '' : '\n   held on'}`);
  const source = items.join('\n') + '\n153. still gro';
  const pieces = source.match(/[^\n]*\n?/g).flatMap((l) => [l.slice(0, 5), l.slice(5)]).filter(Boolean);
  await stream(page, 'a1', pieces, false);
  await page.waitForFunction(() => !document.querySelector('#log .fresh'));
  await page.evaluate((text) => {
    const whole = document.createElement('div');
    whole.className = 'md whole';
    whole.innerHTML = window.renderMarkdown(text);
    document.querySelector('#log > .ai').append(whole);
  }, source);
  const [streamed, whole] = [await page.locator('#log > .ai .md ol').first().screenshot(),
    await page.locator('#log > .ai .whole ol').screenshot()];
  assert.ok(streamed.equals(whole), 'the growing list is drawn as the whole list');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a long table keeps its columns lined up under its header while it grows, and is one table once done', async () => {
  const { page, errors } = await quietScreen();
  const rows = Array.from({ length: 150 }, (_, n) => `| S-${n} | ${n % 9 ? 'short' : 'a longer note on this row'} | ${n} |`);
  const source = '| Station | Note | N |\n|---|---|--:|\n' + rows.join('\n') + '\n| still gro';
  const pieces = source.match(/[^\n]*\n?/g).flatMap((l) => [l.slice(0, 5), l.slice(5)]).filter(Boolean);
  await stream(page, 'a1', pieces, false);
  const lefts = () => page.evaluate(() => {
    const table = document.querySelector('#log > .ai .md table');
    const left = (cell) => Math.round(cell.getBoundingClientRect().left);
    const header = Array.from(table.querySelectorAll('th'), left);
    const off = Array.from(table.querySelectorAll('tbody tr'))
      .filter((tr) => tr.cells.length === 3 && Array.from(tr.cells, left).some((x, i) => x !== header[i]));
    return { rows: table.querySelectorAll('tbody tr').length, off: off.length };
  });
  assert.deepEqual(await lefts(), { rows: 151, off: 0 });
  await page.evaluate(() => CO.aiDone('a1'));
  await page.waitForFunction(() => !document.querySelector('#log .fresh'));
  const same = await page.evaluate((text) => document.querySelector('#log > .ai .md').innerHTML === window.renderMarkdown(text), source);
  assert.ok(same, 'the finished table is drawn as the renderer draws it');
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a rest that renders shorter (bold closing) keeps every fade inside the text', async () => {
  const { page, errors } = await fadeScreen();
  await feed(page, 'a1', ['**ab', 'cd', '**'], false);
  const seen = await page.evaluate(() => {
    const block = document.querySelector('#log > .ai[data-id="a1"] .md');
    return {
      text: block.textContent,
      strong: block.querySelector('strong')?.textContent,
      fresh: [...block.querySelectorAll('.fresh')].map((s) => s.textContent).join(''),
      empty: [...block.querySelectorAll('.fresh')].some((s) => s.textContent === ''),
    };
  });
  assert.equal(seen.text, 'abcd');
  assert.equal(seen.strong, 'abcd');
  assert.equal(seen.fresh, 'abcd');
  assert.equal(seen.empty, false);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('new words fade from where they had got to; old words and reduced motion stay plain', async () => {
  const moving = await fadeScreen();
  await feed(moving.page, 'a1', ['One two ', 'three'], false);
  await fadesOver(moving.page);
  await feed(moving.page, 'a1', [' four'], false);
  const fades = await moving.page.evaluate(() => [...document.querySelectorAll('#log .fresh')]
    .map((s) => ({ text: s.textContent, delay: parseFloat(s.style.animationDelay) })));
  assert.equal(fades.map((f) => f.text).join(''), ' four');
  assert.ok(fades.every((f) => f.delay <= 0));
  await moving.page.context().close();

  const still = await quietScreen({ reducedMotion: true });
  await stream(still.page, 'a1', ['One two ', 'three', '\n\nfour'], true);
  assert.equal(await still.page.locator('#log .fresh').count(), 0);
  await still.page.context().close();
});

// The answer's block: its text, the text still in fade spans, whether any element holds two text
// nodes side by side (spans taken out but not merged), and the fades alive in the document.
const faded = (page, id) => page.evaluate((id) => {
  const block = document.querySelector(`#log > .ai[data-id="${id}"] .md`);
  const inner = [...block.querySelectorAll('*')];
  return {
    text: block.textContent,
    fresh: [...block.querySelectorAll('.fresh')].map((s) => s.textContent).join(''),
    split: inner.some((e) => [...e.childNodes].some((n, i, all) => n.nodeType === 3 && all[i + 1]?.nodeType === 3)),
    fading: document.getAnimations().filter((a) => a.animationName === 'fade-in').length,
  };
}, id);

test('finished blocks turn plain once their fade is over, while newer words go on fading', async () => {
  const { page, errors } = await fadeScreen();
  const first = 'First **bold** words, `code` too.\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n';
  await feed(page, 'a1', first.match(/[\s\S]{1,4}/g), false);
  const { text, fresh } = await faded(page, 'a1');
  assert.ok(fresh.length > 0);
  await fadesOver(page);
  assert.deepEqual(await faded(page, 'a1'), { text, fresh: '', split: false, fading: 0 });

  await feed(page, 'a1', ['Last ', 'words.']);
  const young = await faded(page, 'a1');
  assert.equal(young.text, text + '\nLast words.');
  assert.equal(young.fresh, 'Last words.', 'the words still fading keep their spans');
  await fadesOver(page);
  assert.deepEqual(await faded(page, 'a1'), { text: text + '\nLast words.', fresh: '', split: false, fading: 0 });

  // A fade cut short by hiding the log leaves plain text, not a fade played again on return. Both blocks
  // are finished: an unfinished rest is redrawn each frame and may rightly still be fading.
  await feed(page, 'a2', ['Words ', 'cut ', 'short.\n\n', 'More.\n\n'], false);
  assert.ok(await fading(page) > 0);
  // Hidden once the fades have really started: an animation still pending when its element goes is
  // dropped without an event.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.ready)));
  await page.evaluate(() => CO.mode('content', 'A page'));
  await fadesOver(page);
  await page.evaluate(() => CO.mode('chat'));
  await page.clock.runFor(20);
  assert.deepEqual(await faded(page, 'a2'), { text: 'Words cut short.\nMore.', fresh: '', split: false, fading: 0 });
  assert.deepEqual(errors, []);
  await page.context().close();
});

// Random answers of the blocks models write, long blocks among them (up to 160 lines, rows or items),
// with and without blank lines between blocks; the same answers for the same seed.
function randomAnswers(seed, count) {
  const next = () => {   // mulberry32
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (xs) => xs[int(xs.length)];
  const some = (n) => (next() < 0.1 ? 60 + int(100) : int(n));   // now and then a long block
  const times = (n, f) => Array.from({ length: n }, f).join('');
  const WORDS = ['word', 'Rome', '**bold**', '*em*', '`code`', '[link](http://x)', '~~old~~', 'a | b', '<b>', '&amp;',
    '**open', '_under_', 'snake_case', '2*3*4', '![alt](p.png)', '"q"', '😀'];
  const words = () => Array.from({ length: 1 + int(6) }, () => pick(WORDS)).join(' ');
  const line = (f) => f() + pick(['\n', '\n', '\n', '\r\n']);
  const BLOCKS = [
    () => times(1 + int(3), () => line(words)),
    () => line(() => '#'.repeat(1 + int(5)) + ' ' + words()),
    () => line(() => pick(['---', '* * *', '___', '- - -'])),
    () => line(() => '```' + pick(['', 'js', 'py '])) +
      times(some(12), () => line(() => pick(['  x = 1;', '', 'if (a < b) { return "c"; }', '| not | a | row |', '- no item', 'x ```', '> no quote']))) +
      (next() < 0.8 ? line(() => pick(['```', '  ``` '])) : ''),
    () => line(() => '| ' + words() + ' | b |') + line(() => pick(['|---|:--:|', '--|--', '|--|'])) +
      times(some(10), () => line(() => pick(['| 1 | 2 |', '|' + words() + '|', 'c | d | e', '| |', '| `a|b` |']))),
    () => {
      const ordered = next() < 0.5;
      let n = int(4);
      return times(1 + some(8), () => line(() => pick([
        () => (ordered ? `${n++}${pick(['.', ')'])} ` : pick(['- ', '* ', '+ '])) + words(),
        () => (ordered ? `${n++}. ` : '- ') + pick(['[ ] ', '[x] ', '[X] ']) + words(),
        () => '  ' + words(),
        () => (ordered ? '- ' : '1. ') + words(),
      ])()));
    },
    () => times(1 + int(4), () => line(() => pick(['> ', '>', '> > ', '  > ']) + pick([words, () => '- ' + words(), () => '```'])())),
  ];
  return Array.from({ length: count }, () => {
    let text = '';
    for (let b = 1 + int(6); b > 0; b--) text += pick(BLOCKS)() + pick(['\n', '\n', '', '', '\r\n\n']);
    if (next() < 0.5) text = text.replace(/\s+$/, '');
    const pieces = [];
    for (let at = 0; at < text.length;) {
      const n = 1 + int(next() < 0.2 ? 40 : 8);
      pieces.push(text.slice(at, at + n));
      at += n;
    }
    return { text, pieces };
  });
}

// All answers stream at once, each given none, one or two pieces a frame, so every answer is drawn
// with its text cut at many places; then each answer's block is read once its fades are over.
async function streamAll(page, answers) {
  return page.evaluate(async (list) => {
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    const left = list.map((a) => [...a.pieces]);
    let turn = 0;
    while (left.some((p) => p.length)) {
      left.forEach((p, i) => {
        for (let k = (i + turn) % 3; k > 0 && p.length; k--) CO.ai('r' + i, p.shift());
      });
      turn += 1;
      await frame();
    }
    list.forEach((a, i) => CO.aiDone('r' + i));
    while (document.querySelector('#log .fresh')) await frame();
    // The renderer's HTML as the page holds it. An answer that shows nothing (only a break, say) leaves
    // no trace; the renderer must agree.
    const box = document.createElement('div');
    return list.map((a, i) => {
      box.innerHTML = window.renderMarkdown(a.text);
      const block = document.querySelector(`#log > .ai[data-id="r${i}"] .md`);
      const whole = box.innerHTML;
      return { drawn: block ? block.innerHTML : box.textContent.trim() ? 'nothing' : whole, whole };
    });
  }, answers);
}

test('a streamed answer cut anywhere ends drawn exactly as its whole text renders', async () => {
  for (const [seed, reducedMotion] of [[17, false], [1701, true]]) {
    const { page, errors } = await quietScreen({ reducedMotion });
    const answers = randomAnswers(seed, 60);
    const results = await streamAll(page, answers);
    results.forEach(({ drawn, whole }, i) => {
      assert.equal(drawn, whole, `seed ${seed}, answer ${i}: ${JSON.stringify(answers[i].text)}`);
    });
    assert.deepEqual(errors, []);
    await page.context().close();
  }
});

test('activity lines sit above the words they lead to', async () => {
  const { page } = await quietScreen();
  const shape = await page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    CO.activity('a1', 'Looking up Rome');
    CO.ai('a1', 'It is sunny.');
    await frame();
    CO.activity('a1', 'Opening the map');
    CO.ai('a1', 'Here it is.');
    CO.aiDone('a1');
    const el = document.querySelector('#log > .ai');
    return [...el.children].map((c) => `${c.className}: ${c.textContent}`);
  });
  assert.deepEqual(shape, [
    'activity: Looking up Rome', 'md: It is sunny.', 'activity: Opening the map', 'md: Here it is.',
  ]);
  await page.context().close();
});

test('aiDone: an empty answer leaves no trace, one with only an activity line keeps a row', async () => {
  const { page } = await quietScreen();
  const seen = await page.evaluate(() => {
    CO.aiStart('empty');
    const thinking = document.querySelector('#log > .ai.thinking') !== null;
    CO.aiDone('empty');
    const emptyGone = document.getElementById('log').children.length === 0;
    CO.activity('busy', 'Searching your files');
    CO.aiDone('busy');
    CO.aiDone('busy');
    CO.aiDone('never-started');
    const log = document.getElementById('log');
    return {
      thinking, emptyGone,
      classes: [...log.children].map((c) => c.className),
      bodyHasLog: document.body.classList.contains('has-log'),
    };
  });
  assert.deepEqual(seen, {
    thinking: true, emptyGone: true, classes: ['ai enter', 'acts theirs last'], bodyHasLog: true,
  });
  await page.context().close();
});

test('trimming keeps 400, never while scrolled up, and never leaves a row first', async () => {
  const { page } = await quietScreen({ reducedMotion: true });
  const count = () => page.evaluate(() => document.getElementById('log').children.length);
  await page.evaluate(() => {
    for (let i = 0; i < 210; i++) CO.user(`u${i}`, `message ${i}`); // each with its row
  });
  assert.equal(await count(), 400);
  const first = () => page.evaluate(() => document.getElementById('log').firstElementChild.className);
  assert.doesNotMatch(await first(), /acts/);
  await page.evaluate(() => CO.notice('one more'));
  assert.equal(await count(), 399, 'the row left first without its message goes too');
  assert.doesNotMatch(await first(), /acts/);

  await page.evaluate(() => { for (let i = 0; i < 3; i++) CO.notice(`filler ${i}`); });
  await page.evaluate(() => CO.scroll('top'));
  await frames(page, 2);
  await page.evaluate(() => { for (let i = 0; i < 19; i++) CO.notice(`while reading ${i}`); });
  assert.equal(await count(), 419);
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'no jump while reading');

  await page.evaluate(() => CO.scroll('bottom'));
  await frames(page, 2);
  await page.evaluate(() => CO.notice('back at the end'));
  assert.equal(await count(), 400);
  await page.context().close();
});

test('messages trimmed away are let go of: nothing keeps them in memory', async () => {
  const { page } = await quietScreen({ reducedMotion: true });
  await page.evaluate(() => {
    CO.user('u0', 'the first');
    CO.ai('a0', 'its answer');
    CO.aiDone('a0');
    window.gone = [...document.querySelectorAll('#log > .you, #log > .ai')].map((e) => new WeakRef(e));
    for (let i = 1; i < 210; i++) CO.user('u' + i, 'message ' + i);
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  assert.deepEqual(await page.evaluate(() => window.gone.map((r) => r.deref() === undefined)), [true, true]);
  await page.context().close();
});

test('closing what is open replays no entrance: only new messages rise', async () => {
  const { page } = await quietScreen();
  const rising = () => page.evaluate(() => [...document.querySelectorAll('#log > *')]
    .filter((e) => e.getAnimations().some((a) => a.animationName === 'rise')).map((e) => e.dataset.id));
  await page.evaluate(() => { CO.user('u1', 'Open a map'); CO.ai('a1', 'Here it is.'); CO.aiDone('a1'); });
  assert.deepEqual(await rising(), ['u1', 'a1']);
  await page.waitForFunction(() => !document.querySelector('#log > .enter'));
  await page.evaluate(() => CO.mode('content', 'Map'));
  await frames(page, 2);
  await page.evaluate(() => CO.mode('chat'));
  await frames(page, 2);
  assert.deepEqual(await rising(), []);
  await page.evaluate(() => CO.user('u2', 'Thanks'));
  assert.deepEqual(await rising(), ['u2']);
  await page.context().close();
});

test('Copy and Read aloud take every block of an answer, its activity lines between them', async () => {
  const { page, posted } = await quietScreen({ reducedMotion: true });
  await page.evaluate(() => {
    CO.user('u1', 'Find the files');
    CO.ai('a1', 'First I looked.\n\nThen more.');
    CO.activity('a1', 'Searched the web');
    CO.ai('a1', 'Found **two**.');
    CO.aiDone('a1');
  });
  const row = page.locator('#log > [data-id="a1"] + .acts');
  await page.locator('#log > [data-id="a1"]').hover();
  await row.locator('[data-act="speak"]').click();
  await row.locator('[data-act="copy"]').click();
  await page.waitForFunction(() => window.posted.some((m) => m.type === 'copy'));
  const said = 'First I looked.\n\nThen more.\n\nFound **two**.';
  assert.deepEqual((await posted()).filter((m) => ['speak', 'copy'].includes(m.type)).map((m) => m.text), [said, said]);
  await page.context().close();
});

test('on a phone, table cells keep whole words; a wide table scrolls in its own box, a too-long word breaks', async () => {
  const { page } = await quietScreen({ viewport: { width: 390, height: 800 }, reducedMotion: true });
  const LONG = 'Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherung';
  await page.evaluate((long) => {
    CO.ai('t1', '| Item | Month | Year | Notes |\n|---|---|---|---|\n| Leaves | €49.90 | €599.00 | Paid yearly, from the savings account |\n');
    CO.ai('t1', '| Insurance | €12.50 | €150.00 | ' + long + ' |\n\nDone.');
    CO.aiDone('t1');
  }, LONG);
  const seen = await page.evaluate((long) => {
    const table = document.querySelector('#log > .ai table');
    const lines = (node) => { const r = document.createRange(); r.selectNodeContents(node); return new Set([...r.getClientRects()].map((b) => Math.round(b.top))).size; };
    const cells = [...table.querySelectorAll('td, th')];
    return {
      broken: cells.filter((c) => c.textContent !== long && c.textContent.split(' ').length === 1 && lines(c) > 1).map((c) => c.textContent),
      longBreaks: lines(cells.find((c) => c.textContent === long)) > 1,
      scrolls: table.scrollWidth > table.clientWidth && table.getBoundingClientRect().right <= document.querySelector('#log').getBoundingClientRect().right + 1,
      pageWide: document.scrollingElement.scrollWidth > innerWidth,
    };
  }, LONG);
  assert.deepEqual(seen, { broken: [], longBreaks: true, scrolls: true, pageWide: false });
  await page.context().close();
});

// Transcripts, finding and reading back ---------------------------------------------------------

test('earlier days come back above the log with day headers, and the asked message is found', async () => {
  const { page } = await quietScreen({ reducedMotion: true, clock: Date.UTC(2025, 5, 6, 12) });
  const day = (n, h) => Date.UTC(2025, 5, 6 - n, h) / 1000;
  const seen = await page.evaluate(({ today, yesterday, older }) => {
    CO.history([
      { role: 'user', id: 'u3', ts: today, text: 'and today?' },
      { role: 'assistant', id: 'a3', ts: today + 5, text: 'A **fine** day.' },
    ]);
    CO.earlier([
      { role: 'user', id: 'u1', ts: older, text: 'first question' },
      { role: 'assistant', id: 'a1', ts: older + 5, text: 'first answer' },
      { role: 'tool', ts: older + 6, text: 'opened a map' },
      { role: 'user', id: 'u2', ts: yesterday, text: 'second question' },
    ], 'u1', older);
    const log = document.getElementById('log');
    return {
      rows: [...log.children].map((c) => (c.classList.contains('day') ? `day ${c.textContent}`
        : c.className.split(' ')[0] + (c.dataset.id ? ` ${c.dataset.id}` : ''))),
      found: log.querySelector('.found')?.dataset.id,
      strong: log.querySelector('.ai[data-id="a3"] strong')?.textContent,
      last: log.querySelector('.acts.last')?.previousElementSibling.dataset.id,
    };
  }, { today: day(0, 9), yesterday: day(1, 9), older: day(3, 9) });
  assert.deepEqual(seen.rows, [
    'day Tue 3 Jun', 'you u1', 'acts', 'ai a1', 'acts', 'gap',
    'day Yesterday', 'you u2', 'acts', 'day Today',
    'you u3', 'acts', 'ai a3', 'acts',
  ]);
  assert.equal(seen.found, 'u1');
  assert.equal(seen.strong, 'fine');
  assert.equal(seen.last, 'a3');
  await page.context().close();
});

test('reading back scrolls the log, or asks the host to scroll what is open', async () => {
  const { page, posted } = await quietScreen({ reducedMotion: true });
  const top = await page.evaluate(() => {
    for (let i = 0; i < 60; i++) CO.notice(`line ${i}`);
    CO.scroll('top');
    const atTop = document.scrollingElement.scrollTop;
    CO.scroll('page_down');
    CO.scroll('sideways');
    return { atTop, after: document.scrollingElement.scrollTop, h: innerHeight };
  });
  assert.equal(top.atTop, 0);
  assert.ok(Math.abs(top.after - 0.85 * top.h) <= 1, `page_down moved ${top.after}`);
  await page.evaluate(() => { CO.mode('content', 'A site'); CO.scroll('down'); });
  assert.deepEqual((await posted()).filter((m) => m.type === 'scroll_open'), [{ type: 'scroll_open', how: 'down' }]);
  await page.context().close();
});

// The row under each message, and a look at the whole screen ------------------------------------

const ANSWER = [
  'Here is what I found about the three cities:\n\n',
  '| City | Country | Population |\n|---|---|---|\n| Rome | Italy | 2.8 million |\n',
  '| Lyon | France | 0.5 million |\n| Porto | Portugal | 0.2 million |\n\n',
  'And the sum in code:\n\n```js\nconst total = 2.8 + 0.5 + 0.2;\n\nconsole.log(total);\n```\n\n',
  'That makes **3.5 million** people in all.',
];

test('the row under each message: times, copy, read aloud, feedback, ask again and edit', async () => {
  const { page, posted, errors } = await openScreen(browser, { viewport: { width: 1100, height: 1500 } });
  await page.waitForFunction(() => document.querySelector('#log > .ai.hello')?.textContent
    === 'hello, world' + localStorage.getItem('tolvane-greeting'));
  await page.evaluate(() => {
    CO.user('u1', 'How big are Rome, Lyon and Porto?');
  });
  for (const piece of ANSWER) await stream(page, 'a1', [piece], false);
  await page.evaluate(() => {
    CO.aiDone('a1');
    CO.user('u2', 'Thanks!');
    CO.ai('a2', 'You are *welcome*.');
    CO.aiDone('a2');
  });
  await frames(page, 2);

  const rowOf = (id) => page.locator(`#log > [data-id="${id}"] + .acts`);
  assert.deepEqual(await rowOf('u1').evaluate((r) => [...r.children].map((c) => c.dataset.act || c.textContent)),
    ['just now', 'retry', 'edit', 'copy']);
  assert.deepEqual(await rowOf('a1').evaluate((r) => [...r.children].map((c) => c.dataset.act || c.className)),
    ['copy', 'speak', 'good', 'bad', 'retry', 'when']);
  assert.equal(await page.locator('#log > .acts.last').count(), 1);
  assert.equal(await page.locator('#log > .ai.hello + .acts').count(), 0, 'the first words have no row');

  const click = async (id, act) => {
    await page.locator(`#log > [data-id="${id}"]`).hover();
    await rowOf(id).locator(`[data-act="${act}"]`).click();
  };
  await click('a1', 'good');
  await click('a1', 'bad');
  await click('a1', 'bad');
  await click('a1', 'retry');
  await click('a2', 'speak');
  await click('a2', 'copy');
  await page.waitForFunction(() => window.posted.some((m) => m.type === 'copy'));
  await click('u2', 'edit');

  // Scrolled back to the top, the screen also asks for the day before (a goto with no message): not this row's.
  const sent = (await posted()).filter((m) => m.type !== 'ready' && !(m.type === 'goto' && m.id === null));
  const said = ANSWER.join('');
  const prompt = 'How big are Rome, Lyon and Porto?';
  assert.deepEqual(sent, [
    { type: 'feedback', id: 'a1', good: true, on: true, text: said, prompt },
    { type: 'feedback', id: 'a1', good: false, on: true, text: said, prompt },
    { type: 'feedback', id: 'a1', good: false, on: false, text: said, prompt },
    { type: 'send', text: prompt },
    { type: 'speak', text: 'You are *welcome*.' },
    { type: 'copy', text: 'You are *welcome*.' },
  ]);
  assert.equal(await rowOf('a1').locator('.act.on').count(), 0);
  assert.equal(await page.locator('#input').inputValue(), 'Thanks!');
  assert.deepEqual(errors, []);

  await page.evaluate(() => { document.getElementById('input').value = ''; });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.mouse.move(1, 1);
  await page.screenshot({ path: artifact('screen.png') });
  await page.context().close();
});
