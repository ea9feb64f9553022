// Following the end of the conversation when the machine is too busy to keep time: the end of the latest answer
// is in view above the box when it ends, only the user's own scrolling stops the following, and Stop never
// moves the view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';

const browser = sharedBrowser();

// The page scrolls as WebKit's does, without scroll anchoring, and its clock can leap ahead: `stall(ms)` is a
// machine that stopped for that long, seen by the page's clock while the browser's own scrolling goes on.
const WEBKIT_LIKE = `
  const now = performance.now.bind(performance);
  let stalled = 0;
  window.stall = (ms) => { stalled += ms; };
  performance.now = () => now() + stalled;
  addEventListener('DOMContentLoaded', () => {
    document.head.append(Object.assign(document.createElement('style'), { textContent: ':root { overflow-anchor: none; }' }));
  });`;

async function openGliding() {
  const s = await openScreen(browser, { firstWords: false, init: WEBKIT_LIKE });
  // An exchange before, so the glide to the next message has a way to go.
  await s.page.evaluate(() => CO.history([
    { role: 'user', id: 'u0', text: 'Good morning' },
    { role: 'assistant', id: 'a0', text: 'Good morning! '.repeat(40) },
  ]));
  await atRest(s.page);
  return s;
}

const lines = (n, words) => Array.from({ length: n }, (_, i) => `${words} ${i + 1}.`);

// The view at rest: its place unchanged over a run of frames.
const atRest = (page) => page.evaluate(() => new Promise((done) => {
  let last = -1;
  let still = 0;
  let frames = 0;
  const look = () => {
    const top = document.scrollingElement.scrollTop;
    still = top === last ? still + 1 : 0;
    last = top;
    if (still >= 12 || ++frames > 900) done();
    else requestAnimationFrame(look);
  };
  look();
}));

// Where the latest answer's last line stands, against the box.
const theEnd = (page) => page.evaluate(() => {
  const last = [...document.querySelectorAll('#log > .ai')].at(-1).querySelector('.md').lastElementChild;
  const box = document.getElementById('composer').getBoundingClientRect();
  const r = last.getBoundingClientRect();
  return { text: last.textContent, inView: r.top >= 0 && r.bottom <= box.top, bottom: Math.round(r.bottom), box: Math.round(box.top) };
});

// Sends the message and, once the glide to it has begun, stalls the page's clock past the glide's time: the
// glide's next step then comes before anything else the page does, as on a machine too busy to keep up.
function sendAndStall(page, message, answerAtOnce) {
  return page.evaluate(([text, answer]) => new Promise((done) => {
    let steps = 0;
    const step = () => {
      steps += 1;
      if (steps === 1) window.stall(10000);
      else done();
    };
    addEventListener('scroll', step);
    // A glide of one step, or none, leaves nothing to wait for.
    addEventListener('scrollend', () => done(), { once: true });
    CO.user('u1', text);
    if (answer) {
      CO.ai('a1', answer);
      CO.aiDone('a1');
    }
  }), [message, answerAtOnce]);
}

async function streamSlowly(page, id, pieces) {
  for (const piece of pieces) {
    await page.evaluate(([i, p]) => new Promise((done) => { CO.ai(i, p); requestAnimationFrame(() => done()); }), [id, piece]);
  }
}

test('the end of the answer is in view above the box when it ends, however long the glide to the message took', async () => {
  const CASES = [
    { name: 'a long message', message: lines(30, 'A line of my long message').join('\n'), pieces: ['Noted: ', 'all thirty lines.'] },
    { name: 'a fast answer', message: 'Tell me a story', atOnce: lines(30, 'The story goes on').join('\n\n') },
    { name: 'a long answer', message: 'Tell me a story', pieces: lines(30, 'The story goes on').map((l) => l + '\n\n') },
  ];
  for (const c of CASES) {
    const s = await openGliding();
    await sendAndStall(s.page, c.message, c.atOnce);
    if (c.pieces) {
      await streamSlowly(s.page, 'a1', c.pieces);
      await s.page.evaluate(() => CO.aiDone('a1'));
    }
    await atRest(s.page);
    const end = await theEnd(s.page);
    assert.ok(end.inView, `${c.name}: ${JSON.stringify(end)}`);
    assert.deepEqual(s.errors, []);
    await s.close();
  }
});

test('Stop never moves the view: the end stays in view while following, the page stays put once read back', async () => {
  for (const reading of [false, true]) {
    const s = await openGliding();
    const { page } = s;
    await page.evaluate(() => CO.user('u1', 'Tell me a story'));
    await streamSlowly(page, 'a1', lines(24, 'The story goes on').map((l) => l + '\n\n'));
    await atRest(page);
    if (reading) {
      await page.mouse.move(640, 300);
      await page.mouse.wheel(0, -300);
      await atRest(page);
      await streamSlowly(page, 'a1', ['It goes on while I read back.\n\n']);
    }
    const before = await page.evaluate(() => {
      window.moves = [];
      let last = document.scrollingElement.scrollTop;
      addEventListener('scroll', () => {
        const top = document.scrollingElement.scrollTop;
        window.moves.push(top - last);
        last = top;
      });
      return last;
    });
    await page.click('#stop');
    assert.deepEqual(await s.posted('stop'), [{ type: 'stop', id: 'a1' }]);
    // What the host does on "stop": the words that end a stopped answer, and its end.
    await page.evaluate(() => { CO.ai('a1', '\n\nYou stopped this answer.'); CO.aiDone('a1'); });
    await atRest(page);
    const after = await page.evaluate(() => ({ top: document.scrollingElement.scrollTop, moves: window.moves }));
    const end = await theEnd(page);
    assert.equal(end.text, 'You stopped this answer.');
    if (reading) {
      assert.deepEqual([after.top, end.inView], [before, false], 'read back: the page stays where the reader put it');
    } else {
      assert.ok(after.moves.every((d) => d >= 0), `never up: ${after.moves}`);
      assert.ok(end.inView, JSON.stringify(end));
    }
    assert.deepEqual(s.errors, []);
    await s.close();
  }
});
