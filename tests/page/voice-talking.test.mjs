// Talking and reading aloud, against fakes of speech recognition and synthesis, the microphone and the
// wake lock: both listening modes, Safari's doubled texts, errors, hiding the page, pieces, Read aloud.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser } from './host-fixture.mjs';
import { openWith, fakeGpu, fakeSpeech } from './assist-fixture.mjs';

const browser = sharedBrowser();

const SAFARI_MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';

function talking(opts = {}, setting = {}) {
  return openWith(browser, [[fakeGpu, { adapter: false }], [fakeSpeech, opts]], { timers: true, ...setting });
}
// Moves the page's clock on: every timer due meanwhile runs, however fast the machine is.
const pass = (host, ms) => host.page.clock.runFor(ms);
// Stops the page's time a little ahead (it flows meanwhile, however slowly), so only `pass` moves it.
const freeze = async (host) => host.page.clock.pauseAt(await host.frame.evaluate(() => Date.now()) + 5000);

const ears = (host, fn, arg) => host.frame.evaluate(fn, arg);
const recs = (host) => ears(host, () => window.__ears.recs.length);
const waitRecs = (host, n) => host.frame.waitForFunction((k) => window.__ears.recs.length >= k && window.__ears.recs[k - 1].started, n);
const last = (host, fn, arg) => host.frame.evaluate(([f, a]) => new Function('rec', 'arg', 'return (' + f + ')(rec, arg)')(window.__ears.recs.at(-1), a), [fn.toString(), arg]);
const users = async (host) => (await host.calls('user')).map((c) => c.args[1]);
const actions = async (host) => (await host.calls('done')).map((c) => c.args[0].text);

// Starts talking through the sheet, as the user does.
async function start(host) {
  await host.post({ type: 'command', id: 'airpods' });
  await host.post({ type: 'account', form: 'talk', values: {} });
  await waitRecs(host, 1);
}

test('continuously: partial words show, final ones are sent, the answer is read, listening resumes', async () => {
  const host = await talking({ label: 'AirPods Pro of Robin' });
  await start(host);
  const sheets = (await host.calls('accountForm')).map((c) => c.args[0] && c.args[0].id);
  assert.deepEqual(sheets, ['talk', null]);
  // A browser is talked to through AirPods the user pairs (the app speaks of its microphone instead).
  const sheet = (await host.calls('accountForm'))[0].args[0];
  assert.deepEqual([sheet.title, sheet.text[0]], ['Talk through your AirPods',
    'Pair your AirPods with this phone or computer first, in its Bluetooth settings: a website can\'t pair them.']);
  const state = await ears(host, () => ({ mic: window.__ears.mic, stopped: window.__ears.track.stopped, first: window.__ears.spoken[0],
    locks: window.__ears.locks.length, continuous: window.__ears.recs[0].continuous, interim: window.__ears.recs[0].interimResults }));
  assert.deepEqual(state, { mic: [{ audio: true }], stopped: true, first: { text: ' ', volume: 0, lang: '' }, locks: 1, continuous: true, interim: true });
  assert.deepEqual(await actions(host), ['Connected your AirPods']);
  assert.equal((await host.calls('hint')).at(-1).args[0], 'AirPods on: talk, or type');
  const listed = (await host.post({ type: 'search', q: 'air', n: 1 }), await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'searchResults')),
  (await host.calls('searchResults'))[0].args[2][0]);
  assert.deepEqual([listed.name, listed.where], ['Stop talking', 'Your AirPods are on']);

  await last(host, (rec) => rec.result([['what is', false]]));
  await last(host, (rec) => rec.result([['what is', true], [' the meaning of kites', false]], 1));
  assert.deepEqual(await users(host), []);                               // nothing final after the index yet
  await last(host, (rec) => rec.result([['what is', true], ['the meaning of kites', true]], 1));
  await host.waitFor('user');
  assert.deepEqual(await users(host), ['the meaning of kites']);
  const partials = (await host.calls('partial')).map((c) => c.args[0]);
  assert.deepEqual(partials.slice(0, 3), ['what is', 'the meaning of kites', '']);

  // The answer is read in pieces, without listening meanwhile (the recogniser is stopped, so what it was
  // hearing is finished, not thrown away); its end starts listening again.
  await host.frame.waitForFunction(() => window.__ears.spoken.length > 1);
  assert.deepEqual(await last(host, (rec) => [rec.stopped, rec.aborted]), [true, false]);
  const spoken = await ears(host, () => window.__ears.spoken.slice(1).map((s) => s.text));
  assert.match(spoken[0], /^Wikipedia has nothing on “kites”/);
  assert.ok(spoken.every((p) => p.length <= 221 && !/[*_`#]/.test(p)), JSON.stringify(spoken));
  await ears(host, () => window.__ears.synth.endAll());
  await waitRecs(host, 2);

  // An address said alone opens its site as a typed one would.
  await last(host, (rec) => rec.result([['example.io', true]]));
  await host.frame.waitForFunction(() => window.__co.some((c) => c.name === 'done' && /example\.io/.test(c.args[0].text)));
  assert.deepEqual((await users(host)).at(-1), 'example.io');

  // Stopping: the recogniser, the speech and the wake lock all let go.
  await host.post({ type: 'command', id: 'airpods' });
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'hint').at(-1).args[0] === '');
  const after = await ears(host, () => ({ aborted: window.__ears.recs.at(-1).aborted, released: window.__ears.locks.every((l) => l.released), cancels: window.__ears.cancels }));
  assert.deepEqual(after, { aborted: true, released: true, cancels: after.cancels });
  assert.ok(after.cancels >= 1);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('one at a time (Safari): a doubled text comes through once, after the quiet; "bye bye" stays; hiding stops listening', async () => {
  const host = await talking({ label: 'Built-in Microphone' }, { userAgent: SAFARI_MAC });
  await start(host);
  assert.equal(await last(host, (rec) => rec.continuous), false);
  assert.deepEqual(await actions(host), ['Started listening (Built-in Microphone)']);

  await freeze(host);
  await last(host, (rec) => rec.result([['abcdef  ABCDEF', false]]));        // 13 characters once spaces are one
  await pass(host, 1300);
  assert.deepEqual(await users(host), []);
  await pass(host, 100);
  await host.waitFor('user');                                                // taken as said once quiet
  await host.page.clock.resume();
  assert.deepEqual(await users(host), ['abcdef']);
  assert.equal(await last(host, (rec) => rec.stopped), true);
  await last(host, (rec) => rec.result([['abcdef abcdef and more', true]])); // after sending, this one is not heard
  await host.frame.waitForFunction(() => window.__ears.spoken.length > 1);
  await ears(host, () => window.__ears.synth.endAll());
  await waitRecs(host, 2);
  await last(host, (rec) => rec.result([['bye bye', true]]));                // final: taken at once
  await host.waitFor('user', 2);
  assert.deepEqual(await users(host), ['abcdef', 'bye bye']);
  await host.frame.waitForFunction(() => window.__ears.spoken.length > 2 && window.__ears.synth.queue.length);
  await ears(host, () => window.__ears.synth.endAll());
  await waitRecs(host, 3);

  // Hidden: the recogniser goes and no other starts; shown: the wake lock and listening come back.
  const locks = await ears(host, () => window.__ears.locks.length);
  await ears(host, () => window.__hide(true));
  await pass(host, 2000);
  assert.deepEqual([await recs(host), await last(host, (rec) => rec.aborted)], [3, true]);
  await ears(host, () => window.__hide(false));
  await waitRecs(host, 4);
  assert.equal(await ears(host, () => window.__ears.locks.length), locks + 1);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('on the clock: a recogniser silent for 20 s is started anew; a reading that never ends lets listening resume', async () => {
  const host = await talking({});
  await start(host);
  await pass(host, 15000);
  assert.equal(await recs(host), 1, 'alive enough: kept');
  await pass(host, 10000);
  await waitRecs(host, 2);
  assert.equal(await ears(host, () => window.__ears.recs[0].aborted), true);

  // The answer is read, and the speech never says it has finished: listening comes back all the same.
  await last(host, (rec) => rec.result([['tell me something', true]]));
  await host.frame.waitForFunction(() => window.__ears.spoken.length > 1);
  const reading = await recs(host);
  await pass(host, 60000);
  await waitRecs(host, reading + 1);
  assert.ok(await ears(host, () => window.__ears.synth.queue.length) > 0, 'still reading when listening resumed');
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('errors: refusals stop talking with their words; the microphone refused; other errors listen again', async () => {
  const host = await talking({});
  await start(host);
  const sheetAfter = async (n) => {
    await host.frame.waitForFunction((k) => window.__co.filter((c) => c.name === 'accountForm' && c.args[0]).length >= k, n);
    return (await host.calls('accountForm')).filter((c) => c.args[0]).at(-1).args[0];
  };
  await last(host, (rec) => rec.fail('no-speech'));
  await waitRecs(host, 2);                                                     // left to the end: a new one

  const cases = [
    ['not-allowed', 'The browser stopped this page from listening. Allow the microphone for tolvane.app in its site settings.'],
    ['network', 'The browser couldn\'t reach its speech service (it needs the internet).'],
  ];
  let sheets = 1;
  for (const [code, words] of cases) {
    const before = await recs(host);
    await last(host, (rec, c) => rec.fail(c), code);
    const form = await sheetAfter(++sheets);
    assert.deepEqual([form.id, form.title, form.ok, form.text], ['talk-no', 'Talking stopped', 'OK', [words]], code);
    await pass(host, 2000);
    assert.equal(await recs(host), before, code);                              // talking is off
    await host.post({ type: 'command', id: 'airpods' });                       // started before: no sheet again
    await waitRecs(host, before + 1);
  }

  await host.post({ type: 'command', id: 'airpods' });                        // stop
  await host.frame.evaluate(() => {
    Object.defineProperty(navigator.mediaDevices, 'getUserMedia', { value: async () => { throw new DOMException('no', 'NotAllowedError'); } });
  });
  await host.post({ type: 'command', id: 'airpods' });
  const refused = await sheetAfter(++sheets);
  assert.deepEqual([refused.title, refused.text[0]], ['The microphone is off', 'Your browser didn\'t let this page use the microphone (NotAllowedError).']);
  await host.close();
});

test('reading aloud: a long sentence in pieces cut at spaces, the same answer twice stops it, marks alone are not read', async () => {
  const host = await talking({ recognition: false });
  const words = Array.from({ length: 100 }, (_, i) => 'w' + String(i).padStart(3, '0')).join(' '); // 499 characters
  await host.post({ type: 'speak', text: '**Sure.** ' + words + '.' });
  await host.frame.waitForFunction(() => window.__ears.spoken.length > 0);
  const pieces = await ears(host, () => window.__ears.spoken.map((s) => s.text));
  assert.ok(pieces.length >= 3, JSON.stringify(pieces));
  assert.ok(pieces.every((p) => p.length <= 221 + 'Sure. '.length), JSON.stringify(pieces.map((p) => p.length)));
  assert.equal(pieces.join(' '), 'Sure. ' + words + '.');                   // cut only at spaces, nothing lost

  await host.post({ type: 'speak', text: '**Sure.** ' + words + '.' });     // the same again: stops
  await host.frame.waitForFunction(() => window.__ears.cancels === 1);
  await host.post({ type: 'speak', text: '## * _ ` > | ~' });
  await host.post({ type: 'speak', text: 'Another answer.' });
  await host.frame.waitForFunction(() => window.__ears.spoken.length > 3);
  const after = await ears(host, () => window.__ears.spoken.slice(3).map((s) => s.text));
  assert.deepEqual(after.slice(-1), ['Another answer.']);
  assert.equal(await ears(host, () => window.__ears.spoken.length), pieces.length + 1);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('Read aloud while talking: listening pauses while the page reads and resumes after, also when stopped', async () => {
  const host = await talking({});
  await start(host);
  const listening = () => last(host, (rec) => rec.started && !rec.aborted && !rec.stopped && !rec.ended);
  assert.equal(await listening(), true);
  await host.post({ type: 'speak', text: 'An answer read out.' });
  await host.frame.waitForFunction(() => window.__ears.spoken.some((s) => s.text === 'An answer read out.'));
  assert.equal(await listening(), false);
  const heard = await recs(host);
  await ears(host, () => window.__ears.synth.endAll());
  await waitRecs(host, heard + 1);
  assert.equal(await listening(), true);

  // Pressed again while it reads, it stops, and listening comes back.
  await host.post({ type: 'speak', text: 'Another one.' });
  await host.frame.waitForFunction(() => window.__ears.spoken.some((s) => s.text === 'Another one.'));
  assert.equal(await listening(), false);
  await host.post({ type: 'speak', text: 'Another one.' });
  await waitRecs(host, heard + 2);
  assert.equal(await listening(), true);

  // Words the stopped recogniser finishes as a reading begins are sent as said, partial ones are not.
  await host.post({ type: 'speak', text: 'A third one.' });
  await host.frame.waitForFunction(() => window.__ears.spoken.some((s) => s.text === 'A third one.'));
  await last(host, (rec) => rec.result([['what time', false]]));
  await last(host, (rec) => rec.result([['what time is it', true]]));
  await host.waitFor('user');
  assert.deepEqual(await users(host), ['what time is it']);
  assert.deepEqual(host.errors, []);
  await host.close();
});
