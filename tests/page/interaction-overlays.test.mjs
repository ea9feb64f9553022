// Overlays: the hole left for what is open, the sheet, the lock and its PIN pad.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';
import { QUIET } from './interaction-page.mjs';
import { artifact } from './harness.mjs';

const browser = sharedBrowser();

const holes = (s) => s.posted('hole').then((all) => all.map(({ x, y, w, h }) => [x, y, w, h]));

// The worked example's window: 1440 × 900, a 20 px root, a 600 px column, the panels in, and a
// composer whose top is at 804 px (its 10 px top padding is 0.5 rem).
async function exampleScreen() {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 } });
  await s.page.addStyleTag({ content: '#composer { height: 96px; box-sizing: border-box; }' });
  await s.page.evaluate(() => { CO.layout(20, 600); CO.toggleFull(); });
  return s;
}

test('the hole of the worked example, with the panels and with the middle full', async () => {
  const s = await exampleScreen();
  const { page } = s;
  assert.equal(await s.body('panel'), true);
  await page.evaluate(() => CO.mode('content', 'BBC News'));
  assert.deepEqual(await holes(s), [[265, 65, 910, 724]]);
  const frame = await page.$eval('#frame', (f) => ['left', 'top', 'width', 'height'].map((k) => f.style[k]));
  assert.deepEqual(frame, ['255px', '15px', '930px', '784px']);
  assert.equal(await page.textContent('#frame-title'), 'BBC News');

  await page.evaluate(() => CO.toggleFull());
  assert.deepEqual((await holes(s)).at(-1), [25, 65, 1390, 724]);
  // The same numbers are never posted twice in a row; after openInPage they are.
  await page.evaluate(() => { CO.layout(20, 600); window.dispatchEvent(new Event('resize')); });
  assert.equal((await holes(s)).length, 2);
  await page.evaluate(() => CO.openInPage(false));
  assert.deepEqual((await holes(s)).slice(1), [[25, 65, 1390, 724], [25, 65, 1390, 724]]);
  // The × asks the host to close it; the screen stays until the host says so.
  await page.click('#frame-close');
  assert.deepEqual(await s.posted('close_content'), [{ type: 'close_content', pause: true }]);
  assert.equal(await s.body('content'), true);
  // Back in the conversation no hole is reported; the title is kept only while something is open.
  await page.evaluate(() => { CO.mode('chat'); CO.title('Ignored'); CO.toggleFull(); });
  assert.equal((await holes(s)).length, 3);
  assert.equal(await page.textContent('#frame-title'), 'BBC News');
  await s.close();
});

test('the "/" list raises the hole\'s bottom only where what is open is laid over the page', async () => {
  const s = await exampleScreen();
  const { page } = s;
  const listTop = () => page.$eval('#results', (r) => Math.round(r.getBoundingClientRect().top));
  for (const inPage of [false, true]) {
    await page.evaluate((on) => { CO.openInPage(on); CO.mode('content', 'Maps'); }, inPage);
    await page.fill('#input', '/maps');
    await page.waitForFunction(() => window.posted.some((m) => m.type === 'search'));
    const n = await page.evaluate(() => window.posted.filter((m) => m.type === 'search').at(-1).n);
    await page.evaluate((k) => CO.searchResults(k, 'maps', [{ name: 'maps.txt', path: '/m' }], ''), n);
    await page.waitForFunction(() => document.getElementById('results').offsetHeight > 0);
    // The hole's bottom plus the frame's inset (10 px) is the frame's bottom. The list is measured on
    // a later frame than it appears, so the report may come a moment after it.
    const bottom = async () => { const [, y, , h] = (await holes(s)).at(-1); return y + h + 10; };
    const want = async () => (inPage ? 804 + 10 - 15 : (await listTop()) - 15);
    for (let tries = 0; tries < 600 && (await bottom()) !== (await want()); tries++) await page.waitForTimeout(100);
    if (inPage) assert.equal(await bottom(), 804 + 10 - 15, 'drawn in the page: the list goes in front of it');
    else assert.equal(await bottom(), (await listTop()) - 15, 'laid over the page: it ends 15 px above the list');
    await page.fill('#input', '');
    for (let tries = 0; tries < 600 && (await holes(s)).at(-1)[3] !== 724; tries++) await page.waitForTimeout(100);
    assert.equal((await holes(s)).at(-1)[3], 724, 'the search over, the hole goes back down');
    await page.evaluate(() => { CO.mode('chat'); window.posted.length = 0; });
  }
  await s.close();
});

test('sheets: OK words, fields and focus, choices, sending once while busy, cancelling', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  const okShown = () => page.$eval('#sheet-ok', (b) => (getComputedStyle(b).display === 'none' ? null : b.textContent));
  for (const [ok, want] of [[undefined, 'Connect'], ['', null], ['Save', 'Save']]) {
    await page.evaluate((o) => CO.accountForm({ id: 'f', title: 'T', ok: o }), ok);
    assert.equal(await okShown(), want, `ok ${JSON.stringify(ok)}`);
  }
  await page.evaluate(() => CO.accountForm({
    id: 'mail', title: 'Connect your email', text: ['Your address and an app password.', 'Kept on this computer.'],
    fields: [{ name: 'address', label: 'Address', value: 'ana@example.com' },
      { name: 'password', label: 'App password', type: 'password', placeholder: 'xxxx xxxx' }],
    choices: [{ label: 'Gmail', value: 'gmail' }, { label: 'Outlook', value: 'outlook' }],
    error: '<b>Wrong</b> password.',
  }));
  assert.equal(await page.evaluate(() => document.activeElement.name), 'password', 'the first empty field');
  assert.deepEqual(await page.$eval('#sheet-fields input[name="password"]', (i) => [i.type, i.placeholder,
    i.getAttribute('aria-describedby')]), ['password', '', 'sheet-text']);
  assert.equal(await page.$$eval('#sheet-text p', (p) => p.length), 2);
  assert.equal(await page.textContent('#sheet-error'), '<b>Wrong</b> password.');
  await page.click('#sheet .choices button:nth-child(2)');
  assert.deepEqual(await s.posted('add_account'), [{ type: 'add_account', provider: 'outlook' }]);

  await page.focus('#sheet-fields input[name="password"]');
  await page.keyboard.type('secret');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.deepEqual(await s.posted('account'), [{ type: 'account', form: 'mail',
    values: { address: 'ana@example.com', password: 'secret' } }]);
  assert.equal(await s.body('sheet-busy'), true);
  assert.equal(await page.textContent('#sheet-error'), '');
  assert.equal(page.url().endsWith('/index.html'), true, 'the page never navigates');

  await page.evaluate(() => CO.accountForm({ id: 'mail', title: 'Again' }));
  assert.equal(await page.$$eval('#sheet .choices', (c) => c.length), 0, 'choices go with their form');
  await page.click('#sheet-cancel');
  assert.deepEqual(await s.posted('account_cancel'), [{ type: 'account_cancel', form: 'mail' }]);
  assert.deepEqual([await s.body('sheet'), await page.evaluate(() => document.activeElement.id)], [false, 'input']);
  await s.close();
});

test('a sheet with no field takes the keys: nothing typed reaches the box under it, Enter sends nothing', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  const ACCOUNTS = { id: 'accounts', title: 'Connect an account', ok: 'OK', text: ['The demo can\'t connect accounts.'] };
  for (const form of [ACCOUNTS, { ...ACCOUNTS, choices: [{ label: 'Gmail', value: 'gmail' }] }]) {
    await page.evaluate(() => document.getElementById('input').focus());
    await page.evaluate((f) => CO.accountForm(f), form);
    const first = await page.evaluate(() => document.activeElement.textContent);
    assert.equal(first, form.choices ? 'Gmail' : 'Cancel', 'the first button has the focus');
    // Even with the focus put back in the box, its keys go nowhere while the sheet is up.
    await page.evaluate(() => document.getElementById('input').focus());
    await page.keyboard.type('hi');
    await page.evaluate(() => document.getElementById('input').focus());
    await page.keyboard.press('Enter');
    assert.equal(await page.inputValue('#input'), '');
    assert.deepEqual(await s.posted('send'), []);
    assert.equal(await s.body('sheet'), true);
    await page.keyboard.press('Escape');
    assert.equal(await s.body('sheet'), false);
  }
  await s.close();
});

test('a sheet or the lock never shows under Messages pulled over the conversation', async () => {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 390, height: 760 } });
  const { page } = s;
  const onTop = () => page.evaluate(() => {
    const e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    return ['sheet', 'lock', 'messages'].find((id) => document.getElementById(id).contains(e)) || e.id;
  });
  await page.evaluate(() => CO.showMessages());
  assert.equal(await onTop(), 'messages');
  await page.evaluate(() => CO.accountForm({ id: 'accounts', title: 'Connect an account', ok: 'OK' }));
  assert.deepEqual([await onTop(), await s.body('show-messages')], ['sheet', false]);
  await page.keyboard.press('Escape');
  assert.deepEqual(await s.posted('account_cancel'), [{ type: 'account_cancel', form: 'accounts' }]);
  await page.evaluate(() => { CO.showMessages(); CO.lock({ note: 'Type your PIN.' }); });
  assert.deepEqual([await onTop(), await s.body('show-messages')], ['lock', false]);
  await s.close();
});

test('the lock: digits only, twelve at most, the pad, never an empty PIN, Escape does nothing', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  await page.evaluate(() => CO.lock({ note: 'Locked by the host.', error: '' }));
  assert.equal(await page.textContent('#lock-note'), 'Locked by the host.');
  assert.match(await page.textContent('#lock-time'), /^\d{1,2}:\d\d$/);
  await page.keyboard.type('1a2-b3');
  assert.equal(await page.inputValue('#lock-pin'), '123');
  await page.fill('#lock-pin', '');
  await page.evaluate(() => CO.lock({ error: 'Wrong PIN.' }));
  assert.equal(await page.textContent('#lock-error'), 'Wrong PIN.');
  for (const key of '9876543210987') await page.click(`#lock-pad [data-key="${key}"]`);
  assert.equal(await page.inputValue('#lock-pin'), '987654321098', 'a 13th digit is refused');
  assert.equal(await page.textContent('#lock-error'), '', 'the pad clears the error line');
  await page.click('#lock-pad [data-key="del"]');
  await page.click('#lock-pad [data-key="ok"]');
  assert.deepEqual(await s.posted('unlock'), [{ type: 'unlock', pin: '98765432109' }]);
  assert.equal(await page.inputValue('#lock-pin'), '');
  await page.click('#lock-pad [data-key="ok"]');
  assert.equal((await s.posted('unlock')).length, 1, 'an empty PIN is never posted');

  const before = await page.evaluate(() => document.body.className);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.body.className), before);
  await page.evaluate(() => CO.lock(null));
  assert.equal(await s.body('locked'), false);
  await s.close();
});

test('a picture with the panels in, a sheet, and the "/" list open', async () => {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 } });
  const { page } = s;
  await page.evaluate((t) => {
    CO.layout(20, 600);
    CO.toggleFull();
    CO.doneList([{ id: 'd1', ts: t - 3600, text: 'Opened bbc.co.uk' },
      { id: 'd2', ts: t - 600, text: 'Searched the web for “train times to Leeds”', pinned: t }]);
    CO.messagesList([
      { id: 'm1', source: 'email', label: 'Email', who: 'Ana Silva', text: 'Are we still on for Friday? I booked the table.', ts: t - 300, unread: true },
      { id: 'm2', source: 'telegram', label: 'Telegram', who: 'Bo', text: 'Sent you the photos', ts: t - 90000 },
    ], []);
    CO.user('u1', 'find my notes from Tuesday');
    CO.ai('a1', 'Here are the files I found. Type **/** and a word to search yourself.');
    CO.aiDone('a1');
  }, Date.now() / 1000);
  await page.fill('#input', '/notes');
  await page.waitForFunction(() => window.posted.some((m) => m.type === 'search'));
  await page.evaluate(() => CO.searchResults(1, 'notes', [
    { name: 'Notes Tuesday.md', where: 'Documents', when: 'Tue', path: '/d/n.md' },
    { name: 'Meeting notes.docx', where: 'Documents › Work', when: '12 Mar', path: '/d/m.docx' },
  ], ''));
  await page.screenshot({ path: artifact('interaction-panels-search.png') });
  await page.evaluate(() => CO.accountForm({ id: 'k', title: 'Connect Claude',
    text: ['Paste your Anthropic API key. It stays on this computer.'],
    fields: [{ name: 'key', label: 'API key', type: 'password' }],
    choices: [{ label: 'Gmail', value: 'gmail' }] }));
  await page.screenshot({ path: artifact('interaction-sheet.png') });
  assert.deepEqual(s.errors, []);
  await s.close();
});
