// The message box's keys and the keys of the whole page, driven by real key presses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';
import { QUIET, PHONE, touchscreen, centre, answer, lastAnswerClear } from './interaction-page.mjs';

const browser = sharedBrowser();

const value = (page) => page.evaluate(() => document.getElementById('input').value);
const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);

test('Enter sends the trimmed words, Shift+Enter starts a line, blank text sends nothing', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  await page.keyboard.type('  what is the time  ');
  await page.keyboard.press('Enter');
  assert.deepEqual(await s.posted('send'), [{ type: 'send', text: 'what is the time' }]);
  assert.equal(await value(page), '');
  assert.equal(await focused(page), 'input', 'on a desktop the focus stays in the box');

  await page.keyboard.type('one');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('two');
  assert.equal(await value(page), 'one\ntwo');
  assert.equal(await s.body('drafting'), true);
  await page.keyboard.press('Enter');
  assert.deepEqual((await s.posted('send')).map((m) => m.text), ['what is the time', 'one\ntwo']);

  await page.keyboard.type('   ');
  await page.keyboard.press('Enter');
  assert.equal((await s.posted('send')).length, 2);
  assert.deepEqual([await s.body('typed'), await s.body('drafting')], [true, false]);
  await s.close();
});

test('the box grows with its lines up to 40% of the screen, the conversation keeps clear of it, and it shrinks again', async () => {
  // As this browser sizes the box itself, and as a browser that leaves the measuring to the script.
  const leftToScript = `const supports = CSS.supports.bind(CSS);
    CSS.supports = (...a) => a[0] !== 'field-sizing' && supports(...a);`;
  for (const init of [undefined, leftToScript]) {
    const s = await openScreen(browser, { ...QUIET, init });
    const { page } = s;
    await answer(page, 'a1', 'Something to keep in view.');
    const box = async () => ({
      ...await lastAnswerClear(page, '--composer-h'),
      ...await page.evaluate(() => {
        const input = document.getElementById('input');
        return { height: input.offsetHeight, scrolls: input.scrollHeight > input.clientHeight };
      }),
    });
    await page.focus('#input');
    const one = await box();
    await page.keyboard.insertText('one\ntwo\nthree\nfour');
    const four = await box();
    assert.ok(Math.abs(four.height - 4 * one.height) <= 2, `four lines: ${JSON.stringify([one, four])}`);
    assert.deepEqual([four.clear, four.scrolls, four.inherited], [true, false, ''], init ? 'script' : 'browser');
    await page.keyboard.insertText('\nmore'.repeat(40));
    const many = await box();
    assert.ok(many.height <= 0.4 * 800 && many.height > 0.35 * 800 && many.scrolls && many.clear, JSON.stringify(many));
    await page.keyboard.press('Enter');
    assert.equal((await box()).height, one.height);
    assert.deepEqual(s.errors, []);
    await s.close();
  }
});

test('a key while an input method composes is left alone: Enter confirms and sends nothing', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  await page.keyboard.type('kana');
  const cdp = await page.context().newCDPSession(page);
  // What Chromium delivers while composing: key code 229 for the key that confirms.
  for (const type of ['rawKeyDown', 'keyUp']) {
    await cdp.send('Input.dispatchKeyEvent', { type, key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 229 });
  }
  await page.evaluate(() => document.getElementById('input').dispatchEvent(
    new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true })));
  assert.deepEqual(await s.posted('send'), []);
  await s.close();
});

test('reading keys: Page Up and Down always, arrows, Home and End only with an empty box', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  // In content mode the screen hands the reading words to the host, which shows what it was asked.
  await page.evaluate(() => CO.mode('content', 'A page'));
  const cases = [
    ['PageUp', 'draft', 'page_up'], ['PageDown', 'draft', 'page_down'],
    ['ArrowUp', '', 'up'], ['ArrowDown', '', 'down'], ['Home', '', 'top'], ['End', '', 'bottom'],
    ['ArrowUp', 'draft', null], ['Home', 'draft', null],
  ];
  for (const [key, text, how] of cases) {
    await page.fill('#input', text);
    await s.forget();
    await page.keyboard.press(key);
    const scrolls = (await s.posted('scroll_open')).map((m) => m.how);
    assert.deepEqual(scrolls, how ? [how] : [], `${key} with "${text}"`);
  }
  // With words in the box the up arrow moves the caret instead.
  await page.fill('#input', 'one\ntwo');
  await page.keyboard.press('ArrowUp');
  assert.ok(await page.evaluate(() => document.getElementById('input').selectionStart <= 3));
  await s.close();
});

test('typing anywhere lands in the box; a paste and Backspace bring the focus too', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  // A button of the test's own, somewhere else on the page.
  const away = () => page.evaluate(() => {
    let other = document.getElementById('elsewhere');
    if (!other) document.body.append(other = Object.assign(document.createElement('button'), { id: 'elsewhere' }));
    other.focus();
  });
  await away();
  await page.keyboard.type('hi');
  assert.equal(await value(page), 'hi');
  for (const key of ['Control+v', 'Backspace']) {
    await away();
    await page.keyboard.press(key);
    assert.equal(await focused(page), 'input', key);
  }
  // A shortcut is not typing: the focus stays where it was.
  await away();
  await page.keyboard.press('Control+b');
  assert.equal(await focused(page), 'elsewhere');
  await s.close();
});

test('nothing reaches the box while a form or the lock is up', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  await page.evaluate(() => CO.accountForm({ id: 'k', title: 'Your key', fields: [{ name: 'key', label: 'Key' }] }));
  await page.keyboard.type('sk-123');
  assert.equal(await page.inputValue('#sheet-fields input'), 'sk-123');
  await page.evaluate(() => CO.accountForm(null));

  await page.evaluate(() => CO.lock({}));
  assert.equal(await focused(page), 'lock-pin');
  await page.evaluate(() => document.getElementById('reader-close').focus());
  await page.keyboard.type('4a2');
  assert.equal(await page.inputValue('#lock-pin'), '42', 'keys go to the PIN field, which keeps digits');
  assert.equal(await value(page), '');
  await page.evaluate(() => CO.lock(null));
  assert.equal(await focused(page), 'input');
  await s.close();
});

test('Escape closes the first that applies: form, held message, reader, Messages, "/" search, then the panels', async () => {
  const s = await openScreen(browser, { ...QUIET, device: PHONE });
  const { page } = s;
  await page.evaluate(() => CO.user('u1', 'hello'));
  await answer(page, 'a1', 'Hello there, how can I help?');
  const touch = await touchscreen(page);
  const hold = async () => {
    const [x, y] = await centre(page, '#log > .ai');
    await touch.start([x, y]);
    await page.waitForFunction(() => document.body.classList.contains('holding'));
    await touch.end();
  };
  // The reader, from a held answer's "Select text"; then the answer held again over it.
  await hold();
  await page.click('#hold-menu [data-do="select"]');
  await page.evaluate(() => document.body.classList.remove('reading'));
  await hold();
  await page.evaluate(() => document.body.classList.add('reading'));
  await page.fill('#input', '/notes');
  await page.evaluate(() => {
    CO.showMessages();
    CO.accountForm({ id: 'f1', title: 'Connect', fields: [{ name: 'who' }] });
  });
  assert.equal(await s.body('show-messages'), false, 'a sheet puts Messages back, so nothing covers it');
  await page.evaluate(() => document.body.classList.add('show-messages'));
  const steps = [
    ['sheet', () => s.posted('account_cancel').then((m) => assert.deepEqual(m, [{ type: 'account_cancel', form: 'f1' }]))],
    ['holding'], ['reading'], ['show-messages'],
    ['searching', async () => assert.equal(await value(page), '')],
  ];
  for (const [cls, check] of steps) {
    assert.equal(await s.body(cls), true, `${cls} before`);
    await page.keyboard.press('Escape');
    assert.equal(await s.body(cls), false, `${cls} closed by Escape`);
    for (const [later] of steps.slice(steps.findIndex(([c]) => c === cls) + 1)) {
      assert.equal(await s.body(later), true, `${later} still open after closing ${cls}`);
    }
    if (check) await check();
  }
  // The host heard each time the middle came to be covered (a held message, then it and a sheet) and uncovered.
  assert.deepEqual((await s.posted('covered')).map((m) => m.on), [true, false, true, false]);
  assert.equal(await s.body('full'), true);
  await page.keyboard.press('Escape');
  assert.equal(await s.body('full'), false, 'with nothing open, Escape brings the panels in');
  await page.keyboard.press('Escape');
  assert.equal(await s.body('full'), true);
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('the hint: the full one with room and panels, "Type anything" in a narrow box, the host\'s own for a while', async () => {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 } });
  const { page } = s;
  const hint = (want) => page.waitForFunction((w) => document.getElementById('input').placeholder === w, want)
    .then(() => true);
  await page.evaluate(() => CO.layout(20, 600));
  assert.ok(await hint('Type anything or “/” or press “Esc”'));
  await page.evaluate(() => CO.hint('Downloading the model: 40%'));
  assert.ok(await hint('Downloading the model: 40%'));
  await page.evaluate(() => CO.hint(''));
  await page.setViewportSize({ width: 300, height: 700 });
  assert.ok(await hint('Type anything'));
  await s.close();
});

test('typing delays are measured and reported together as "keys"', async () => {
  // On the page's clock, so the report cannot fall between two of the keys on a slow machine.
  const s = await openScreen(browser, { ...QUIET, clock: Date.UTC(2025, 5, 6, 12) });
  const { page } = s;
  await page.keyboard.type('abc');
  await page.clock.runFor(100);
  assert.deepEqual(await s.posted('keys'), []);
  await page.clock.runFor(3000);
  const [keys] = await s.posted('keys');
  assert.equal(keys.ms.length, 3);
  assert.ok(keys.ms.every((ms) => Number.isInteger(ms) && ms >= 0));
  await s.close();
});

test('the stop control shows while an answer comes; it and Control+. post "stop" with its answer, and nothing once it is done', async () => {
  const s = await openScreen(browser, QUIET);
  const { page } = s;
  const shown = () => page.evaluate(() => getComputedStyle(document.getElementById('stop')).display !== 'none');
  assert.equal(await shown(), false);
  await page.keyboard.press('Control+.');
  assert.deepEqual(await s.posted('stop'), []);

  await page.evaluate(() => { CO.aiStart('a1'); CO.ai('a1', 'Counting: one,'); });
  assert.equal(await shown(), true);
  assert.equal(await page.getAttribute('#stop', 'aria-label'), 'Stop the answer');
  await page.click('#stop');
  await page.keyboard.type('next');
  await page.keyboard.press('Control+.');
  assert.deepEqual(await s.posted('stop'), [{ type: 'stop', id: 'a1' }, { type: 'stop', id: 'a1' }], 'each names the answer');
  assert.equal(await value(page), 'next', 'the key types nothing in the box');

  await page.evaluate(() => CO.aiDone('a1'));
  assert.equal(await shown(), false);
  await page.keyboard.press('Control+.');
  assert.equal((await s.posted('stop')).length, 2);
  await s.close();
});

// A screen with the panels in, a message and its answer, an Actions entry and a Messages item.
async function screenWithEverything(opts = {}) {
  const s = await openScreen(browser, { ...QUIET, viewport: { width: 1440, height: 900 }, ...opts });
  const { page } = s;
  await page.evaluate(() => {
    CO.layout(20, 600);
    CO.user('u1', 'hello');
    CO.ai('a1', 'Hi there.');
    CO.aiDone('a1');
    const ts = Date.now() / 1000;
    // Asked for by a message from long ago, no longer on the page.
    CO.doneList([{ id: 'd1', ts: 1000, text: 'Opened a site', prompt_id: 'gone' }]);
    CO.messagesList([{ id: 'm1', source: 'email', who: 'Ann', text: 'Lunch?', ts }], []);
    CO.toggleFull(false);
  });
  return s;
}

// What has the focus, named: its id, the action it does, or the item it is (or whose pin it is); and whether
// it shows: its ring (the box shows its caret instead), and neither it nor what holds it hidden or transparent.
const focusNow = (page) => page.evaluate(() => {
  const el = document.activeElement;
  const item = el.closest('.item');
  const name = el.id || (el.dataset.act && 'act:' + el.dataset.act)
    || (item && (el === item ? 'item:' : 'pin:') + item.dataset.id) || el.tagName;
  const shows = el.id === 'input' || (getComputedStyle(el).outlineStyle === 'solid'
    && el.checkVisibility({ visibilityProperty: true, opacityProperty: true }));
  return { name, shows };
});

test('Tab goes round every control in order, each with its ring, Shift+Tab the other way; a site\'s × too', async () => {
  const ORDERS = [
    ['the conversation', () => {}, ['input', 'send', 'act:retry', 'act:edit', 'act:copy',
      'act:copy', 'act:speak', 'act:good', 'act:bad', 'act:retry',
      'toggle-left', 'add-account', 'item:m1', 'pin:m1', 'toggle-right', 'item:d1', 'pin:d1']],
    ['a site open', () => CO.mode('content', 'A site'), ['input', 'send',
      'toggle-left', 'add-account', 'item:m1', 'pin:m1', 'toggle-right', 'item:d1', 'pin:d1', 'frame-close']],
  ];
  for (const [state, set, order] of ORDERS) {
    const s = await screenWithEverything();
    const { page } = s;
    await page.evaluate(set);
    await page.focus('#input');
    const forth = [];
    for (let i = 0; i < order.length; i++) {
      forth.push(await focusNow(page));
      await page.keyboard.press('Tab');
    }
    assert.deepEqual(forth.map((f) => f.name), order, state);
    assert.deepEqual(forth.filter((f) => !f.shows), [], `${state}: every control shows, with its ring`);
    assert.equal((await focusNow(page)).name, 'input', `${state}: round from the last to the box`);
    const back = [];
    for (let i = 0; i < order.length; i++) {
      await page.keyboard.press('Shift+Tab');
      back.push((await focusNow(page)).name);
    }
    assert.deepEqual(back, [...order.slice(1).reverse(), 'input'], state);
    assert.deepEqual(s.errors, []);
    await s.close();
  }
});

test('what is open over the screen keeps the keys: Tab goes round it, and closing gives the focus back', async () => {
  // Each: how it opens, and how it is closed (none: the test closes it no other way).
  const LAYERS = [
    ['sheet', () => CO.accountForm({ id: 'f1', title: 'Connect', fields: [{ name: 'key', label: 'Key' }],
      choices: [{ label: 'Other', value: 'other' }] }), 'Escape'],
    ['lock', () => CO.lock({}), () => CO.lock(null)],
    ['reader', () => document.body.classList.add('reading'), null],
  ];
  for (const [layer, open, close] of LAYERS) {
    const s = await screenWithEverything();
    const { page } = s;
    await page.focus('.acts.theirs .act[data-act="copy"]');
    await page.evaluate(open);
    const outside = [];
    for (const key of [...Array(14).fill('Tab'), ...Array(14).fill('Shift+Tab')]) {
      await page.keyboard.press(key);
      const inside = await page.evaluate((id) => document.getElementById(id).contains(document.activeElement), layer);
      if (!inside) outside.push(`${key}: ${(await focusNow(page)).name}`);
    }
    assert.deepEqual(outside, [], layer);
    if (layer === 'sheet') {
      const round = [];
      await page.focus('#sheet-fields input');
      for (let i = 0; i < 5; i++) {
        round.push(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent || 'field'));
        await page.keyboard.press('Tab');
      }
      assert.deepEqual(round, ['field', 'Other', 'sheet-cancel', 'sheet-ok', 'field']);
    }
    if (!close) {
      await s.close();
      continue;
    }
    if (close === 'Escape') await page.keyboard.press('Escape');
    else await page.evaluate(close);
    assert.equal((await focusNow(page)).name, 'act:copy', `${layer}: the focus back where it was`);
    await page.keyboard.type('go');
    assert.equal(await value(page), 'go', `${layer}: keys typed afterwards reach the box`);
    await s.close();
  }
});

test('Enter and Space press the control that has the focus; every other key still types into the box', async () => {
  // Each: where the focus is put, the keys pressed there, and what that posts.
  const PRESSES = [
    ['.acts.theirs .act[data-act="copy"]', ['Enter'], { type: 'copy', text: 'Hi there.' }],
    ['.acts.theirs .act[data-act="good"]', [' '], { type: 'feedback', good: true, on: true }],
    ['#add-account', [' '], { type: 'add_account' }],
    ['#done-list .item', ['Enter'], { type: 'goto', id: 'gone' }],
    ['#messages-list .item', [' '], { type: 'open_message', id: 'm1' }],
    ['#messages-list .item', ['Tab', 'Enter'], { type: 'pin', list: 'messages', id: 'm1', on: true }],
  ];
  const s = await screenWithEverything();
  const { page } = s;
  for (const [selector, keys, post] of PRESSES) {
    await s.forget();
    await page.focus(selector);
    for (const key of keys) await page.keyboard.press(key);
    // Copy posts once the clipboard has answered.
    await page.waitForFunction((t) => window.posted.some((m) => m.type === t), post.type);
    const [got] = await s.posted(post.type);
    assert.ok(got && Object.entries(post).every(([k, v]) => got[k] === v), `${selector} ${keys}: ${JSON.stringify(got)}`);
    assert.equal(await value(page), '', `${selector} ${keys}: nothing typed`);
  }
  // The pinned item is drawn again at the top, its pin keeping the focus; a letter typed there goes to the box.
  assert.equal((await focusNow(page)).name, 'pin:m1');
  assert.equal(await page.evaluate(() => document.activeElement.closest('ol').id), 'messages-pinned');
  await page.keyboard.type('ok');
  assert.deepEqual([await value(page), (await focusNow(page)).name], ['ok', 'input']);
  await page.focus('#toggle-left');
  await page.keyboard.press('Enter');
  assert.deepEqual(await s.posted('panels'), [{ type: 'panels', left: false, right: true }]);
  assert.deepEqual(s.errors, []);
  await s.close();
});
