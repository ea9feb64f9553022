// Music and video: the piano follows the volume, a video's sound comes on at the first real act, a video
// that ends gives the conversation back, and in the app the shell plays and sets the volume.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, open } from './answers-fixture.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser.close());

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
