// Talking in the app, where the native half listens: the page asks it for the microphone, starts and
// stops its listenings with the grammar of what the page understands, and takes what it hears from
// page events, as it takes the browser's recogniser's results elsewhere.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open } from './host-fixture.mjs';

const browser = sharedBrowser();

const NO_MICROPHONE = "Tolvane can't hear you: this computer has no microphone it can use.";
const event = (host, m) => host.frame.evaluate((e) => window.tolvaneApp(e), m);
const starts = async (host) => (await host.shell('start_listening')).map((c) => c.args);
const users = async (host) => (await host.calls('user')).map((c) => c.args[1]);

async function startTalking(host) {
  await host.post({ type: 'command', id: 'airpods' });
  await host.waitFor('accountForm');
  await host.post({ type: 'account', form: 'talk', values: {} });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'start_listening'));
}

test('the app listens through its own recogniser: words shown, said ones sent, other ears ignored', async () => {
  const host = await open(browser, { setting: 'app', shell: { microphone: { device: 'AirPods Pro' } } });
  await startTalking(host);
  const talkSheet = (await host.calls('accountForm'))[0].args[0];
  // The app hears through this computer's microphone: its sheet speaks of that, not of pairing AirPods.
  assert.equal(talkSheet.title, 'Talk through your microphone');
  assert.equal(talkSheet.text[0], "Tolvane listens through this computer's microphone: a headset's when one is plugged in or " +
    'paired (AirPods too), else the built-in one. The sound settings choose which.');
  assert.equal(talkSheet.text[2], "Tolvane turns what you say into text itself, on this computer: what you say doesn't leave it.");
  assert.deepEqual((await host.calls('done')).map((c) => c.args[0].text), ['Connected your AirPods']);

  const [first] = await starts(host);
  assert.equal(first.ear, 1);
  assert.equal(first.continuous, true);  // Chrome's agent: listening goes on
  assert.ok(first.grammar.phrases.includes("what's the weather in <place>"));
  assert.ok(['paris', 'rome', 'new york'].every((p) => first.grammar.slots.place.includes(p)));
  assert.ok(first.grammar.slots.site.includes('youtube'));
  assert.ok(first.grammar.slots.number.includes('twenty five'));

  await event(host, { ear: 1, heard: 'set a timer', final: false });
  await event(host, { ear: 7, heard: 'play some music', final: true });  // not a listening of this page's now
  await event(host, { ear: 1, heard: 'set a timer for twenty five minutes', final: true });
  await host.waitFor('user');
  assert.deepEqual(await users(host), ['set a timer for 25 minutes']);
  assert.deepEqual((await host.calls('partial')).map((c) => c.args[0]).slice(0, 2), ['set a timer', '']);
  assert.match(await host.answer('a1'), /^A 25-minute timer, on the screen/);

  // Stopping talking stops the native listening too.
  await host.post({ type: 'command', id: 'airpods' });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'stop_listening'));
  assert.deepEqual(host.errors, []);
  await host.close();
});

test("the app's own failures are told in the sheet: no microphone at the start, one lost while listening", async () => {
  const host = await open(browser, { setting: 'app', shell: { microphone: { reject: NO_MICROPHONE } } });
  await host.post({ type: 'command', id: 'airpods' });
  await host.post({ type: 'account', form: 'talk', values: {} });
  await host.waitFor('accountForm', 3);
  const refused = (await host.calls('accountForm')).at(-1).args[0];
  assert.deepEqual([refused.id, refused.title, refused.text], ['talk-no', 'Talking', [NO_MICROPHONE]]);
  assert.deepEqual(await host.shell('start_listening'), []);
  await host.close();

  const lost = await open(browser, { setting: 'app', shell: { microphone: { device: 'Built-in Audio' } } });
  await startTalking(lost);
  await event(lost, { ear: 1, error: 'Tolvane stopped hearing you: the microphone stopped working.' });
  await event(lost, { ear: 1, ended: true });
  await lost.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'accountForm').length >= 3);
  const stopped = (await lost.calls('accountForm')).at(-1).args[0];
  assert.deepEqual([stopped.title, stopped.text], ['Talking stopped', ['Tolvane stopped hearing you: the microphone stopped working.']]);
  const hints = (await lost.calls('hint')).map((c) => c.args[0]);
  assert.equal(hints.at(-1), '');
  assert.equal((await starts(lost)).length, 1, 'no new listening after talking stopped');
  await lost.close();
});
