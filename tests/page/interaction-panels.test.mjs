// The side panels: their fit, the switches, Actions and Messages with pins, day headers, limits,
// and going back to the message that asked for something. Times on a fake clock, in UTC.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';
import { QUIET } from './interaction-page.mjs';

const browser = sharedBrowser();

const NOON = Date.UTC(2024, 2, 14, 12, 0, 0);
const T = NOON / 1000;
const DAY = 86400;
const entry = (i, ts, more = {}) => ({ id: 'd' + i, ts, text: 'Opened site ' + i, ...more });
const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent));

test('the panels fit by the window, the root size and the column', async () => {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 } });
  const { page } = s;
  await page.evaluate(() => CO.layout(20, 600));
  // 0.17 × 1440 = 244.8 ≥ 220 and 0.66 × 1440 − 60 = 890.4 ≥ 480; 0.17 × 1280 = 217.6 < 220.
  for (const [width, fits] of [[1440, true], [1280, false], [1300, true]]) {
    await page.setViewportSize({ width, height: 900 });
    await page.waitForFunction((f) => document.body.classList.contains('panel') === f, fits);
  }
  // A wide column: 0.66 × 1300 − 60 = 798 < 0.8 × 1000.
  await page.evaluate(() => CO.layout(20, 1000));
  assert.equal(await s.body('panel'), false);
  await s.close();
});

test('switches post "panels"; the host\'s CO.panels applies its choice and posts nothing', async () => {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 } });
  const { page } = s;
  await page.evaluate(() => { CO.layout(20, 600); CO.toggleFull(); });
  const toggle = (side) => page.$eval(`#toggle-${side}`, (b) => [b.getAttribute('aria-pressed'), b.title,
    b.getAttribute('aria-label')]);
  await page.click('#toggle-left');
  assert.deepEqual(await s.posted('panels'), [{ type: 'panels', left: false, right: true }]);
  assert.deepEqual(await toggle('left'), ['false', 'Show Messages', 'Show Messages']);
  assert.equal(await s.body('hide-left'), true);
  await page.click('#toggle-left');
  assert.deepEqual((await s.posted('panels')).at(-1), { type: 'panels', left: true, right: true });

  await s.forget();
  await page.evaluate(() => { CO.panels({ right: false }); CO.panels({ right: false }); CO.panels(null); });
  assert.deepEqual(await s.posted('panels'), []);
  assert.deepEqual([await s.body('hide-left'), await s.body('hide-right')], [false, true]);
  assert.deepEqual(await toggle('right'), ['false', 'Show Actions', 'Show Actions']);
  await s.close();
});

test('Actions: day headers, pinned entries with their day, at most 300, tapped pins', async () => {
  const s = await openScreen(browser, { ...QUIET, clock: NOON });
  const { page } = s;
  await page.evaluate((list) => CO.doneList(list), [
    entry(1, T - DAY - 3600), entry(2, T - 7200),
    entry(3, T - DAY - 7200, { pinned: T - 100 }), entry(4, T - 3600, { pinned: T - 50 }),
  ]);
  assert.deepEqual(await texts(page, '#done-list > li'), ['Yesterday', '11:00Opened site 1', 'Today', '10:00Opened site 2']);
  // Newest pin first; the one from yesterday says so.
  assert.deepEqual(await texts(page, '#done-pinned .done-when'), ['11:00', 'Yesterday 10:00']);
  assert.equal(await s.body('has-done'), true);

  const tap = (selector) => page.evaluate((sel) => document.querySelector(sel).click(), selector);
  await tap('#done-list .done-item[data-id="d2"] .pin');
  assert.deepEqual(await s.posted('pin'), [{ type: 'pin', list: 'done', id: 'd2', on: true }]);
  assert.deepEqual(await page.$eval('#done-pinned .done-item', (li) => [li.dataset.id,
    li.querySelector('.pin').title, li.querySelector('.pin').dataset.label]), ['d2', 'Unpin', 'Unpin']);
  await tap('#done-pinned .done-item[data-id="d2"] .pin');
  assert.deepEqual((await s.posted('pin')).at(-1), { type: 'pin', list: 'done', id: 'd2', on: false });

  // 300 at most, from the list and one by one.
  await page.evaluate((list) => CO.doneList(list), Array.from({ length: 301 }, (_, i) => entry(i, T - 301 + i)));
  assert.equal(await page.$$eval('#done-list .done-item', (l) => l.length), 300);
  await page.evaluate((e) => CO.done(e), entry(301, T));
  const ids = await page.$$eval('#done-list .done-item', (l) => l.map((li) => li.dataset.id));
  assert.deepEqual([ids.length, ids[0], ids.at(-1)], [300, 'd2', 'd301']);
  await s.close();
});

test('a new day draws the day names again; one more entry after midnight gets its own header', async () => {
  const s = await openScreen(browser, { ...QUIET, clock: NOON });
  const { page } = s;
  await page.evaluate((e) => { CO.doneList([]); CO.done(e); }, entry(1, T - 60));
  assert.deepEqual(await texts(page, '#done-list > .side-day'), ['Today']);
  await page.clock.runFor(12 * 3600 * 1000 + 60_000);
  assert.deepEqual(await texts(page, '#done-list > .side-day'), ['Yesterday']);
  await page.evaluate((e) => CO.done(e), entry(2, T + 12 * 3600 + 120));
  assert.deepEqual(await texts(page, '#done-list > .side-day'), ['Yesterday', 'Today']);
  await s.close();
});

test('tapping an entry: its message revealed, else "goto"; with something open, closed first', async () => {
  const s = await openScreen(browser, { ...QUIET, clock: NOON });
  const { page } = s;
  await page.evaluate(() => CO.user('u9', 'open the BBC'));
  const sent = await page.$eval('#log > .you', (m) => Number(m.dataset.ts));
  await page.evaluate((list) => CO.doneList(list), [
    // On the page by its id, though said before the page's first message.
    entry(1, T, { prompt_id: 'u9', prompt_ts: sent - 5000 }),
    entry(2, T, { prompt_id: 'u1', prompt_ts: sent - 90000 }),
    entry(3, T - 90000),
  ]);
  await page.evaluate(() => document.querySelector('#done-list [data-id="d1"]').click());
  assert.equal(await page.$eval('#log > .you', (m) => m.classList.contains('found')), true);
  assert.deepEqual(await s.posted('goto'), []);

  await page.evaluate(() => document.querySelector('#done-list [data-id="d2"]').click());
  assert.deepEqual(await s.posted('goto'), [{ type: 'goto', id: 'u1', ts: sent - 90000, before: sent }]);

  await s.forget();
  await page.evaluate(() => CO.mode('content', 'BBC'));
  await page.evaluate(() => document.querySelector('#done-list [data-id="d3"]').click());
  const now = await s.posted();
  assert.deepEqual(now.filter((m) => m.type !== 'hole'), [{ type: 'close_content', pause: false }]);
  assert.equal(await s.body('content'), false);
  await page.clock.runFor(100);
  assert.deepEqual(await s.posted('goto'), [{ type: 'goto', id: null, ts: T - 90000, before: sent }]);
  await s.close();
});

test('Messages: newest first by day, icons, limits that spare pins, tapping and pinning', async () => {
  const s = await openScreen(browser, { ...QUIET, clock: NOON });
  const { page } = s;
  const msg = (i, ts, more = {}) => ({ id: 'm' + i, source: 'email', who: 'Ana', text: 'Hi ' + i, ts, ...more });
  await page.evaluate((items) => CO.messagesList(items, []), [
    msg(1, T - DAY, { source: 'telegram', label: 'Telegram' }), msg(2, T - 60, { unread: true }),
    msg(3, T - 120, { source: 'mastodon', who: '<b>x</b>' }),
  ]);
  assert.deepEqual(await texts(page, '#messages-list > li'), ['Today', 'Ana11:59email: Hi 2', '<b>x</b>11:58mastodon: Hi 3',
    'Yesterday', 'Ana12:00Telegram: Hi 1']);
  assert.deepEqual(await page.$$eval('#messages-list .msg-top use', (u) => u.map((e) => e.getAttribute('href'))),
    ['#i-email', '#i-social', '#i-telegram']);
  assert.equal(await page.$eval('#messages-list [data-id="m2"]', (li) => li.classList.contains('unread')), true);

  await page.evaluate(() => { CO.showMessages(); document.querySelector('#messages-list [data-id="m2"] .msg-text').click(); });
  assert.deepEqual(await s.posted('open_message'), [{ type: 'open_message', id: 'm2' }]);
  assert.equal(await page.$eval('#messages-list [data-id="m2"]', (li) => li.classList.contains('unread')), false);
  assert.equal(await s.body('show-messages'), false, 'tapping an item puts Messages back');

  await page.evaluate(() => document.querySelector('#messages-list [data-id="m3"] .pin').click());
  assert.deepEqual(await s.posted('pin'), [{ type: 'pin', list: 'messages', id: 'm3', on: true }]);
  // A changed record without a pin keeps it; one saying pinned: null loses it.
  await page.evaluate(() => CO.message({ id: 'm3', source: 'email', who: 'Bo', text: 'again', ts: 1 }));
  assert.deepEqual(await texts(page, '#messages-pinned .msg-who'), ['Bo']);

  const many = (n, pinned) => Array.from({ length: n }, (_, i) => msg(i, T - n + i, i < pinned ? { pinned: T } : {}));
  await page.evaluate((items) => CO.messagesList(items, []), many(410, 10));
  const kept = await page.$$eval('.msg', (l) => l.map((li) => li.dataset.id));
  assert.equal(kept.length, 400);
  // The ten pinned are the oldest; the ten oldest unpinned went.
  assert.ok(kept.includes('m0') && !kept.includes('m10') && !kept.includes('m19') && kept.includes('m20'));
  await page.evaluate((items) => CO.messagesList(items, []), many(405, 405));
  assert.equal(await page.$$eval('.msg', (l) => l.length), 405);
  await s.close();
});

test('Messages from the top: pulled over where the panels are out, scrolled to its newest where they show', async () => {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 } });
  const { page } = s;
  await page.evaluate(() => { CO.layout(20, 600); CO.showMessages(); });
  assert.equal(await s.body('show-messages'), true);
  await page.keyboard.press('Escape');
  await page.evaluate(() => { CO.toggleFull(); CO.showMessages(); });
  assert.equal(await s.body('show-messages'), false);
  await page.click('#add-account');
  await page.evaluate(() => document.getElementById('connect-first').click());
  assert.deepEqual(await s.posted('add_account'), [{ type: 'add_account' }, { type: 'add_account' }]);
  await s.close();
});
