// Touch gestures through the DevTools protocol's touch emulation; a phone by device emulation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';
import { QUIET, PHONE, touchscreen, centre, answer, lastAnswerClear } from './interaction-page.mjs';

const browser = sharedBrowser();

// A touchscreen on a wide screen: not a phone.
const TABLET = { viewport: { width: 1280, height: 800 }, hasTouch: true };
const size = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue('--co-size'));
const selected = (page) => page.evaluate(() => String(window.getSelection()));

test('pinching: 4% is put back, 6% asks for 1.06, a spread of four stops at 2.5', async () => {
  const s = await openScreen(browser, { ...QUIET, device: TABLET });
  const { page } = s;
  const touch = await touchscreen(page);
  await touch.pinch(640, 300, 100, 104);
  assert.equal(await size(page), '25.0px', 'the size follows the fingers');
  await touch.end();
  assert.deepEqual([await s.posted('text_scale'), await size(page)], [[], '']);

  await touch.pinch(640, 300, 100, 106);
  await touch.end();
  assert.deepEqual(await s.posted('text_scale'), [{ type: 'text_scale', factor: 1.06 }]);
  assert.equal(await size(page), '25.4px', 'the new size stands until the host answers');

  await page.evaluate(() => CO.layout(24, 720));
  await touch.pinch(640, 300, 100, 400);
  assert.equal(await size(page), '60.0px');
  await touch.end();
  assert.deepEqual((await s.posted('text_scale')).at(-1), { type: 'text_scale', factor: 2.5 });
  await s.close();
});

test('on a phone two fingers change nothing', async () => {
  const s = await openScreen(browser, { ...QUIET, device: PHONE });
  const { page } = s;
  assert.equal(await s.body('phone'), true);
  const touch = await touchscreen(page);
  await touch.pinch(195, 300, 100, 200);
  await touch.end();
  assert.deepEqual([await s.posted('text_scale'), await size(page)], [[], '']);
  await s.close();
});

test('holding an answer for 500 ms selects it, and the lift is not a tap', async () => {
  const s = await openScreen(browser, { ...QUIET, device: TABLET });
  const { page } = s;
  await page.evaluate(() => CO.user('u1', 'tell me a fact'));
  await answer(page, 'a1', 'Octopuses have three hearts.\n\nTwo pump blood to the gills.');
  const touch = await touchscreen(page);
  const [x, y] = await centre(page, '#log > .ai p');
  await touch.start([x, y]);
  await page.waitForFunction(() => String(window.getSelection()) !== '');
  await touch.end();
  assert.equal((await selected(page)).replace(/\s+/g, ' '), 'Octopuses have three hearts. Two pump blood to the gills.');
  assert.equal(await s.body('holding'), false, 'the hold menu is for phones');
  assert.equal(await page.$$eval('#log > .acts.shown', (r) => r.length), 0, 'no tap opened the row');
  await s.close();
});

test('two taps select a word and three the paragraph; a fourth selects nothing new', async () => {
  // On the page's paused clock: the taps are as close in time as a quick finger's, however slow the
  // machine, and no tap is held long enough to become a hold.
  const s = await openScreen(browser, { ...QUIET, device: TABLET, clock: Date.UTC(2025, 5, 6, 12) });
  const { page } = s;
  await answer(page, 'a1', 'Octopuses have three hearts.\n\nTwo pump blood to the gills.');
  const touch = await touchscreen(page);
  const first = page.locator('#log > .ai p').first();
  const box = await first.boundingBox();
  const [x, y] = [box.x + 5, box.y + box.height / 2];
  const tap = async () => { await touch.tap(x, y); await page.clock.runFor(1); };
  await tap();
  await tap();
  assert.equal(await selected(page), 'Octopuses');
  await tap();
  assert.equal(await selected(page), 'Octopuses have three hearts.');
  await tap();
  assert.notEqual(await selected(page), 'Octopuses', 'the fourth tap selects no word');
  await s.close();
});

test('on a phone, holding a message near the bottom opens its menu above it', async () => {
  const s = await openScreen(browser, { ...QUIET, device: PHONE });
  const { page } = s;
  // Eight exchanges, read back so that the third answer sits just above the box.
  await page.evaluate(() => {
    const items = [];
    for (let i = 0; i < 8; i++) {
      items.push({ role: 'user', id: 'u' + i, text: 'question ' + i }, { role: 'assistant', text: 'Answer number ' + i + '.' });
    }
    CO.history(items);
    const target = document.querySelectorAll('#log > .ai')[2];
    target.id = 'target';
    const bottom = target.getBoundingClientRect().bottom + scrollY;
    CO.scroll('up');
    window.scrollTo(0, bottom - (innerHeight - document.getElementById('composer').offsetHeight - 20));
  });
  const touch = await touchscreen(page);
  const [x, y] = await centre(page, '#target');
  await touch.start([x, y]);
  await page.waitForFunction(() => document.body.classList.contains('holding'));
  await touch.end();
  const place = await page.evaluate(() => {
    const m = document.getElementById('target').getBoundingClientRect();
    const menu = document.getElementById('hold-menu');
    const r = menu.getBoundingClientRect();
    const shown = (what) => !menu.querySelector(`[data-do="${what}"]`).hidden;
    return { above: r.bottom <= m.top, left: Math.round(r.left - m.left), edit: shown('edit'),
      speak: shown('speak'), held: document.getElementById('target').classList.contains('held') };
  });
  assert.deepEqual(place, { above: true, left: 0, edit: false, speak: true, held: true });
  await page.click('#hold-menu [data-do="copy"]');
  // The copy is posted once the clipboard has answered, a moment after the click.
  await page.waitForFunction(() => window.posted.some((m) => m.type === 'copy'));
  assert.deepEqual(await s.posted('copy'), [{ type: 'copy', text: 'Answer number 2.' }]);
  assert.equal(await page.textContent('#toast'), 'Copied');
  assert.equal(await s.body('holding'), false);
  await s.close();
});

test('a panel item swiped left shows its Pin, swiped back hides it; touching another closes it', async () => {
  const s = await openScreen(browser, { ...QUIET, device: { ...TABLET, viewport: { width: 1440, height: 900 } } });
  const { page } = s;
  await page.evaluate(() => {
    CO.layout(20, 600);
    CO.toggleFull();
    CO.doneList([{ id: 'd1', ts: Date.now() / 1000, text: 'Opened a site' },
      { id: 'd2', ts: Date.now() / 1000, text: 'Searched the web' }]);
  });
  const touch = await touchscreen(page);
  const swiped = () => page.$$eval('.item.swiped', (l) => l.map((li) => li.dataset.id));
  const swipe = async (id, dx) => {
    const [x, y] = await centre(page, `.done-item[data-id="${id}"]`);
    await touch.start([x, y]);
    for (const step of [0.25, 0.5, 1]) await touch.move([x + dx * step, y]);
    await touch.end();
  };
  await swipe('d1', -30);
  assert.deepEqual(await swiped(), []);
  await swipe('d1', -50);
  assert.deepEqual(await swiped(), ['d1']);
  await swipe('d1', 40);
  assert.deepEqual(await swiped(), []);
  await swipe('d1', -50);
  await touch.tap(...(await centre(page, '.done-item[data-id="d2"]')));
  assert.deepEqual(await swiped(), []);
  await s.close();
});

test('an on-screen keyboard lifts the box just above it and the conversation with it; pinch-zoomed, nothing moves', async () => {
  // The keyboard is seen only through the visual viewport, which a test page cannot shrink: a stand-in.
  const init = `window.visualViewport = Object.assign(new EventTarget(),
    { offsetTop: 0, offsetLeft: 0, width: innerWidth, height: innerHeight, scale: 1 });`;
  const s = await openScreen(browser, { ...QUIET, device: PHONE, init });
  const { page } = s;
  await answer(page, 'a1', 'Something to keep in view.');
  const boxBottom = () => page.evaluate(() => Math.round(document.getElementById('box').getBoundingClientRect().bottom));
  const BOTTOM = await boxBottom();
  const keyboard = async (height, scale = 1) => {
    await page.evaluate(([h, k]) => {
      Object.assign(window.visualViewport, { height: h, scale: k });
      window.visualViewport.dispatchEvent(new Event('resize'));
    }, [height, scale]);
    const seen = await lastAnswerClear(page, '--kb');
    return { box: await boxBottom(), keyboard: await s.body('keyboard'), ...seen };
  };
  assert.deepEqual(await keyboard(460), { box: 460, keyboard: true, clear: true, inherited: '' });
  assert.deepEqual(await keyboard(460, 1.5), { box: BOTTOM, keyboard: false, clear: true, inherited: '' });
  assert.deepEqual(await keyboard(760), { box: BOTTOM, keyboard: false, clear: true, inherited: '' });
  assert.deepEqual(s.errors, []);
  await s.close();
});
