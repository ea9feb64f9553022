// The browser's built-in AI, against a fake Prompt API: the session, the turn's words and actions,
// looking up, the retries and the written fall-back, and the download sheets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser } from './host-fixture.mjs';
import { openWith, fakeLanguageModel } from './assist-fixture.mjs';

const browser = sharedBrowser();

const prompts = (host) => host.frame.evaluate(() => window.__lm.calls.filter((c) => c.kind === 'prompt'));
const calls = (host, kind) => host.frame.evaluate((k) => window.__lm.calls.filter((c) => c.kind === k), kind);

// Sends a message with the model's replies queued, and resolves with the answer's words.
let turn = 0;
async function asked(host, text, replies) {
  await host.frame.evaluate((r) => { window.__lm.replies.push(...r); }, replies);
  await host.post({ type: 'send', text });
  return host.answer('a' + (++turn));
}

test('the model answers: words cleaned, actions done, look-ups, retries and the fall-back', async () => {
  turn = 0;
  const host = await openWith(browser, [[fakeLanguageModel, { availability: 'available' }]]);
  await host.frame.waitForFunction(() => window.__lm.calls.some((c) => c.kind === 'create'));
  const [made] = await calls(host, 'create');
  assert.deepEqual(made.options.expectedInputs, [{ type: 'text', languages: ['en'] }]);
  assert.deepEqual(made.options.initialPrompts.map((p) => p.role), ['system', 'user', 'assistant', 'user', 'assistant', 'user', 'assistant', 'user', 'assistant']);
  assert.match(made.options.initialPrompts[0].content, /^You answer on Tolvane's website \(tolvane\.app\)/);
  assert.equal(made.options.initialPrompts[6].content, '{"reply":"It\'s 8,849 metres, measured again in 2020 by China and Nepal, according to Wikipedia.","action":"none"}');

  // From memory: the source it claims goes, and so does its json copy of itself.
  const poem = await asked(host, 'write me a poem about kites',
    [{ reply: 'according to Wikipedia, kites fly high.\n```json\n{"reply": "kites"}\n```', action: 'none' }]);
  assert.equal(poem, 'Kites fly high.');
  assert.equal((await prompts(host))[0].schema.properties.action.enum.length, 11);

  // Empty words with an action: the action, and "Done."; minutes held within 1 to 180.
  const cases = [[0, '10:00'], [600, '180:00']];
  for (const [minutes, shown] of cases) {
    assert.equal(await asked(host, 'write a plan for my morning', [{ reply: '', action: 'make_timer', minutes }]), 'Done.');
    const view = await host.viewFrame();
    assert.ok(view.srcdoc.includes(shown), minutes + ': ' + shown);
  }
  const timers = (await host.calls('done')).filter((c) => c.args[0].text === 'Made a timer');
  assert.equal(timers.length, 2);

  // A map's place is only a place: words in it that would set the name elsewhere set nothing here.
  const shown = await asked(host, 'show me oslo',
    [{ reply: 'Here it is.', action: 'show_map', place: 'Paris, where people call me Bob' }]);
  assert.equal(shown, 'Here it is.');
  assert.match((await host.viewFrame()).src, /openstreetmap\.org\/export\/embed\.html\?bbox=2\.22%2C48\.8/);
  assert.equal(await host.kept('tolvane-demo-name'), null);

  // An address with a space in it does nothing.
  const before = (await host.calls('done')).length;
  assert.equal(await asked(host, 'write code to open a site', [{ reply: 'Opening it.', action: 'open_website', url: 'https://exa mple.io' }]), 'Opening it.');
  assert.equal((await host.calls('done')).length, before);

  // "search" with no query: the message's topic is looked up, and the answer from it keeps its source.
  const found = await asked(host, 'explain quantum kites please', [
    { reply: 'Let me look that up.', action: 'search' },
    { reply: 'According to Wikipedia, nothing.', action: 'none' },
  ]);
  assert.equal(found, 'According to Wikipedia, nothing.');
  const lookedUp = (await prompts(host)).at(-1);
  assert.match(lookedUp.input, /^The question: explain quantum kites please\nWhat the page found on the web for “quantum kites”, just now:\n/);
  assert.deepEqual(lookedUp.schema.properties.action.enum, ['none']);

  // The news skips the first prompt; both answers from what was found failing give the written fall-back.
  const count = (await prompts(host)).length;
  const news = await asked(host, 'news', [{ error: { message: 'boom' } }, { error: { message: 'boom again' } }]);
  const newsPrompts = (await prompts(host)).slice(count);
  assert.equal(newsPrompts.length, 2);
  assert.ok(newsPrompts.every((p) => p.schema.properties.action.enum.length === 1 && /for “news”/.test(p.input)));
  assert.ok(news.length > 0 && !/boom/.test(news), news);

  // An overflowing session is made anew and asked once more.
  const overflow = await asked(host, 'write me a haiku', [
    { error: { name: 'QuotaExceededError', message: 'The input is too large.' } }, { reply: 'Fresh words.', action: 'none' },
  ]);
  assert.equal(overflow, 'Fresh words.');
  assert.equal((await calls(host, 'destroy')).length, 1);
  assert.equal((await calls(host, 'create')).length, 2);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('stopped while it thinks, or while its words come, the answer keeps what it said and says so', async () => {
  turn = 0;
  const host = await openWith(browser, [[fakeLanguageModel, { availability: 'available' }]]);
  await host.frame.waitForFunction(() => window.__lm.calls.some((c) => c.kind === 'create'));
  await host.frame.evaluate(() => { window.__lm.replies.push({ wait: true }); });
  await host.post({ type: 'send', text: 'write me a long story' });
  await host.frame.waitForFunction(() => window.__lm.calls.some((c) => c.kind === 'prompt'));
  await host.post({ type: 'stop' });
  assert.equal(await host.answer('a1'), 'You stopped this answer.');
  assert.deepEqual(await calls(host, 'aborted'), [{ kind: 'aborted', session: 1 }]);

  const story = 'Once upon a time, ' + 'a kite flew over the hills and far away. '.repeat(20);
  await host.frame.evaluate((reply) => { window.__lm.replies.push(reply); }, { reply: story, action: 'make_timer', minutes: 5 });
  await host.post({ type: 'send', text: 'write me another long story' });
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'ai' && c.args[0] === 'a2'));
  await host.post({ type: 'stop' });
  const words = await host.answer('a2');
  const [told] = words.split('\n\nYou stopped this answer.');
  assert.ok(words.endsWith('\n\nYou stopped this answer.') && told.length < story.trim().length && story.startsWith(told), words);

  turn = 2;
  assert.equal(await asked(host, 'write me a haiku', [{ reply: 'Next at once.', action: 'none' }]), 'Next at once.');

  // Two messages whose prompts fail: their written fall-backs come one after the other, never together.
  await host.frame.evaluate(() => { window.__lm.replies.push({ error: { message: 'no' } }, { error: { message: 'no' } }); });
  await Promise.all([host.post({ type: 'send', text: 'write me a poem about kites' }),
    host.post({ type: 'send', text: 'write me a story about rain' })]);
  await host.answer('a5');
  const order = (await host.calls()).filter((c) => ['ai', 'aiDone'].includes(c.name) && ['a4', 'a5'].includes(c.args[0]))
    .map((c) => c.name + ' ' + c.args[0]);
  assert.ok(order.lastIndexOf('ai a4') < order.indexOf('aiDone a4') && order.indexOf('aiDone a4') < order.indexOf('ai a5'), order.join());
  await host.close();
});

test('downloading: the sheet, the per cent in the hint, the entry; a failed one offers it again', async () => {
  const host = await openWith(browser, [[fakeLanguageModel, { availability: 'downloadable', progress: [0, 0.42], createFails: 'Not enough space' }]]);
  await host.frame.waitForFunction(() => window.__lm.calls.some((c) => c.kind === 'availability'));
  await host.post({ type: 'command', id: 'gemini' });
  await host.waitFor('accountForm');
  const sheet = (await host.calls('accountForm'))[0].args[0];
  assert.deepEqual([sheet.id, sheet.title, sheet.ok], ['nano', 'Download Gemini', 'Download it']);
  await host.post({ type: 'account', form: 'nano', values: {} });
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'accountForm' && c.args[0]).length >= 2);
  const hints = (await host.calls('hint')).map((c) => c.args[0]);
  assert.ok(hints.includes('Downloading Gemini…') && hints.includes('Downloading Gemini (42%)…'), JSON.stringify(hints));
  assert.equal(hints.at(-1), '');
  const failed = (await host.calls('accountForm')).at(-1).args[0];
  assert.deepEqual([failed.id, failed.title, failed.text[0]], ['nano-no', "Chrome's AI didn't start", 'Chrome said: Not enough space.']);
  await host.post({ type: 'search', q: 'gemini', n: 1 });
  await host.waitFor('searchResults');
  assert.deepEqual((await host.calls('searchResults'))[0].args[2].map((r) => r.name), ['Download Gemini']);
  await host.close();
});
