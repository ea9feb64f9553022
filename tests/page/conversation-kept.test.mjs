// The conversation kept in a browser tab (IndexedDB): it survives a reload, earlier days come back by an Action
// or by reading back, "/find" finds what was said last week, a day is saved as Markdown, forgetting is for good,
// a full store drops its oldest, and a damaged database is set aside with one notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { sharedBrowser, open } from './host-fixture.mjs';

const browser = sharedBrowser();

const DAY = 86400;

// Every kept record, straight from the database the page uses.
const keptRecords = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const name = localStorage.getItem('tolvane-conversation-db') || 'tolvane-conversation';
  const request = indexedDB.open(name);
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains('messages')) return resolve([]);
    const all = db.transaction('messages').objectStore('messages').index('ts').getAll();
    all.onsuccess = () => { db.close(); resolve(all.result); };
    all.onerror = () => reject(all.error);
  };
  request.onerror = () => reject(request.error);
}));

// Records written straight into the page's database, as an earlier visit would have left them.
const seed = (page, records) => page.evaluate((rs) => new Promise((resolve, reject) => {
  const request = indexedDB.open('tolvane-conversation');
  request.onsuccess = () => {
    const tx = request.result.transaction('messages', 'readwrite');
    for (const r of rs) tx.objectStore('messages').put({ cut: false, extra: {}, ...r, folded: r.text.toLowerCase() });
    tx.oncomplete = () => { request.result.close(); resolve(); };
    tx.onerror = () => reject(tx.error);
  };
  request.onerror = () => reject(request.error);
}), records);

// The log's day headers, each with the id of the message after it.
const dayHeaders = (s) => s.page.$$eval('#log > .day', (days) => days.map((d) => [d.textContent,
  d.nextElementSibling && d.nextElementSibling.dataset.id]));

// Reloads the page and waits for the host to be ready again; the recorded calls start afresh.
async function reload(s) {
  await s.page.reload();
  await s.waitFor('doneList');
}

// Waits until what is kept passes `test`, looking again every 50 ms, and gives the records.
async function untilKept(s, test, what) {
  for (let tries = 0; tries < 1800; tries++) {
    const records = await keptRecords(s.page);
    if (test(records)) return records;
    await s.page.waitForTimeout(50);
  }
  return assert.fail('never kept: ' + what);
}

test('a conversation survives a reload, and an answer cut off by the page going says so', async () => {
  const s = await open(browser);
  await s.post({ type: 'send', text: 'Remember the word pelican' });
  const said = await s.answer('a1');
  await untilKept(s, (rs) => rs.some((r) => r.role === 'assistant' && !r.cut && r.text === said), 'the answer kept');
  // An answer left streaming: kept with its words so far, marked cut off.
  await seed(s.page, [{ id: 'k-cut', role: 'assistant', ts: Date.now() / 1000, text: 'Half an ans', cut: true }]);
  await reload(s);
  await s.waitFor('history');
  const [items] = (await s.calls('history'))[0].args;
  assert.deepEqual(items.map((i) => i.role), ['user', 'assistant', 'assistant']);
  assert.equal(items[0].text, 'Remember the word pelican');
  assert.equal(items[1].text, said);
  assert.equal(items[2].text, 'Half an ans\n\n*Cut off: Tolvane closed before this answer was finished.*');
  assert.equal(await s.page.locator('#log > .you').first().textContent(), 'Remember the word pelican');
  // The key is not among what is kept.
  assert.ok((await keptRecords(s.page)).every((r) => !JSON.stringify(r).includes('sk-ant')));
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('earlier days come back by an Action and by reading back; "/find" finds last week; a day saves as Markdown', async () => {
  const s = await open(browser);
  const now = Date.now() / 1000;
  await seed(s.page, [
    { id: 'u-week', role: 'user', ts: now - 7 * DAY, text: 'Play the calm piano from the film' },
    { id: 'k-week', role: 'assistant', ts: now - 7 * DAY + 5, text: 'Playing **calm piano**.' },
    { id: 'u-yday', role: 'user', ts: now - DAY, text: 'What about tomorrow?' },
    { id: 'u-now', role: 'user', ts: now - 60, text: 'Good morning' },
  ]);
  await reload(s);
  await s.waitFor('history');
  assert.deepEqual((await s.calls('history'))[0].args[0].map((i) => i.id), ['u-now']);

  assert.deepEqual(await dayHeaders(s), []);  // today's alone

  // Reading back past the oldest shown: the day before it.
  await s.post({ type: 'goto', id: null, ts: null, before: now - 60 });
  await s.waitFor('earlier');
  assert.deepEqual((await s.calls('earlier'))[0].args[0].map((i) => i.id), ['u-yday']);

  // An Action of last week's: that day, up to what the page shows.
  await s.post({ type: 'goto', id: 'u-week', ts: now - 7 * DAY, before: now - DAY });
  await s.waitFor('earlier', 2);
  assert.deepEqual((await s.calls('earlier'))[1].args.slice(0, 2)[0].map((i) => i.id), ['u-week', 'k-week']);
  await s.page.waitForSelector('#log > .you.found[data-id="u-week"]');
  // Each day's header once, before its first message.
  const week = await s.page.evaluate((t) => new Date(t * 1000).toLocaleDateString(undefined,
    { weekday: 'short', day: 'numeric', month: 'short' }), now - 7 * DAY);
  assert.deepEqual(await dayHeaders(s), [[week, 'u-week'], ['Yesterday', 'u-yday'], ['Today', 'u-now']]);

  // "/find": newest first, with a snippet and where it was said.
  await s.post({ type: 'search', q: 'find CALM piano', n: 7 });
  await s.page.waitForFunction(() => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === 7));
  const [, , rows, note] = (await s.calls('searchResults')).find((c) => c.args[0] === 7).args;
  assert.deepEqual(rows.map((r) => [r.name, r.where.split(',')[0]]),
    [['Playing **calm piano**.', 'The answer'], ['Play the calm piano from the film', 'You said']]);
  assert.equal(note, '');
  await s.post({ type: 'search', q: 'find zebra', n: 8 });
  await s.page.waitForFunction(() => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === 8));
  assert.equal((await s.calls('searchResults')).find((c) => c.args[0] === 8).args[3], 'Nothing kept matches “zebra”.');

  // Saving this conversation: today's, as Markdown, downloaded.
  const [download] = await Promise.all([s.page.waitForEvent('download'), s.post({ type: 'command', id: 'kept-save' })]);
  const text = readFileSync(await download.path(), 'utf8');
  assert.match(download.suggestedFilename(), /^Tolvane conversation \d{4}-\d\d-\d\d\.md$/);
  assert.match(text, /^# Conversation with Tolvane\n\n## \w+day,? \d+ \w+ \d{4}\n\n\*\*You\*\*, \d{1,2}:\d\d:\n\n> Good morning\n$/);
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('forgetting asks once and is for good; keeping nothing keeps nothing', async () => {
  const s = await open(browser);
  await s.post({ type: 'send', text: 'Something private' });
  await s.answer('a1');
  await untilKept(s, (rs) => rs.some((r) => r.role === 'assistant' && !r.cut), 'the answer kept');
  await s.post({ type: 'command', id: 'kept-forget-all' });
  await s.waitFor('accountForm');
  assert.equal((await s.calls('accountForm'))[0].args[0].title, 'Forget everything?');
  assert.equal((await keptRecords(s.page)).length, 2);  // nothing goes before the answer
  await s.post({ type: 'account', form: 'kept-forget-all', values: {} });
  await s.waitFor('clear');
  assert.deepEqual(await keptRecords(s.page), []);
  await reload(s);
  await s.post({ type: 'search', q: 'find private', n: 1 });
  await s.waitFor('searchResults');
  assert.deepEqual((await s.calls('history')), []);
  assert.equal((await s.calls('searchResults'))[0].args[3], 'Nothing kept matches “private”.');

  await s.post({ type: 'command', id: 'kept-off' });
  await s.waitFor('accountForm');
  await s.post({ type: 'account', form: 'kept-off', values: {} });
  await s.waitFor('accountForm', 2);
  await s.post({ type: 'send', text: 'Not to be kept' });
  await s.answer('a1');
  await reload(s);
  assert.deepEqual(await keptRecords(s.page), []);
  await s.close();
});

test('after forgetting today, the day before comes back under its date, and what is said next under "Today"', async () => {
  const s = await open(browser);
  const now = Date.now() / 1000;
  await seed(s.page, [
    { id: 'u-yday', role: 'user', ts: now - DAY, text: 'What about tomorrow?' },
    { id: 'k-yday', role: 'assistant', ts: now - DAY + 5, text: 'Tomorrow is clear.' },
    { id: 'u-now', role: 'user', ts: now - 60, text: 'Good morning' },
  ]);
  await reload(s);
  await s.waitFor('history');
  await s.post({ type: 'command', id: 'kept-forget' });
  await s.waitFor('accountForm');
  await s.post({ type: 'account', form: 'kept-forget', values: {} });
  await s.waitFor('clear');
  await untilKept(s, (rs) => rs.length === 2, 'today forgotten');
  await reload(s);
  await s.waitFor('history');
  assert.deepEqual(await dayHeaders(s), [['Yesterday', 'u-yday']]);
  await s.post({ type: 'send', text: 'And today?' });
  await s.answer('a1');
  const you = await s.page.$$eval('#log > .you', (yours) => yours.at(-1).dataset.id);
  assert.deepEqual(await dayHeaders(s), [['Yesterday', 'u-yday'], ['Today', you]]);
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('a store full to its bound drops the oldest, and saving all of it saves every message', async () => {
  const s = await open(browser);
  const start = Date.now() / 1000 - 60 * DAY;
  await seed(s.page, Array.from({ length: 20000 }, (_, i) =>
    ({ id: 'm' + i, role: i % 2 ? 'assistant' : 'user', ts: start + i * 60, text: 'message ' + i })));
  await reload(s);
  await s.waitFor('history');
  await s.post({ type: 'send', text: 'One more' });
  // How many are kept and the oldest of them, without reading them all.
  const bound = () => s.page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open('tolvane-conversation');
    request.onsuccess = () => {
      const store = request.result.transaction('messages').objectStore('messages');
      const count = store.count();
      const first = store.index('ts').openCursor();
      first.onsuccess = () => { resolve({ count: count.result, first: first.result && first.result.value.id }); request.result.close(); };
    };
  }));
  let kept;
  for (let tries = 0; tries < 1800 && !(kept && kept.first === 'm1'); tries++) {
    kept = await bound();
    if (kept.first !== 'm1') await s.page.waitForTimeout(50);
  }
  assert.deepEqual(kept, { count: 20000, first: 'm1' });
  // Saved, all of it comes, a page at a time.
  const [download] = await Promise.all([s.page.waitForEvent('download'), s.post({ type: 'command', id: 'kept-save-all' })]);
  const said = readFileSync(await download.path(), 'utf8').split('\n').filter((l) => l.startsWith('> ')).map((l) => l.slice(2));
  assert.equal(said.length, 20000);
  assert.deepEqual([said[0], said.at(-2), said.at(-1)], ['message 1', 'message 19999', 'One more']);
  await s.close();
});

test('a database that cannot be opened is set aside, said once, and a new one keeps the conversation', async () => {
  // A newer layout than this page knows, made before the page asks for it: it cannot be opened as it is.
  const newer = () => { indexedDB.open('tolvane-conversation', 9).onsuccess = (e) => e.target.result.close(); };
  const s = await open(browser, { init: [newer] });
  await s.waitFor('notice');
  const notices = (await s.calls('notice')).map((c) => c.args);
  assert.equal(notices.length, 1);
  assert.match(notices[0][0], /^Tolvane couldn't read the conversations it kept in this browser \(.+\), so it set them aside/);
  assert.equal(notices[0][1], 'warn');
  await s.post({ type: 'send', text: 'Still kept' });
  await untilKept(s, (rs) => rs.some((r) => r.text === 'Still kept'), 'kept in the new database');
  const names = await s.page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name).sort());
  assert.equal(names.length, 2);
  assert.equal(names[0], 'tolvane-conversation');  // the old one is still there
  await reload(s);
  assert.deepEqual(await s.calls('notice'), []);  // said once
  await s.close();
});

// Feedback as the screen sends it for the answer it marks, handled once a search sent after it is answered.
let searches = 100;
async function mark(s, text) {
  await s.post({ type: 'feedback', id: 'a1', good: false, on: true, text: text, prompt: 'Asked' });
  const n = ++searches;
  await s.post({ type: 'search', q: 'zz', n: n });
  await s.page.waitForFunction((k) => window.__co.some((c) => c.name === 'searchResults' && c.args[0] === k), n);
}

const FORGET_ALL = ['Every conversation kept on this computer goes for good, with its Actions and the answers you ' +
  'marked good or bad.', 'Your lists, your name and place, your connections and your settings stay.'];

test('forgetting everything takes the feedback and a set-aside database; keeping nothing keeps no feedback', async () => {
  // A database the page must set aside, made once in the tab, before the page's first load.
  const newer = () => {
    try {
      if (sessionStorage.getItem('__newer')) return;
      sessionStorage.setItem('__newer', '1');
      indexedDB.open('tolvane-conversation', 9).onsuccess = (e) => e.target.result.close();
    } catch (e) { /* a frame without storage */ }
  };
  const s = await open(browser, { init: [newer], storage: { 'tolvane-demo-lists': { Packing: ['socks'] } } });
  await s.waitFor('notice');
  await mark(s, 'my bank PIN is 4417');
  assert.equal((await s.kept('tolvane-demo-feedback'))[0].answer, 'my bank PIN is 4417');
  await s.post({ type: 'command', id: 'kept-forget-all' });
  await s.waitFor('accountForm');
  assert.deepEqual((await s.calls('accountForm'))[0].args[0].text, FORGET_ALL);
  await s.post({ type: 'account', form: 'kept-forget-all', values: {} });
  await s.waitFor('clear');
  assert.equal(await s.kept('tolvane-demo-feedback'), null);
  const names = await s.page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name));
  assert.deepEqual(names, [await s.page.evaluate(() => localStorage.getItem('tolvane-conversation-db'))]);
  assert.deepEqual(await s.kept('tolvane-demo-lists'), { Packing: ['socks'] });  // the user's own, as said

  await s.post({ type: 'command', id: 'kept-off' });
  await s.waitFor('accountForm', 2);
  await s.post({ type: 'account', form: 'kept-off', values: {} });
  await s.waitFor('clear', 2);
  await mark(s, 'Not to be kept');
  await reload(s);
  await mark(s, 'Nor after a reload');
  await s.post({ type: 'send', text: 'hello' });
  await s.answer('a1');
  assert.equal(await s.kept('tolvane-demo-feedback'), null);
  assert.deepEqual(s.errors, []);
  await s.close();
});

test('in the app, forgetting everything takes the Actions, their pins and the files set aside', async () => {
  const done = [{ id: 'dk1', ts: 1, text: 'Set your name to Zanzibar', prompt_id: '', prompt_ts: 1 }];
  const s = await open(browser, { setting: 'app', storage: { 'tolvane-app-done': done,
    'tolvane-demo-pins': { done: { dk1: 5 }, messages: { m1: 6 } }, 'tolvane-demo-feedback': [{ answer: 'x' }] } });
  await s.post({ type: 'command', id: 'kept-forget-all' });
  await s.waitFor('accountForm');
  await s.post({ type: 'account', form: 'kept-forget-all', values: {} });
  await s.waitFor('clear');
  assert.deepEqual((await s.shell('history_forget')).map((c) => c.args), [{ from: 0, to: 1e12, aside: true }]);
  assert.equal(await s.kept('tolvane-app-done'), null);
  assert.equal(await s.kept('tolvane-demo-feedback'), null);
  assert.deepEqual(await s.kept('tolvane-demo-pins'), { messages: { m1: 6 } });
  assert.deepEqual((await s.calls('doneList')).at(-1).args, [[]]);

  // Kept nothing, as the store said at start: no Action is recorded.
  const off = await open(browser, { setting: 'app', shell: { history_open: { keep: false, notice: null, kept: 0 } } });
  await off.post({ type: 'send', text: 'call me Zanzibar' });
  await off.answer('a1');
  await mark(off, 'Not to be kept');
  assert.equal(await off.kept('tolvane-app-done'), null);
  assert.equal(await off.kept('tolvane-demo-feedback'), null);
  assert.deepEqual(s.errors.concat(off.errors), []);
  await off.close();
  await s.close();
});
