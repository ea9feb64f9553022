// The "/" list above the box: searches posted on a fake clock, answers drawn or dropped, choosing
// and opening rows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';
import { QUIET } from './interaction-page.mjs';

const browser = sharedBrowser();

const NOON = Date.UTC(2024, 2, 14, 12, 0, 0);
const FILES = [
  { name: 'Notes.txt', where: 'Documents', when: '12 Mar', path: '/home/ana/Documents/Notes.txt' },
  { name: 'Connect Gmail', where: 'Read your email here', command: 'connect_gmail', icon: 'i-email' },
];

async function searchScreen() {
  const s = await openScreen(browser, { ...QUIET, clock: NOON });
  s.type = (text) => s.page.fill('#input', text);
  s.searches = () => s.posted('search').then((all) => all.map(({ q, n }) => [q, n]));
  s.answer = (n, q, items, note) => s.page.evaluate((a) => CO.searchResults(...a), [n, q, items, note]);
  s.rows = () => s.page.$$eval('#results > .res', (rows) => rows.map((r) =>
    (r.classList.contains('sel') ? '>' : '') + r.querySelector('.res-name').textContent));
  return s;
}

test('"/" alone posts one search with empty words 120 ms later; a burst posts one', async () => {
  const s = await searchScreen();
  const { page } = s;
  await s.type('/');
  await page.clock.runFor(119);
  assert.deepEqual(await s.searches(), []);
  await page.clock.runFor(1);
  assert.deepEqual(await s.searches(), [['', 1]]);
  for (const words of ['/n', '/no', '/not']) {
    await s.type(words);
    await page.clock.runFor(60);
  }
  await page.clock.runFor(120);
  assert.deepEqual(await s.searches(), [['', 1], ['not', 2]]);
  assert.equal(await s.body('searching'), true);
  await s.close();
});

test('words back to those of the drawn list post nothing, unless that list had no results', async () => {
  const s = await searchScreen();
  const { page } = s;
  await s.type('/notes');
  await page.clock.runFor(120);
  await s.answer(1, 'notes', FILES, '');
  await s.type('/notes x');
  await page.clock.runFor(50);
  await s.type('/notes ');
  await page.clock.runFor(500);
  assert.deepEqual(await s.searches(), [['notes', 1]]);

  await s.answer(1, 'notes', [], 'Nothing found.');
  assert.deepEqual(await s.rows(), ['>Ask Tolvane to find “notes”']);
  assert.equal(await page.textContent('#results .res-note'), 'Nothing found.');
  await s.type('/notes x');
  await s.type('/notes');
  await page.clock.runFor(120);
  assert.deepEqual(await s.searches(), [['notes', 1], ['notes', 2]]);
  await s.close();
});

test('answers to older searches, or after the search ended, are dropped; a later answer replaces the list', async () => {
  const s = await searchScreen();
  const { page } = s;
  await s.type('/no');
  await page.clock.runFor(120);
  await s.type('/notes');
  await page.clock.runFor(120);
  await s.answer(1, 'no', FILES, '');
  assert.deepEqual(await s.rows(), []);
  await s.answer(2, 'notes', FILES.slice(0, 1), '');
  await s.answer(2, 'notes', FILES, '');
  assert.deepEqual(await s.rows(), ['>Notes.txt', 'Connect Gmail', 'Ask Tolvane to find “notes”']);
  // A second line ends the search and empties the list; a late answer draws nothing.
  await s.type('/notes\nmore');
  assert.equal(await s.body('searching'), false);
  await s.answer(2, 'notes', FILES, '');
  assert.deepEqual(await s.rows(), []);
  await s.close();
});

test('rows: icons, places, times, bold words, and words from outside as text', async () => {
  const s = await searchScreen();
  const { page } = s;
  await s.type('/report an');
  await page.clock.runFor(120);
  await s.answer(1, 'report an', [
    { name: 'Annual report 2024 report.pdf', where: 'Work', when: 'Yesterday', path: '/w/a.pdf' },
    { name: 'banana', where: '<i>x</i>', icon: 'javascript:alert(1)', path: '/b' },
    { name: '<img src=x onerror=alert(1)>', path: '/c', icon: 'i-key' },
  ], '');
  const drawn = await page.$$eval('#results > .res', (rows) => rows.map((r) => ({
    name: r.querySelector('.res-name').innerHTML,
    where: r.querySelector('.res-where') && r.querySelector('.res-where').textContent,
    when: r.querySelector('.res-when') && r.querySelector('.res-when').textContent,
    icon: r.querySelector('use').getAttribute('href'),
  })));
  assert.deepEqual(drawn, [
    { name: '<b>An</b>nual <b>report</b> 2024 <b>report</b>.pdf', where: 'Work', when: 'Yesterday', icon: '#i-file' },
    // "an" is found twice in "banana"; the second overlaps nothing, so both are bold.
    { name: 'b<b>an</b><b>an</b>a', where: '<i>x</i>', when: null, icon: '#i-file' },
    { name: '&lt;img src=x onerror=alert(1)&gt;', where: '', when: null, icon: '#i-key' },
    { name: 'Ask Tolvane to find “report an”', where: null, when: null, icon: '#i-chat' },
  ]);
  // The ask line asks Claude only while Claude answers.
  await page.evaluate(() => CO.settings('', 'Opus 5.5'));
  await s.answer(1, 'report an', [], '');
  assert.deepEqual(await s.rows(), ['>Ask Claude to find “report an”']);
  await page.evaluate(() => CO.settings('', ''));
  await s.answer(1, 'report an', [], '');
  assert.deepEqual(await s.rows(), ['>Ask Tolvane to find “report an”']);
  // Overlapping words: the one that begins first wins.
  await s.type('/ana nan');
  await page.clock.runFor(120);
  await s.answer(2, 'ana nan', [{ name: 'banana', path: '/b' }], '');
  assert.equal(await page.innerHTML('#results > .res .res-name'), 'b<b>ana</b>na');
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('the arrows choose rows and wrap round; Enter on the ask line without words does nothing', async () => {
  const s = await searchScreen();
  const { page } = s;
  await s.type('/');
  await page.clock.runFor(120);
  await s.answer(1, '', FILES, '');
  const chosen = async () => (await s.rows()).findIndex((r) => r.startsWith('>'));
  const moves = [['ArrowDown', 1], ['ArrowDown', 2], ['ArrowDown', 0], ['ArrowUp', 2], ['ArrowUp', 1]];
  for (const [key, want] of moves) {
    await page.keyboard.press(key);
    assert.equal(await chosen(), want, key);
  }
  assert.equal(await page.inputValue('#input'), '/', 'the arrows never move the caret while searching');
  await page.keyboard.press('ArrowDown');
  await s.forget();
  await page.keyboard.press('Enter');
  assert.deepEqual(await s.posted(), []);
  assert.equal(await page.inputValue('#input'), '/');
  await s.close();
});

test('opening: a command, a file, or asking Claude; the box empties and the search ends', async () => {
  const s = await searchScreen();
  const { page } = s;
  const cases = [
    [0, { type: 'open_file', path: '/home/ana/Documents/Notes.txt' }],
    [1, { type: 'command', id: 'connect_gmail' }],
    [2, { type: 'send', text: 'Find “notes” on my computer.' }],
  ];
  let n = 0;
  for (const [row, want] of cases) {
    await s.type('/notes');
    await page.clock.runFor(120);
    await s.answer(++n, 'notes', FILES, '');
    for (let i = 0; i < row; i++) await page.keyboard.press('ArrowDown');
    await s.forget();
    await page.keyboard.press('Enter');
    assert.deepEqual(await s.posted(), [want]);
    assert.equal(await page.inputValue('#input'), '');
    assert.equal(await s.body('searching'), false);
    assert.deepEqual(await s.rows(), []);
  }
  // With the mouse: pressing keeps the focus in the box; the click opens that row.
  await s.type('/notes');
  await page.clock.runFor(120);
  await s.answer(++n, 'notes', FILES, '');
  await s.forget();
  await page.click('#results > .res:nth-child(2)');
  assert.deepEqual(await s.posted(), [{ type: 'command', id: 'connect_gmail' }]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'input');
  await s.close();
});
