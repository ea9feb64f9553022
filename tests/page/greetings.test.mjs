// First words and greetings, on Playwright's fake clock in UTC.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openScreen } from './screen-page.mjs';

const browser = sharedBrowser();

const SUNDAY = (h, m = 0) => Date.UTC(2025, 5, 1, h, m);   // 2025-06-01 was a Sunday
const MONDAY = (h, m = 0) => Date.UTC(2025, 5, 2, h, m);
const WHOEVER = 'and greetings to you, whoever you are';

// Sets the clock, the name and the place, and returns CO.greetingsNow().
async function linesAt(page, time, { name = '', model = '', place = null } = {}) {
  await page.clock.setFixedTime(time);
  return page.evaluate(({ name, model, place }) => {
    CO.settings(name, model);
    CO.here(place);
    return CO.greetingsNow();
  }, { name, model, place });
}

test('lines by time follow the hour, the day, the name and whether Claude answers', async () => {
  const { page } = await openScreen(browser, { clock: SUNDAY(5) });
  const cases = [
    {
      at: SUNDAY(7), with: { name: 'Ada' },
      time: ['and good morning to you, Ada', 'and welcome, Ada', 'and hey there, Ada',
        'and welcome to the weekend, Ada', "and to you, Ada: what's on your mind?",
        'and to you, Ada: Sunday session?', 'and a happy Sunday to you, Ada'],
    },
    {
      at: MONDAY(7, 59), with: { model: 'claude-sonnet' },
      time: ['and good morning to you', 'and welcome', 'and hey there to you', 'and a happy Monday to you',
        'and to you: coffee and Claude time?', WHOEVER],
    },
    { at: MONDAY(18), with: {}, time: ['and good evening to you', 'and to you: how was your day?', WHOEVER] },
    {
      at: MONDAY(17), with: { name: 'Ada' },
      time: ["and look who's back: Ada!", 'and good evening to you, Ada', 'and to you, Ada: how was your day?'],
    },
    {
      at: MONDAY(5, 59), with: { name: 'Ada' },
      time: ["and to you, Ada: how's it going?", "and to you, Ada: what's on your mind tonight?",
        'and hello to you too, night owl'],
    },
  ];
  for (const c of cases) {
    const lines = await linesAt(page, c.at, c.with);
    assert.deepEqual(lines.time, c.time, new Date(c.at).toISOString());
    assert.deepEqual(lines.here, []);
  }
  await page.context().close();
});

test('lines by place follow the part of the day, the weather kind, the temperature and the light', async () => {
  const { page } = await openScreen(browser, { clock: SUNDAY(5) });
  const cases = [
    {
      at: MONDAY(23), place: { place: 'Oslo', code: 0, temp: 27, day: false },
      here: ['and hello, Oslo! Still up?', "and to you in Oslo: how's the night going?",
        'and hello, Oslo! Clear skies tonight', 'and hello, Oslo! A warm night'],
    },
    {
      at: MONDAY(6, 30), place: { place: 'Oslo', code: 1, day: false },
      here: ['and good morning to you in Oslo', "and hello, Oslo! How's your morning?"],
    },
    {
      at: MONDAY(14), place: { place: 'Rome', code: 3, temp: 32, day: true }, name: 'Ada',
      here: ['and good afternoon to you in Rome, Ada', "and hello, Rome! How's your day going, Ada?",
        "and hello, cloudy Rome! How's your afternoon, Ada?", 'and to you under grey skies in Rome, Ada',
        'and to you in the heat of Rome, Ada: stay cool', 'and hello, Rome! A hot one today, Ada'],
    },
    {
      at: MONDAY(8), place: { place: 'Bergen', code: 61, temp: 5 },
      here: ['and good morning to you in Bergen', "and hello, Bergen! How's your morning?",
        'and to you in rainy Bergen: stay dry', 'and hello, rainy Bergen! A cozy morning in?',
        'and to you in chilly Bergen: bundle up', 'and hello, Bergen! A chilly morning'],
    },
    {
      at: MONDAY(19), place: { place: 'Lima', code: 2, temp: 26, day: false },
      here: ['and good evening to you in Lima', 'and hello, Lima! How was your day?',
        "and hello, cloudy Lima! How's your evening?", 'and hello, Lima! A warm night'],
    },
    {
      at: MONDAY(19), place: { place: 'Lima', code: 99, temp: 25.9, day: false },
      here: ['and good evening to you in Lima', 'and hello, Lima! How was your day?',
        'and to you in stormy Lima: stay safe', 'and hello, Lima! Quite the storm out there'],
    },
    {
      at: MONDAY(12), place: { place: 'Turku', code: 73 }, name: 'Ada',
      here: ['and good afternoon to you in Turku, Ada', "and hello, Turku! How's your day going, Ada?",
        'and to you in snowy Turku, Ada: stay warm', 'and hello, snowy Turku! Snow day, Ada?'],
    },
    {
      at: MONDAY(9), place: { place: 'Turku', code: 48 },
      here: ['and good morning to you in Turku', "and hello, Turku! How's your morning?",
        'and hello, foggy Turku! Mind how you go'],
    },
    {
      at: MONDAY(9), place: { place: 'Turku', code: 46, temp: -3 },
      here: ['and good morning to you in Turku', "and hello, Turku! How's your morning?",
        'and to you in chilly Turku: bundle up', 'and hello, Turku! A chilly morning'],
    },
  ];
  for (const c of cases) {
    const lines = await linesAt(page, c.at, { place: c.place, name: c.name });
    assert.deepEqual(lines.here, c.here, JSON.stringify(c.place));
  }
  await page.context().close();
});

test('names and places are cleaned; values of the wrong type count as none', async () => {
  const { page } = await openScreen(browser, { clock: SUNDAY(5) });
  const names = [
    ['x'.repeat(10) + 'y'.repeat(30) + 'z'.repeat(10), 'x'.repeat(10) + 'y'.repeat(30)],
    ['  Zoë \t  O’Neil-Smith  ', 'Zoë O’Neil-Smith'],
    ['J. R. R. Tolkien 1892 <b>', 'J. R. R. Tolkien b'],
    ['Zoe\u0308 $pecial', 'Zoe\u0308 pecial'],
    ['42 !!', ''],
  ];
  for (const [given, kept] of names) {
    const { time } = await linesAt(page, MONDAY(14), { name: given });
    assert.equal(time[0], kept ? `and good afternoon to you, ${kept}` : 'and good afternoon to you', given);
  }

  const places = [
    [{ place: '  São Paulo (SP), Brasil 2 <script>', code: 0, day: true },
      ['São Paulo (SP), Brasil 2 script'], 4],
    [{ place: 'Rome', code: 0, temp: '40', day: true }, ['Rome'], 4],        // no hot lines
    [{ place: 'Rome', code: '0', temp: 40, day: true }, ['Rome'], 2],        // no weather at all
    [{ place: 'Rome', code: 0, day: 'false' }, ['Rome'], 4],                 // counts as light
    [{ place: 'a'.repeat(70) }, ['a'.repeat(60)], 2],
    [null, [], 0],
  ];
  for (const [place, shown, count] of places) {
    const { here } = await linesAt(page, MONDAY(14), { place });
    assert.equal(here.length, count, JSON.stringify(place));
    for (const name of shown) assert.ok(here.every((l) => l.includes(name)), here.join(' | '));
  }
  const notHot = (await linesAt(page, MONDAY(14), { place: { place: 'Rome', code: 0, temp: '40', day: true } })).here;
  assert.ok(notHot.every((l) => !l.includes('heat')) && notHot.some((l) => l.includes('sunny')));
  await page.context().close();
});

// The first words of the screen now, and what was stored as the last line shown.
const firstWords = (page) => page.evaluate(() => ({
  text: document.querySelector('#log > .ai.hello')?.textContent ?? null,
  lines: [...CO.greetingsNow().time, ...CO.greetingsNow().here],
  stored: localStorage.getItem('tolvane-greeting'),
  intro: document.body.classList.contains('intro'),
  thinking: document.querySelector('#log > .ai.thinking') !== null,
  rows: document.querySelectorAll('#log > .acts').length,
}));

test('the sequence: the logo alone, a moment of thinking, then hello, world and one greeting', async () => {
  const { page, errors } = await openScreen(browser, { clock: SUNDAY(7) });
  await page.clock.runFor(990);
  let now = await firstWords(page);
  assert.equal(now.intro, true);
  assert.equal(now.text, null);
  await page.clock.runFor(520);
  now = await firstWords(page);
  assert.equal(now.intro, false);
  assert.equal(now.thinking, true);
  assert.equal(now.text, '');
  await page.clock.runFor(5000);
  now = await firstWords(page);
  assert.equal(now.thinking, false);
  assert.ok(now.lines.includes(now.stored), now.stored);
  assert.equal(now.text, 'hello, world' + now.stored);
  assert.equal(await page.locator('#log > .ai.hello .md p br').count(), 1, 'one paragraph of two lines');
  assert.equal(now.rows, 0, 'the first words have no row');

  // Each new sequence avoids the line shown last.
  let last = now.stored;
  for (let i = 0; i < 6; i++) {
    await page.evaluate(() => CO.clear());
    await page.clock.runFor(6000);
    now = await firstWords(page);
    assert.notEqual(now.stored, last);
    assert.equal(now.text, 'hello, world' + now.stored);
    last = now.stored;
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('something said during the logo means no first words; clear restarts a sequence under way', async () => {
  const said = await openScreen(browser, { clock: SUNDAY(7), reducedMotion: true });
  await said.page.clock.runFor(300);
  await said.page.evaluate(() => CO.user('u1', 'quick question'));
  assert.equal((await firstWords(said.page)).intro, false);
  await said.page.clock.runFor(6000);
  assert.equal(await said.page.locator('#log > .ai.hello').count(), 0);
  await said.page.context().close();

  const { page } = await openScreen(browser, { clock: SUNDAY(7) });
  await page.clock.runFor(1500 + 600 + 30);
  const part = await firstWords(page);
  assert.ok(part.text.length > 0 && part.text !== 'hello, world' + part.stored, `partly: ${part.text}`);
  await page.evaluate(() => CO.clear());
  const restarted = await firstWords(page);
  assert.equal(restarted.text, null);
  assert.equal(restarted.intro, true);
  await page.clock.runFor(6000);
  const done = await firstWords(page);
  assert.equal(await page.locator('#log > .ai.hello').count(), 1);
  assert.equal(done.text, 'hello, world' + done.stored);
  await page.context().close();
});

test('the first words wait a little for the weather, and come without it when it never arrives', async () => {
  // Math.random fixed at 0.4: the place's lines are chosen whenever there are any, and of six
  // lines (two for the place, two for rain, two for the cold) the third, a rainy one.
  const waited = await openScreen(browser, { clock: MONDAY(8), random: 0.4 });
  await waited.page.evaluate(() => CO.here({ place: 'Bergen', pending: true }));
  await waited.page.clock.runFor(1500 + 600 + 800);
  assert.equal((await firstWords(waited.page)).text, '', 'still thinking while the weather is looked up');
  await waited.page.evaluate(() => CO.here({ place: 'Bergen', code: 61, temp: 2, day: true }));
  await waited.page.clock.runFor(5000);
  const rainy = await firstWords(waited.page);
  assert.ok(rainy.lines.includes(rainy.stored));
  assert.equal(rainy.stored, 'and to you in rainy Bergen: stay dry');
  await waited.page.context().close();

  const never = await openScreen(browser, { clock: MONDAY(8), random: 0.4 });
  await never.page.evaluate(() => CO.here({ place: 'Bergen', pending: true }));
  await never.page.clock.runFor(1500 + 600 + 1500 + 2500);
  const plain = await firstWords(never.page);
  assert.equal(plain.text, 'hello, world' + plain.stored);
  assert.match(plain.stored, /Bergen/);
  await never.page.context().close();
});

test('storage that throws is ignored', async () => {
  const host = `
    Storage.prototype.getItem = () => { throw new Error('denied'); };
    Storage.prototype.setItem = () => { throw new Error('denied'); };`;
  const { page, errors } = await openScreen(browser, { clock: SUNDAY(7), host });
  await page.clock.runFor(6000);
  const text = await page.evaluate(() => document.querySelector('#log > .ai.hello').textContent);
  assert.match(text, /^hello, worldand /);
  assert.deepEqual(errors, []);
  await page.context().close();
});
