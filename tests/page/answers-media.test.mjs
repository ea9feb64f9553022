// Music and video: the piano follows the volume, a video's sound comes on at the first real act, a video
// that ends gives the conversation back, and in the app the shell plays and sets the volume.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open } from './answers-fixture.mjs';

const browser = sharedBrowser();

const VIDEO = 'youtube.com/watch?v=dQw4w9WgXcQ&t=42';
const playerFrame = (host) => host.page.frames().find((f) => f.url().startsWith('https://www.youtube-nocookie.com/'));
// The stand-in player's frame, once it has been asked to report on itself.
async function listened(host) {
  await host.page.waitForFunction(() => document.getElementById('demo-view'));
  await host.page.waitForFunction(() => document.getElementById('demo-view').src.startsWith('https://'));
  for (;;) {
    const f = playerFrame(host);
    if (f) {
      await f.waitForFunction(() => window.got && window.got.some((m) => m.event === 'listening'));
      return f;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}
const commands = async (host) => (await playerFrame(host).evaluate(() => window.got))
  .filter((m) => m.event === 'command').map((m) => [m.func, ...m.args]);

// Sound refused (or allowed) as a browser does before the user has acted.
const refuseSound = () => { HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('no', 'NotAllowedError')); };
const allowSound = () => { HTMLMediaElement.prototype.play = () => Promise.resolve(); };
// Keeps what the player posts, heard just before the host's own listener hears it.
const hearPlayer = () => { window.__heard = []; addEventListener('message', (e) => window.__heard.push(String(e.data))); };

test('the piano page plays at the volume, and follows "volume 30"', async () => {
  const host = await open(browser);
  await host.answer(await host.send('play some piano music'));
  const { srcdoc } = await host.viewFrame();
  assert.match(srcdoc, /<title>Now playing<\/title>/);
  assert.match(srcdoc, /<h1 class="title">Calm piano<\/h1>/);
  const piano = () => host.page.frames().find((f) => f !== host.page.mainFrame());
  await host.page.waitForFunction(() => document.getElementById('demo-view').contentWindow.level === 1);
  await host.answer(await host.send('volume 30'));
  await piano().waitForFunction(() => window.level === 0.3);
  assert.equal(await host.viewFrame().then((f) => f.display), 'block', 'the volume keeps the piano in sight');
  await host.answer(await host.send('stop the music'));
  assert.equal(await host.viewFrame(), null);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('the piano page says what plays it and how it closes: the demo\'s words in a tab, the app\'s in the app', async () => {
  const said = [
    [false, '<p>On Tolvane this is YouTube, playing what you asked for. Here, your browser plays a few soft chords.</p>',
      '<p>The × above closes it (so does a swipe up from the bottom edge); Escape makes it fill the screen.</p>'],
    [true, '<p>Tolvane plays a few soft chords here, made on this computer.</p>',
      '<p>The × above closes it; Escape makes it fill the screen.</p>'],
  ];
  for (const [app, ...words] of said) {
    const host = await open(browser, { app });
    await host.answer(await host.send('play some piano music'));
    const { srcdoc } = await host.viewFrame();
    for (const w of words) assert.ok(srcdoc.includes(w), srcdoc);
    await host.close();
  }
});

// An audio context that stays suspended until a real click in its own page, as a browser that waits for a tap.
const holdAudio = () => {
  let tapped = false;
  addEventListener('click', (e) => { if (e.isTrusted) tapped = true; }, true);
  Object.defineProperty(BaseAudioContext.prototype, 'state', { get: () => (tapped ? 'running' : 'suspended') });
};

test('music is said to play only once it plays: held back, Play is offered, and its start is what is recorded', async () => {
  for (const [held, words, done] of [
    [false, 'Playing some calm piano.', ['Played some calm piano']],
    [true, 'Here\'s some calm piano, on the screen: press Play to start it.', []],
  ]) {
    const host = await open(browser, { init: held ? [holdAudio] : [] });
    const a = await host.send('play some music');
    assert.equal(await host.answer(a), words);
    assert.deepEqual(await host.doneFor(1), done);
    if (held) {
      const piano = host.page.frames().find((f) => f !== host.page.mainFrame());
      assert.equal(await piano.textContent('#play'), 'Play');
      await piano.click('#play');
      await host.waitFor('done');
      assert.deepEqual((await host.calls('done')).map((c) => c.args[0].text), ['Played some calm piano']);
      await piano.click('#play');  // paused, and played again: started once
      await piano.click('#play');
      assert.equal(await piano.textContent('#play'), 'Pause');
      assert.equal((await host.calls('done')).length, 1);
    }
    assert.deepEqual(host.errors, []);
    await host.close();
  }
});

test('a video where sound is refused starts muted; the first real key turns it on', async () => {
  const host = await open(browser, { init: refuseSound });
  await host.answer(await host.send('volume 30'));
  await host.answer(await host.send(VIDEO));
  await host.page.waitForFunction(() => document.getElementById('demo-view'));
  const src = new URL((await host.viewFrame()).src);
  assert.equal(src.pathname, '/embed/dQw4w9WgXcQ');
  assert.deepEqual(['autoplay', 'playsinline', 'rel', 'enablejsapi', 'start', 'mute', 'origin'].map((k) => src.searchParams.get(k)),
    ['1', '1', '0', '1', '42', '1', new URL(host.page.url()).origin]);
  // The stand-in player answers "listening" with its state.
  await listened(host);
  await host.page.keyboard.press('Escape');
  await host.page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', repeat: true })));
  assert.deepEqual(await commands(host), []);
  await host.page.keyboard.press('a');
  await playerFrame(host).waitForFunction(() => window.got.filter((m) => m.event === 'command').length >= 3);
  assert.deepEqual(await commands(host), [['unMute'], ['setVolume', 30], ['playVideo']]);

  // The player ends: the middle closes on its own.
  await playerFrame(host).evaluate(() => window.say({ event: 'onStateChange', info: 0 }));
  await host.page.waitForFunction(() => !document.getElementById('demo-view'));
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['chat']);
  await host.close();
});

test('a video that is started again before 800 ms stays open', async () => {
  const host = await open(browser, { init: [allowSound, hearPlayer], timers: true });
  await host.answer(await host.send(VIDEO));
  await host.page.waitForFunction(() => document.getElementById('demo-view'));
  assert.equal(new URL((await host.viewFrame()).src).searchParams.get('mute'), null);
  await listened(host);
  await playerFrame(host).evaluate(() => { window.say({ event: 'onStateChange', info: 0 }); window.say({ event: 'onStateChange', info: 1 }); });
  await host.page.waitForFunction(() => window.__heard.includes('{"event":"onStateChange","info":1}'));
  // Well past the 800 ms that would have closed it.
  await host.page.clock.runFor(1500);
  assert.notEqual(await host.viewFrame(), null);
  await host.close();
});

test('in the app a video opens YouTube\'s watch page in the site view, and the volume goes to the shell', async () => {
  const host = await open(browser, { app: true });
  await host.answer(await host.send(VIDEO));
  const shown = (await host.shell('show_site')).at(-1).args;
  assert.equal(shown.url, 'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s');
  await host.answer(await host.send('volume 30'));
  await host.answer(await host.send('mute'));
  const media = (await host.shell('site_media')).map((c) => c.args);
  assert.deepEqual(media, [{ action: 'volume', value: 30 }, { action: 'unmute', value: null }, { action: 'volume', value: 0 }]);
  await host.close();
});

test('in the app a video to find is a link to YouTube\'s search, which opens right here', async () => {
  const host = await open(browser, { app: true });
  const said = await host.answer(await host.send('play despacito'));
  assert.equal(said, 'I can\'t search YouTube by myself, so I can\'t play “despacito” straight away. YouTube\'s search for it is a click away, on the screen: it opens right here, and the video you choose plays here too.');
  assert.deepEqual(await host.doneFor(1), ['Showed a link to YouTube\'s search for “despacito”']);
  const shown = await host.viewFrame();
  assert.ok(shown.srcdoc.includes('href="https://www.youtube.com/results?search_query=despacito"'), shown.srcdoc);
  assert.ok(shown.srcdoc.includes('YouTube opens right here, in this window') && !shown.srcdoc.includes('can\'t show inside this page'), shown.srcdoc);
  await host.close();
});

// The timer's page in the middle, and what the page itself shows of the count.
const timerFrame = (host) => host.page.frames().find((f) => f !== host.page.mainFrame());
const timerShows = (host) => timerFrame(host).textContent('#left');
// Tones the page starts, in its own window (the piano plays in a frame of its own).
const countTones = () => {
  window.__tones = 0;
  const start = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function (...at) { window.__tones += 1; return start.apply(this, at); };
};
// "1 minute and 28 seconds left." as seconds.
const secondsSaid = (words) => [...words.matchAll(/(\d+) (minute|second)s?/g)]
  .reduce((s, [, n, unit]) => s + Number(n) * (unit === 'minute' ? 60 : 1), 0);

test('a timer counts in the host: put away it runs on, comes back as it stands, says what is left, and its end is heard and seen', async () => {
  const host = await open(browser, { timers: true, init: [countTones] });
  await host.answer(await host.send('set a timer for 2 minutes'));
  assert.equal(await timerShows(host), '2:00');
  const started = Date.now();
  await timerFrame(host).click('#go');
  // The keys are the message box's again: a space typed in a question does not pause the timer.
  await host.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'input');
  await host.page.keyboard.type('is it ');
  assert.equal(await host.page.inputValue('#input'), 'is it ');
  assert.equal(await timerFrame(host).textContent('#go'), 'Pause');
  await host.page.fill('#input', '');

  await host.answer(await host.send('thanks'));                  // words put the timer away
  assert.equal((await host.viewFrame()).display, 'none');
  await host.page.clock.runFor(30_000);
  const left = await host.answer(await host.send('how long is left on the timer'));
  // Between what 30 s of the clock leave and that less the time the test itself took.
  const most = 90;
  const least = most - Math.ceil((Date.now() - started) / 1000) - 1;
  assert.match(left, /^(?:1 minute and )?\d+ seconds left\.$/);
  assert.ok(secondsSaid(left) <= most && secondsSaid(left) >= least, left);

  assert.match(await host.answer(await host.send('show the timer')), /^Here's your timer again\. .* left\.$/);
  assert.equal((await host.viewFrame()).display, 'block');
  assert.match(await timerShows(host), /^1:[0-2]\d$/);
  assert.equal(await timerFrame(host).textContent('#go'), 'Pause');

  // It runs out while the conversation is in sight: beeps, a notice, an Action, and Done! on its page.
  await host.answer(await host.send('what a day'));
  await host.page.clock.runFor(90_000);
  await host.waitFor('notice');
  assert.deepEqual((await host.calls('notice')).map((c) => c.args[0]), ['Time\'s up: the timer for 2 minutes is done.']);
  assert.deepEqual((await host.calls('done')).map((c) => c.args[0].text), ['Made a timer', 'The timer for 2 minutes ran out']);
  assert.ok(await host.page.evaluate(() => window.__tones) >= 1);
  assert.equal(await timerShows(host), '0:00 Done!');
  assert.equal(await host.answer(await host.send('how long is left on the timer')), 'It\'s done: the timer for 2 minutes ran out.');
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('a running timer closed with × says so; one never started, or called off in words, goes without a notice', async () => {
  const host = await open(browser, { timers: true });
  await host.answer(await host.send('set a timer for 5 minutes'));
  await host.post({ type: 'close_content', pause: false });         // never started: nothing to say
  await host.answer(await host.send('timer for 3 minutes'));
  await timerFrame(host).click('#go');
  await host.page.clock.runFor(60_000);
  await host.post({ type: 'close_content', pause: false });
  await host.waitFor('notice');
  assert.match((await host.calls('notice'))[0].args[0], /^Closed the timer, with (?:2 minutes|1 minute and \d+ seconds) left\.$/);
  assert.equal(await host.answer(await host.send('how long is left on the timer')),
    'There\'s no timer on the screen. Say “set a timer for 10 minutes” for one.');

  // Called off while another page is open in its place: the count ends, and that page is still there.
  await host.answer(await host.send('timer for 3 minutes'));
  await timerFrame(host).click('#go');
  await host.answer(await host.send('play some piano music'));
  assert.equal(await host.answer(await host.send('cancel the timer')), 'Closed the timer.');
  assert.match((await host.viewFrame()).srcdoc, /<title>Now playing<\/title>/);
  await host.page.clock.runFor(200_000);
  assert.equal((await host.calls('notice')).length, 1);
  assert.deepEqual(host.errors, []);
  await host.close();
});
