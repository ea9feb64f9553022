// The real app in a real window under Xvfb, driven through WebKitWebDriver: the page and
// its bridge, the commands' refusals, the site view over the window, page events, the
// main view's navigation rules, the user's files, TOLVANE_OPEN and start-up failures.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Driver, until } from './webdriver.mjs';
import { MAGENTA, MOONSHINE_SAYS, TINY_MODEL, startSites } from './sites.mjs';
import { box, click, grab, pressKeys, typeKeys } from './screen.mjs';
import { overlap, onScreen, pageOrigin, seen } from './look.mjs';

const binary = path.resolve(process.argv[2] || process.env.TOLVANE_BIN || 'build/tolvane');
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-app-'));
fs.mkdirSync(path.join(home, 'Downloads'));
fs.mkdirSync(path.join(home, '.config'));
fs.writeFileSync(path.join(home, '.config/user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
  XDG_DATA_HOME: path.join(home, '.local/share'), XDG_CACHE_HOME: path.join(home, '.cache'),
  NO_AT_BRIDGE: '1', GSK_RENDERER: 'cairo' };
delete env.TOLVANE_OPEN;
// No session bus unless a test starts its own: each app stands alone, whatever runs on this machine.
delete env.DBUS_SESSION_BUS_ADDRESS;

// Under Wayland there is no X server to take pictures of the screen (xwd) or to press keys and
// click (xdotool): the tests that need them run under X11 only.
// The keyring's tests need the one tests/app/run.sh starts on a session bus of its own.
const KEYRING = process.env.TOLVANE_TEST_SESSION_BUS ? {} : { skip: 'needs the keyring tests/app/run.sh starts' };
const X_TOOLS = process.env.WAYLAND_DISPLAY && !process.env.DISPLAY ? { skip: 'needs an X server (xwd, xdotool)' } : {};

// Page-side helpers, run in the main view.
const INVOKE = `return shellBridge.invoke(arguments[0], arguments[1]).then(
  (value) => ({ value }), (error) => ({ error, type: typeof error }));`;
const RECORD = `window.__events = []; window.tolvaneApp = (m) => { window.__events.push(m); };`;
// Starts the app's own model kit answering once with a model from `remote` on `threads` threads; what
// came of it lands in window.__kitRun. The runtime's threads are web workers, counted as they start.
const KIT_RUN = `const [remote, model, threads] = arguments;
  let workers = 0;
  const Worker = window.Worker;
  window.Worker = function (...args) { workers += 1; return new Worker(...args); };
  (async () => {
    const kit = await import('/demo/lm/transformers.min.js');
    Object.assign(kit.env, { remoteHost: remote, allowLocalModels: false, useBrowserCache: false });
    const page = (p) => new URL(p, location.href).href;
    Object.assign(kit.env.backends.onnx.wasm, { numThreads: threads,
      wasmPaths: { mjs: page('/demo/lm/ort-wasm-simd-threaded.asyncify.mjs'), wasm: page('/demo/lm/ort-wasm-simd-threaded.asyncify.wasm') } });
    const gen = await kit.pipeline('text-generation', model, { device: 'wasm', dtype: 'q4' });
    const out = await gen([{ role: 'user', content: 'hello' }], { max_new_tokens: 32, do_sample: false });
    return { shared: typeof SharedArrayBuffer, workers, words: out[0].generated_text.at(-1).content };
  })().then((r) => { window.__kitRun = r; }, (e) => { window.__kitRun = { error: String(e) }; })
    .finally(() => { window.Worker = Worker; });`;
let sites;
before(async () => { sites = await startSites(); });
// A web process may still be writing its shader cache as the last app closes: removing retries, and
// a folder that stays behind in /tmp fails no test.
const removeTree = (dir) => {
  try { fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }); } catch { /* left in /tmp */ }
};
after(async () => { await sites.close(); removeTree(home); });

// Each start keeps its conversation in a data folder of its own, so no test finds another's messages on
// the screen; a test that starts the app again on the same conversation passes its own XDG_DATA_HOME.
async function openPage(extraEnv = {}, wrapper = []) {
  const data = fs.mkdtempSync(path.join(home, 'data-'));
  const driver = await Driver.launch(binary, { ...env, XDG_DATA_HOME: data, ...extraEnv }, wrapper);
  try {
    await until(() => driver.run('return !!window.shellBridge && document.readyState === "complete"'), 'the page');
  } catch (error) {
    await driver.quit();  // an app that never showed its page must not keep the ports
    throw error;
  }
  return driver;
}

describe('the window and its page', () => {
  let app;
  const invoke = (command, args) => app.run(INVOKE, command, args);
  const events = () => app.run('return window.__events');
  const waitEvent = (test, what) => until(async () => (await events()).find(test), what);
  // The site view's bounding box on the screen, once it is as expected.
  const siteBox = (expected, what) => until(() => {
    const found = box(grab(), MAGENTA);
    return expected(found) && (found || 'none');
  }, what, 20000, 200);

  before(async () => {
    app = await openPage();
    await app.run(RECORD);
  });
  after(() => app?.quit());

  test('opens the page from the loopback server at the window size', async () => {
    const page = await app.run('return { href: location.href, w: innerWidth, h: innerHeight, title: document.title }');
    assert.match(page.href, /^http:\/\/127\.0\.0\.1:4285[123]\/index\.html$/);
    assert.deepEqual([page.w, page.h], [1280, 820]);
  });

  test('the message box grows with its lines and shrinks again, in the app\'s own engine', async () => {
    const HEIGHT = `const input = document.getElementById('input');
      input.value = arguments[0];
      input.dispatchEvent(new Event('input'));
      return new Promise((done) => requestAnimationFrame(() => done(input.offsetHeight)));`;
    const [one, four, again] = [await app.run(HEIGHT, 'one'), await app.run(HEIGHT, 'one\ntwo\nthree\nfour'),
      await app.run(HEIGHT, '')];
    assert.ok(one > 0 && Math.abs(four - 4 * one) <= 2 && again === one, JSON.stringify({ one, four, again }));
  });

  test('commands answer with their values, and errors as plain sentences', async () => {
    const cases = [
      ['about', {}, (r) => typeof r.value.name === 'string' && typeof r.value.system === 'string'],
      ['place_site', { x: 0, y: 0, w: 10, h: 10 }, (r) => r.value === null],
      ['hide_site', {}, (r) => r.value === null],
      ['unhide_site', undefined, (r) => r.value === null],
      ['close_site', {}, (r) => r.value === null],
      ['site_media', { action: 'play' }, (r) => r.value === null],
      ['search_files', { query: 5 }, (r) => r.error === 'The command search_files needs query to be text.'],
      ['show_site', { url: 'example.com', x: 0, y: 0, w: 5, h: 5 }, (r) => r.error === "That isn't a web address."],
      ['show_site', { url: 'ftp://example.com/', x: 0, y: 0, w: 5, h: 5 },
        (r) => r.error === 'Only web addresses (http or https) open here.'],
      ['show_site', { url: 'https://example.com/' }, (r) => r.error === 'The command show_site needs the argument x.'],
      ['site_media', { action: 'Play' }, (r) => r.error === "That isn't something a video, music or a page does."],
      ['site_media', { action: '' }, (r) => r.error === "That isn't something a video, music or a page does."],
      ['open_file', { path: '/etc/passwd' }, (r) => r.error === 'Only a file found with \u201C/\u201D opens from here.'],
      ['nope', {}, (r) => r.error === 'Tolvane has no command called \u201Cnope\u201D.'],
    ];
    for (const [command, args, fits] of cases) {
      const answer = await invoke(command, args);
      assert.ok(fits(answer), `${command} ${JSON.stringify(args)} → ${JSON.stringify(answer)}`);
      if ('error' in answer) assert.equal(answer.type, 'string');
    }
    // Arguments that cannot be sent reject at once instead of hanging.
    const cyclic = await app.run(`const a = {}; a.a = a; ${INVOKE.replace('arguments[1]', 'a')}`, 'about');
    assert.equal(cyclic.type, 'string');
  });

  let origin;  // where the window's content starts on the screen

  test('the site view lies exactly over the rectangle and follows place, hide, unhide and close', X_TOOLS, async () => {
    assert.equal(box(grab(), MAGENTA), null, 'nothing magenta before');
    const url = `${sites.origin}/magenta.html`;
    assert.deepEqual(await invoke('show_site', { url, x: 0, y: 0, w: 200, h: 150 }), { value: null });
    origin = await siteBox((b) => b && b.w === 200 && b.h === 150, 'the site view at 200 × 150');
    await invoke('place_site', { x: 100, y: 80, w: 300, h: 200 });
    await siteBox((b) => b && b.x === origin.x + 100 && b.y === origin.y + 80 && b.w === 300 && b.h === 200,
      'the site view moved to (100, 80), 300 × 200');
    await invoke('hide_site', {});
    await siteBox((b) => b === null, 'the site view hidden');
    await invoke('unhide_site', {});
    await siteBox((b) => b && b.w === 300, 'the site view back');
    // Clamped: x -10 is the left edge, w 0 and h -5 are one pixel each.
    await invoke('show_site', { url, x: -10, y: 40, w: 0, h: -5 });
    await siteBox((b) => b && b.x === origin.x && b.y === origin.y + 40 && b.w === 1 && b.h === 1, 'a 1 × 1 view');
    await invoke('close_site', {});
    await siteBox((b) => b === null, 'the site view closed');
  });

  test('the site view reports loads and title changes', async () => {
    await app.run(RECORD);
    const url = `${sites.origin}/title.html`;
    await invoke('show_site', { url, x: 0, y: 0, w: 300, h: 200 });
    await waitEvent((e) => e.title === 'Second', 'the second title');
    const seen = await events();
    assert.deepEqual(seen.find((e) => 'url' in e), { url });
    assert.ok(seen.some((e) => e.title === 'First'));
  });

  test('a site in the site view can reach nothing of the shell', async () => {
    await app.run(RECORD);
    await invoke('show_site', { url: `${sites.origin}/probe.html`, x: 0, y: 0, w: 300, h: 200 });
    const event = await waitEvent((e) => e.title?.startsWith('{'), 'the probe');
    // Nor SharedArrayBuffer, which only the app's own page gets.
    assert.deepEqual(JSON.parse(event.title), { bridge: 'undefined', handler: 'undefined', shared: 'undefined' });
  });

  test('the page has SharedArrayBuffer: the model kit runs a tiny model on two threads', async () => {
    // WebKit compiles the runtime's WebAssembly up front, which takes a while on a busy machine: the run
    // goes on in the page and is waited for there.
    await app.run(KIT_RUN, `${sites.origin}/`, TINY_MODEL, 2);
    const got = await until(() => app.run('return window.__kitRun'), 'the tiny model\'s answer', 300000, 500);
    assert.equal(got.error, undefined);
    assert.equal(got.shared, 'function');
    assert.ok(got.workers >= 1, `the runtime started ${got.workers} workers`);
    assert.ok(got.words.split(' ').length > 10, got.words);
  });

  test('media and scrolling scripts run on every element of the site', async () => {
    await app.run(RECORD);
    await invoke('show_site', { url: `${sites.origin}/media.html`, x: 0, y: 0, w: 400, h: 300 });
    const state = async () => {
      const titles = (await events()).filter((e) => e.title?.startsWith('{'));
      return titles.length ? JSON.parse(titles.at(-1).title) : null;
    };
    await until(state, 'the media page');
    const steps = [
      [{ action: 'play' }, (s) => s.play.join() === 'v1,v2,a1'],
      [{ action: 'pause' }, (s) => s.pause.join() === 'v1,v2,a1'],
      [{ action: 'volume', value: 50 }, (s) => s.volume.every((v) => v === 0.5)],
      [{ action: 'volume', value: -3 }, (s) => s.volume.every((v) => v === 0)],
      [{ action: 'volume' }, (s) => s.volume.every((v) => v === 1)],
      [{ action: 'mute' }, (s) => s.muted.every(Boolean)],
      [{ action: 'unmute' }, (s) => !s.muted.some(Boolean)],
      [{ action: 'scroll_page_down' }, (s) => Math.abs(s.y - 0.85 * s.h) <= 1],
      [{ action: 'scroll_bottom' }, (s) => s.y > 4000],
      [{ action: 'scroll_top' }, (s) => s.y === 0],
    ];
    for (const [args, done] of steps) {
      assert.deepEqual(await invoke('site_media', args), { value: null });
      await until(async () => { const s = await state(); return s && done(s); }, JSON.stringify(args));
    }
    await invoke('close_site', {});
  });

  test('downloads never replace a file: each is saved beside it, and a failure leaves nothing behind', async () => {
    const downloads = path.join(home, 'Downloads');
    fs.writeFileSync(path.join(downloads, 'report.bin'), "the user's own report");
    for (const saved of ['report (1).bin', 'report (2).bin']) {
      await app.run(RECORD);
      await invoke('show_site', { url: `${sites.origin}/report.bin`, x: 0, y: 0, w: 300, h: 200 });
      assert.deepEqual(await waitEvent((e) => 'downloaded' in e, 'the download'), { downloaded: saved, ok: true });
      assert.equal(fs.statSync(path.join(downloads, saved)).size, 2048);
      assert.deepEqual((await events()).filter((e) => 'url' in e), [], 'a load that became a download is no load');
    }
    assert.equal(fs.readFileSync(path.join(downloads, 'report.bin'), 'utf8'), "the user's own report");
    await app.run(RECORD);
    await invoke('show_site', { url: `${sites.origin}/broken.bin`, x: 0, y: 0, w: 300, h: 200 });
    const failed = await waitEvent((e) => 'downloaded' in e && e.ok === false, 'the failed download');
    assert.equal(failed.downloaded, 'broken.bin');
    assert.deepEqual(fs.readdirSync(downloads).sort(), ['report (1).bin', 'report (2).bin', 'report.bin']);
    await invoke('close_site', {});
  });

  test('sites keep their data:, srcdoc and blob: frames, and may play sound unasked', async () => {
    await app.run(RECORD);
    await invoke('show_site', { url: `${sites.origin}/frames.html`, x: 0, y: 0, w: 300, h: 200 });
    await waitEvent((e) => e.title === 'frames blob,data,srcdoc', 'all three frames to load');
    await invoke('show_site', { url: `${sites.origin}/autoplay.html`, x: 0, y: 0, w: 300, h: 200 });
    const outcome = await waitEvent((e) => /^(played|refused)/.test(e.title ?? ''), "the site's play()");
    assert.equal(outcome.title, 'played');
    await invoke('close_site', {});
  });

  test('a cross-origin frame in the page is refused', async () => {
    const answer = await app.run(`return new Promise((resolve) => {
      addEventListener('message', (e) => { if (e.data && e.data.answers) resolve(e.data); });
      const frame = document.createElement('iframe');
      frame.src = arguments[0];
      document.body.append(frame);
    })`, `${sites.origin}/frame.html`);
    assert.equal(answer.bridge, 'undefined');
    const refused = JSON.stringify({ error: "Only Tolvane's own page can ask for that." });
    assert.deepEqual(answer.answers, [refused, refused, refused]);
  });

  test('a new window from the page is handed to it, and no window opens', X_TOOLS, async () => {
    await app.run(RECORD);
    const before = (await app.handles()).length;
    await app.run(`const b = document.createElement('button');
      b.id = 'tv-popup'; b.textContent = 'popup';
      b.style.cssText = 'position:fixed;left:0;top:0;width:80px;height:40px;z-index:2147483647';
      b.onclick = () => window.open(arguments[0]);
      document.body.append(b);`, `${sites.origin}/popup.html`);
    click(origin.x + 40, origin.y + 20);
    assert.deepEqual(await waitEvent((e) => 'open' in e, 'the open event'), { open: `${sites.origin}/popup.html` });
    assert.equal((await app.handles()).length, before);
  });

  test('another origin never takes the page\'s place: refused unseen or failed, then handed to the page', async () => {
    // Another copy of the page server, on the next free port: its page is another origin too.
    const copy = spawn(binary, ['--serve'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    try {
      let said = '';
      copy.stdout.on('data', (d) => { said += d; });
      const copyOrigin = await until(() => said.match(/http:\/\/127\.0\.0\.1:\d+/)?.[0], 'the other server');
      // A host that does not resolve fails before any page comes: no error page takes the page's place.
      for (const url of [`${sites.origin}/away.html`, `${copyOrigin}/index.html`, 'http://no-such-host.invalid/']) {
        await app.run(RECORD);
        await app.run('window.__same = true; location.href = arguments[0]', url);
        assert.deepEqual(await waitEvent((e) => 'open' in e, 'the open event', 10000), { open: url });
        assert.equal(await app.run('return window.__same && location.pathname'), '/index.html', 'the page was never left');
      }
      assert.equal(sites.log.filter((e) => e.path === '/ran').length, 0, 'nothing of the other page ran');
    } finally {
      copy.kill();
    }
  });
});

// What the window draws, looked at on the screen (xwd under X, Weston's screenshooter under Wayland) rather
// than asked of the page: each thing a person is to see has a box there and pixels of its own, and the site
// view, a native view over the page, never covers the message box or the "/" list.
describe('what the window draws', () => {
  const TYPE = `const input = document.getElementById('input'); input.focus(); input.value = arguments[0];
    input.dispatchEvent(new Event('input', { bubbles: true }));`;
  const SEND = `${TYPE} input.dispatchEvent(new KeyboardEvent('keydown',
    { bubbles: true, cancelable: true, key: 'Enter', code: 'Enter' }));`;
  const KEY = `document.getElementById('input').dispatchEvent(new KeyboardEvent('keydown',
    { bubbles: true, cancelable: true, key: arguments[0], code: arguments[0] }));`;
  const COMMAND = `window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'command', id: arguments[0] }))`;
  const RECT = `const el = document.querySelector(arguments[0]); return el && el.getBoundingClientRect().toJSON()`;
  const CLASSES = 'return document.body.className';
  const has = (app, cls) => app.run(`return document.body.classList.contains(arguments[0])`, cls);

  for (const [width, height] of [[1280, 820], [800, 600]]) {
    describe(`in a window of ${width} × ${height}`, () => {
      let app, origin;
      const look = (selector, what) => seen(app, origin, selector, what);
      const rectOf = async (selector) => onScreen(origin, await app.run(RECT, selector));
      // The site view on the screen, once it is there and clear of everything in `clear` (selectors).
      const siteClearOf = (clear, what) => {
        let last = '';
        return until(async () => {
          const site = box(grab(), MAGENTA);
          if (!site) return (last = 'no site view', null);
          const boxes = await Promise.all(clear.map(rectOf));
          const covered = clear.filter((_, i) => overlap(site, boxes[i]));
          last = `site ${JSON.stringify(site)}, ${clear.map((c, i) => `${c} ${JSON.stringify(boxes[i])}`).join(', ')}`;
          return !covered.length && site;
        }, () => `${what} (${last})`, 20000, 250);
      };

      before(async () => {
        app = await openPage();
        await app.session('POST', '/window/rect', { width, height });
        await until(async () => {
          const [w, h] = await app.run('return [innerWidth, innerHeight]');
          return w === width && h <= height && h > height - 100;
        }, 'the window at its size');
        origin = await pageOrigin(app, `${sites.origin}/magenta.html`);
        await app.run(SEND, 'hello');
        await until(() => app.run(`return !!document.querySelector('#log > .ai:not(.thinking)')`), 'an answer');
      });
      after(() => app?.quit());

      test('the "/" list over the box, with its rows', async () => {
        await app.run(TYPE, '/');
        await until(() => app.run(`return document.querySelectorAll('#results .res').length > 1`), 'the rows');
        const list = await look('#results', 'the "/" list');
        const box = await look('#box', 'the message box');
        assert.ok(list.y + list.h <= box.y, `the list ${JSON.stringify(list)} above the box ${JSON.stringify(box)}`);
        await app.run(TYPE, '');
      });

      test('each sheet, and the screen again once it is cancelled', async () => {
        for (const command of ['claude', 'server']) {
          await app.run(COMMAND, command);
          await until(() => has(app, 'sheet'), `the ${command} sheet`);
          await look('#sheet-form', `the ${command} sheet's form`);
          await look('#sheet-ok', `the ${command} sheet's OK`);
          await app.run(`document.getElementById('sheet-cancel').click()`);
          await until(async () => !(await has(app, 'sheet')), 'the sheet gone');
        }
        await look('#box', 'the message box after the sheets');
      });

      test('a site in the middle: above the box as it grows, and above the "/" list', async () => {
        await app.run('window.tolvaneApp({ open: arguments[0] })', `${sites.origin}/magenta.html`);
        await until(() => has(app, 'content'), 'the site in the middle');
        await look('#frame-bar', 'the frame\'s bar');
        await siteClearOf(['#box'], 'the site view clear of the box');
        await app.run(TYPE, 'one\ntwo\nthree\nfour');
        await siteClearOf(['#box'], 'the site view clear of a box of four lines');
        await app.run(TYPE, '/');
        await look('#results', 'the "/" list over the site');
        await siteClearOf(['#box', '#results'], 'the site view clear of the "/" list');
        await app.run(TYPE, '');
        await siteClearOf(['#box'], 'the site view clear of the box again');
        await app.run(`document.getElementById('frame-close').click()`);
        await until(async () => !(await has(app, 'content')) && !box(grab(), MAGENTA), 'the site closed');
      });

      test('a timer in the middle', async () => {
        await app.run(SEND, 'set a timer for 5 minutes');
        await until(() => app.run(`const f = document.getElementById('demo-view');
          return !!f && f.style.display === 'block'`), 'the timer');
        const timer = await look('#demo-view', 'the timer');
        const box = await look('#box', 'the message box under the timer');
        assert.ok(!overlap(timer, box), `the timer ${JSON.stringify(timer)} clear of the box ${JSON.stringify(box)}`);
        await app.run(`document.getElementById('frame-close').click()`);
        await until(async () => !(await has(app, 'content')), 'the timer closed');
      });

      // The reader opens from the menu of a message held on a phone: the page is told it is one for the while.
      test('the reader', async () => {
        await app.run(`document.body.classList.add('phone');
          const msg = document.querySelector('#log > .ai'), r = msg.getBoundingClientRect();
          const touch = { identifier: 1, target: msg, clientX: r.x + 4, clientY: r.y + 4 };
          const event = new Event('touchstart', { bubbles: true, cancelable: true });
          Object.defineProperty(event, 'touches', { value: [touch] });
          msg.dispatchEvent(event);`);
        await until(() => has(app, 'holding'), 'the held message\'s menu');
        await app.run(`document.querySelector('#hold-menu [data-do="select"]').click()`);
        await until(() => has(app, 'reading'), 'the reader');
        await look('#reader-bar', 'the reader\'s bar');
        await look('#reader-text', 'the reader\'s text');
        await app.run(`document.getElementById('reader-close').click(); document.body.classList.remove('phone')`);
        await until(async () => !(await has(app, 'reading')), 'the reader closed');
      });

      // Where the window has room for them, Escape brings the panels in; elsewhere Messages is pulled over.
      test('the side panels', async () => {
        await app.run(KEY, 'Escape');
        await until(async () => !(await has(app, 'full')), () => 'the panels brought in');
        if (await has(app, 'panel')) {
          await look('#messages', 'Messages');
          await look('#done', 'Actions');
          await look('#box', 'the message box between the panels');
        } else {
          await app.run('window.CO.showMessages()');
          await until(() => has(app, 'show-messages'), 'Messages pulled over');
          await look('#messages', 'Messages pulled over');
          await app.run(KEY, 'Escape');
        }
        await app.run(KEY, 'Escape');
        assert.match(await app.run(CLASSES), /\bfull\b/);
      });
    });
  }
});

// The user's own files, end to end: a home folder of them, GIO's launcher pointed by XDG
// files at a recording application (no real viewer starts), and the page's bridge and box.
describe("the user's files", () => {
  const PROGRAMS = "Programs and scripts aren't opened from here: open it yourself if you're sure.";
  const user = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-files-')));
  const at = (...parts) => path.join(user, ...parts);
  const opened = at('opened.log');
  let app;
  const invoke = (command, args) => app.run(INVOKE, command, args);

  // Budget 2026.txt is found first (shallower) but budget-notes.md is newer, so it leads.
  const OLDER = 1767225600;  // 2026-01-01
  const NEWER = 1772323200;  // 2026-03-01
  function file(relative, text, mtime) {
    fs.mkdirSync(path.dirname(at(relative)), { recursive: true });
    fs.writeFileSync(at(relative), text);
    fs.utimesSync(at(relative), mtime, mtime);
    return at(relative);
  }

  before(async () => {
    file('Documents/Budget 2026.txt', 'rent, food\n', OLDER);
    file('Documents/Work/budget-notes.md', '# Notes\n', NEWER);
    file('Downloads/run.sh', '#!/bin/sh\necho hi\n', NEWER);
    const recorder = file('bin/record', `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, NEWER);
    fs.chmodSync(recorder, 0o755);
    file('.local/share/applications/tolvane-recorder.desktop', '[Desktop Entry]\nType=Application\n' +
      `Name=Recorder\nExec=${recorder} %f\nMimeType=text/plain;text/markdown;\n`, NEWER);
    file('.config/mimeapps.list',
      '[Default Applications]\ntext/plain=tolvane-recorder.desktop\ntext/markdown=tolvane-recorder.desktop\n', NEWER);
    // The user's defaults come before any installed application's claim on these types.
    app = await openPage({ HOME: user, XDG_CONFIG_HOME: at('.config'), XDG_DATA_HOME: at('.local/share'),
      XDG_CACHE_HOME: at('.cache') });
  });
  after(async () => {
    await app?.quit();
    removeTree(user);
  });

  test('a search finds them, a found document opens in its application, and nothing else opens', async () => {
    const { value: hits } = await invoke('search_files', { query: 'budget' });
    assert.deepEqual(hits, [
      { name: 'budget-notes.md', path: at('Documents/Work/budget-notes.md'), where: '~/Documents/Work',
        kind: 'document', ts: NEWER },
      { name: 'Budget 2026.txt', path: at('Documents/Budget 2026.txt'), where: '~/Documents',
        kind: 'document', ts: OLDER },
    ]);

    assert.deepEqual(await invoke('open_file', { path: hits[1].path }), { value: 'Budget 2026.txt' });
    await until(() => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8') === `${hits[1].path}\n`,
      'the recording application to get the path');

    const script = at('Downloads/run.sh');
    const refused = [];
    refused.push(await invoke('open_file', { path: script }));  // not found by this search
    const { value: runHits } = await invoke('search_files', { query: 'run' });
    assert.deepEqual(runHits.map((h) => [h.name, h.where, h.kind]), [['run.sh', '~/Downloads', 'code']]);
    refused.push(await invoke('open_file', { path: script }));  // found, but a script
    assert.deepEqual(refused, [
      { error: 'Only a file found with \u201C/\u201D opens from here.', type: 'string' },
      { error: PROGRAMS, type: 'string' },
    ]);
    assert.equal(fs.readFileSync(opened, 'utf8'), `${hits[1].path}\n`, 'only the document was opened');
  });

  test('typing "/budget" in the box lists both files, newest first, under their folders', X_TOOLS, async () => {
    await app.run("document.getElementById('input').focus()");
    typeKeys('/budget');
    const rows = await until(async () => {
      const found = await app.run(`return [...document.querySelectorAll('#results .res:not(.ask)')].map((r) =>
        [r.querySelector('.res-name').textContent, r.querySelector('.res-where').textContent])`);
      return found.length === 2 && found;
    }, 'the two files in the "/" list');
    assert.deepEqual(rows, [['budget-notes.md', '~/Documents/Work'], ['Budget 2026.txt', '~/Documents']]);
  });
});

// Talking: the app's own recognizer hears speech that flite made, in place of the microphone,
// and the page's talking runs on it from the "/" list's entry to the answer.
describe('talking', () => {
  const speech = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-speech-'));
  after(() => removeTree(speech));
  const say = (name, text) => {
    const file = path.join(speech, `${name}.wav`);
    execFileSync('flite', ['-voice', 'slt', '-t', text, '-o', file]);
    return file;
  };
  // Chooses Start talking in the "/" list and starts talking from its sheet.
  const startTalking = async (app) => {
    await app.run(`window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'command', id: 'airpods' }))`);
    await until(() => app.run(`return document.body.classList.contains('sheet') &&
      document.getElementById('sheet-title').textContent === 'Talk through your microphone'`), 'the talk sheet');
    await app.run(`document.getElementById('sheet-ok').click()`);
  };
  const sheet = (app) => app.run(`return document.body.classList.contains('sheet') && {
    title: document.getElementById('sheet-title').textContent,
    text: [...document.querySelectorAll('#sheet-text p')].map((p) => p.textContent) }`);

  test('a command said is sent as typed and answered, and talking shows as on', async () => {
    const app = await openPage({ TOLVANE_HEAR_FROM: say('timer', 'set a timer for five minutes') });
    try {
      await startTalking(app);
      // The words on the way show in the live bubble first; what was said then stands as the message.
      await until(() => app.run(`return [...document.querySelectorAll('#log > .you')].some((m) =>
        m.textContent === 'set a timer for 5 minutes')`), 'the words heard, as a message', 60000);
      await until(() => app.run(`return document.body.textContent.includes('A 5-minute timer, on the screen')`),
        'the timer\'s answer');
      const actions = await app.run(`return document.getElementById('done-list').textContent`);
      assert.match(actions, /Started listening \(Recorded speech\)/);
    } finally {
      await app.quit();
    }
  });

  // What was said and what was read out, in the order the page did them: "you:" with each message said
  // (at its place when it first showed, with its words as they end; the live bubble under the box, also
  // "you", is not a message), "read:" with each text given to the speech synthesis.
  const TURNS = `window.__turns = [];
    const speak = speechSynthesis.speak.bind(speechSynthesis);
    speechSynthesis.speak = (u) => { window.__turns.push('read:' + u.text); speak(u); };
    const at = new Map();  // each message's place in the log, its words kept up to date as they grow
    new MutationObserver(() => {
      for (const you of document.querySelectorAll('#log > .you')) {
        if (!you.textContent) continue;
        if (!at.has(you)) at.set(you, window.__turns.push('') - 1);
        window.__turns[at.get(you)] = 'you:' + you.textContent;
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });`;
  // Each thing said: its words, its message as shown, and what its answer reads out.
  const TIMER = ['set a timer for five minutes', 'you:set a timer for 5 minutes', /5-minute timer/];
  const BIGGER = ['make the text bigger', 'you:make the text bigger', /text bigger/];
  const TIME = ['what time is it', 'you:what time is it', /\d:\d\d/];
  // Where each answer was read out, in order, or null while one is still to come.
  const readAt = (log, things) => {
    const at = [];
    for (const [, , answer] of things) {
      const i = log.findIndex((t, i) => i > (at.at(-1) ?? -1) && t.startsWith('read:') && answer.test(t));
      if (i < 0) return null;
      at.push(i);
    }
    return at;
  };
  // Every thing said shows as a message, in order, and each answer is read out, in order; `waited`: each
  // answer read out before the next thing was said, as a person who waits for it says it.
  async function conversation(app, things, waited) {
    let log = [];
    const turns = await until(async () => {
      log = await app.run('return window.__turns');
      return readAt(log, things) && log;
    }, () => `every thing said answered and read out (${JSON.stringify(log)})`, 120000);
    assert.deepEqual(turns.filter((t) => t.startsWith('you:')), things.map(([, you]) => you));
    if (!waited) return;
    readAt(turns, things).slice(0, -1).forEach((read, i) => assert.ok(read < turns.indexOf(things[i + 1][1]),
      `the answer to ${things[i][1]} read out before what came next: ${JSON.stringify(turns)}`));
  }

  // The recordings are said one after another as soon as the app listens again, without waiting for the
  // answer before (which may begin to be read out while the next is said): each is answered and read in turn.
  for (const things of [[TIMER, BIGGER], [TIMER, BIGGER, TIME]]) {
    test(`${things.length} things said straight after each other are each answered and read out, in order`,
      async () => {
        const files = things.map(([text], i) => say(`turn${i}`, text));
        const app = await openPage({ TOLVANE_HEAR_FROM: files.join(':') });
        try {
          await app.run(TURNS);
          await startTalking(app);
          await conversation(app, things, false);
        } finally {
          await app.quit();
        }
      });
  }

  // The better ear, downloaded from the "/" list (Hugging Face replaced at the network edge: the page's own kit
  // module takes its files from the tests' server, which serves a tiny model of Moonshine's architecture that
  // writes MOONSHINE_SAYS whatever it hears). A command said goes as the grammar heard it; a free question said
  // straight after goes as the better ear wrote it, from the sound the app's recognizer handed the page.
  test('with the better ear, a command goes as heard and a free question as the better ear wrote it', async () => {
    const files = [say('ear-timer', TIMER[0]), say('ear-question', 'what is the tallest mountain in africa')];
    const app = await openPage({ TOLVANE_HEAR_FROM: files.join(':') });
    try {
      await app.run(`const [origin] = arguments;
        return import('/demo/lm/transformers.min.js').then((kit) => { kit.env.remoteHost = origin; })`, `${sites.origin}/`);
      await app.run(`window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'command', id: 'ear' }))`);
      await until(() => app.run(`return document.body.classList.contains('sheet') &&
        document.getElementById('sheet-title').textContent === 'Download Moonshine'`), 'the better ear\'s sheet');
      await app.run(`document.getElementById('sheet-ok').click()`);
      // WebKit compiles the runtime's WebAssembly up front, which takes a while on a busy machine.
      await until(() => app.run(`return document.getElementById('done-list').textContent.includes('Turned on Moonshine')`),
        'the better ear turned on', 300000, 500);
      await app.run(TURNS);
      await startTalking(app);
      await conversation(app, [TIMER, ['', 'you:' + MOONSHINE_SAYS, /./]], false);
    } finally {
      await app.quit();
    }
  });

  // Through a sound server, as on a desktop: run.sh starts PulseAudio with a null sink as the default
  // output and its monitor as the default input, so the app's microphone (pulsesrc) hears what paplay
  // plays into the sink, and the page's speech is played there too. WebKitGTK 2.50.6's speech synthesis
  // (webkitflitesrc) kills the web process when given an utterance at volume 0 with a sound server there:
  // the page's talking must start without one. Each thing is said as a person would: once the microphone
  // is open on the sound server (a recording stream there) and the answer before has been read out.
  const PULSE = process.env.TOLVANE_TEST_PULSE_SERVER;
  const microphoneOpen = () => execFileSync('pactl', [`--server=${PULSE}`, 'list', 'short', 'source-outputs'],
    { encoding: 'utf8' }).trim() !== '';
  test('through a sound server, things said into the microphone are answered and read out in order', {
    skip: !PULSE && 'no sound server (tests/app/run.sh starts one)',
  }, async () => {
    const things = [TIMER, BIGGER, TIME];
    const files = things.map(([text], i) => say(`spoken${i}`, text));
    const app = await openPage({ PULSE_SERVER: PULSE });
    try {
      await app.run(TURNS);
      await startTalking(app);
      const heard = things.map(([, you]) => you);
      let log = [];
      for (let i = 0; i < files.length; i++) {
        await until(async () => {
          log = await app.run('return window.__turns');
          const said = log.filter((t) => t.startsWith('you:')).length;
          return readAt(log, things.slice(0, i)) && said === i && microphoneOpen()
            && !(await app.run('return speechSynthesis.speaking || speechSynthesis.pending'));
        }, () => `the page listening for thing ${i + 1} (${JSON.stringify(log)})`, 120000);
        execFileSync('paplay', [`--server=${PULSE}`, files[i]]);
        await until(async () => (log = await app.run('return window.__turns')).includes(heard[i]),
          () => `${heard[i]} heard (${JSON.stringify(log)})`, 60000);
      }
      await conversation(app, things, true);
      const actions = await app.run(`return document.getElementById('done-list').textContent`);
      assert.doesNotMatch(actions, /Recorded speech/);
    } finally {
      await app.quit();
    }
  });

  test('without a microphone the sheet says so, and talking stays off', async () => {
    const app = await openPage({ PULSE_SERVER: 'unix:/nonexistent' });  // no sound server, so no microphone
    try {
      await startTalking(app);
      assert.deepEqual(await until(async () => {
        const shown = await sheet(app);
        return shown && shown.title === 'Talking' && shown;
      }, 'the sheet saying why'), {
        title: 'Talking', text: ['Tolvane can\'t hear you: this computer has no microphone it can use.'] });
      // Talking stayed off: the entry asks for the microphone again, rather than stopping.
      await app.run(`document.getElementById('sheet-ok').click()`);
      await until(async () => !(await sheet(app)), 'the sheet closed');
      await app.run(`window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'command', id: 'airpods' }))`);
      await until(async () => (await sheet(app))?.title === 'Talking', 'the sheet again');
    } finally {
      await app.quit();
    }
  });
});

// Another local program holding more connections to the page server than the app has descriptors
// to spare, each sending a byte now and then: the app keeps what it needs for itself.
describe('stopping an answer', () => {
  // A model server that never stops answering (tests/app/sites.mjs), connected as the page keeps it.
  const SERVER = 'tolvane-demo-model-server';
  // The app's driver types no keys: the page gets them as events, as a keyboard would give them; under X the
  // stop key is also pressed for real, so WebKitGTK's own use of Control+. (its emoji chooser) is tried too.
  const key = (target, init) => `${target}.dispatchEvent(new KeyboardEvent('keydown',
    { bubbles: true, cancelable: true, ...${JSON.stringify(init)} }));`;
  const SEND = `const input = document.getElementById('input'); input.value = arguments[0];
    input.dispatchEvent(new Event('input', { bubbles: true })); ${key('input', { key: 'Enter', code: 'Enter' })}`;
  const STOP_BUTTON = `document.getElementById('stop').click();`;
  const STOP_KEY = key('document.getElementById("input")', { key: '.', code: 'Period', ctrlKey: true });
  const lastAnswer = `const answers = document.querySelectorAll('#log > .ai');
    return { answering: document.body.classList.contains('answering'), text: answers[answers.length - 1]?.textContent };`;

  test('the stop button and Control+. end an endless answer, keep its words, and the next message goes at once',
    async () => {
      const app = await openPage();
      try {
        await app.run(INVOKE, 'settings_put', { name: SERVER, value: { address: `${sites.origin}/v1`, model: 'looping' } });
        await app.run('window.__before = true; setTimeout(() => location.reload(), 0);');
        await until(() => app.run('return !window.__before && document.readyState === "complete"'), 'the page again');
        const REAL_KEY = () => pressKeys('ctrl+period');
        for (const stop of [STOP_BUTTON, STOP_KEY, ...(X_TOOLS.skip ? [] : [REAL_KEY])]) {
          const asked = sites.model.asked;
          await app.run(SEND, 'tell me everything');
          await until(async () => (await app.run(lastAnswer)).text?.includes('and so on'), 'the answer streaming');
          await (typeof stop === 'function' ? stop() : app.run(stop));
          const stopped = await until(async () => {
            const now = await app.run(lastAnswer);
            return !now.answering && sites.model.letGo === asked + 1 && now;
          }, 'the answer stopped and its request let go');
          assert.match(stopped.text, /and so on[\s\S]*You stopped this answer\./);
          assert.equal(sites.model.asked, asked + 1);
        }
      } finally {
        await app.run('localStorage.removeItem(arguments[0])', SERVER).catch(() => {});
        await app.quit();
      }
    });
});

// A site that cannot load: these tests run where no name resolves (a private network namespace, or none at all).
describe('a site that cannot load', () => {
  const SEND = `const input = document.getElementById('input'); input.value = arguments[0];
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: 'Enter', code: 'Enter' }));`;
  // The Actions as the app keeps them, in its own store of settings.
  const SAID = `const answers = document.querySelectorAll('#log > .ai');
    return shellBridge.invoke('settings_open', {}).then((kept) => ({ answering: document.body.classList.contains('answering'),
      content: document.body.classList.contains('content'), text: answers[answers.length - 1]?.textContent,
      done: (kept.values['tolvane-app-done'] || []).map((d) => d.text) }));`;

  test('is said in words and in Actions, and the conversation comes back', async () => {
    const app = await openPage();
    try {
      await app.run(SEND, 'open wikipedia');
      const said = await until(async () => {
        const now = await app.run(SAID);
        return !now.answering && now.text && now.done.length && now;
      }, 'the answer', 30000);
      assert.equal(said.text, 'I couldn\'t open wikipedia.org: the network can\'t be reached.');
      assert.deepEqual(said.done, ['Couldn\'t open wikipedia.org: the network can\'t be reached']);
      assert.equal(said.content, false, 'the conversation is in sight');
    } finally {
      await app.quit();
    }
  });
});

// The conversation kept in the user's data folder (SQLite, through the bridge): it outlasts the app, even one
// killed in the middle of an answer, and its page's process; a damaged file is set aside with one notice.
describe('the conversation kept on this computer', () => {
  const user = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-kept-')));
  const at = (p) => path.join(user, p);
  const kept = at('.local/share/tolvane/conversations.sqlite');
  const ENV = { HOME: user, XDG_CONFIG_HOME: at('.config'), XDG_DATA_HOME: at('.local/share'), XDG_CACHE_HOME: at('.cache') };
  const SERVER = 'tolvane-demo-model-server';
  const SEND = `const input = document.getElementById('input'); input.value = arguments[0];
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: 'Enter', code: 'Enter' }));`;
  const LOG = `return Array.from(document.querySelectorAll('#log > .you, #log > .ai, #log > .notice'),
    (e) => [e.className.split(' ')[0], e.textContent]);`;
  after(() => removeTree(user));

  test('an app killed in the middle of an answer keeps all before it, the answer marked cut off', async () => {
    let app = await openPage(ENV);
    try {
      await app.run(INVOKE, 'settings_put', { name: SERVER, value: { address: `${sites.origin}/v1`, model: 'looping' } });
      await app.run('window.__before = true; setTimeout(() => location.reload(), 0);');
      await until(() => app.run('return !window.__before && document.readyState === "complete"'), 'the page again');
      await app.run(SEND, 'tell me everything');
      // Killed once the answer's words are both on the screen and kept.
      await until(async () => {
        const items = await app.run(INVOKE, 'history_between', { from: 0, to: 1e12 });
        return items.value?.some((m) => m.role === 'assistant' && m.cut && m.text.includes('and so on'));
      }, 'the streaming answer kept');
      await app.kill();
      app = await openPage(ENV);
      const log = await until(async () => {
        const shown = await app.run(LOG);
        return shown.some(([kind, text]) => kind === 'ai' && text.includes('Cut off')) && shown;
      }, 'the conversation back');
      assert.deepEqual(log[0], ['you', 'tell me everything']);
      assert.match(log[1][1], /^(?:and so on\s*)+Cut off: Tolvane closed before this answer was finished\.$/);
    } finally {
      await app.quit();
    }
  });

  // Every process under `pid`, by the names the kernel gives them (cut to 15 characters).
  const under = (pid) => {
    const all = [String(pid)];
    for (let i = 0; i < all.length; i++) {
      for (const task of fs.readdirSync(`/proc/${all[i]}/task`, { withFileTypes: true }).map((t) => t.name)) {
        try { all.push(...fs.readFileSync(`/proc/${all[i]}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean)); } catch { /* gone */ }
      }
    }
    return all.slice(1).map((p) => {
      try { return { pid: Number(p), name: fs.readFileSync(`/proc/${p}/comm`, 'utf8').trim() }; } catch { return { pid: Number(p), name: '' }; }
    });
  };

  // WebKit ends the driver's session when the page's process ends, so the app is started beside its driver and a
  // new session drives the same window on.
  test('a page whose process is killed while idle comes back in the same window, says so, and answers', async () => {
    const app = await Driver.beside(binary, { ...env, XDG_DATA_HOME: fs.mkdtempSync(path.join(home, 'data-')) });
    const ready = () => until(() => app.run('return !!window.shellBridge && document.readyState === "complete"'), 'the page');
    const answered = (said) => until(async () => {
      const log = await app.run(LOG);
      const at = log.findIndex(([kind, text]) => kind === 'you' && text === said);
      return at >= 0 && log.slice(at + 1).some(([kind, text]) => kind === 'ai' && text.trim()) && log;
    }, `an answer to "${said}"`);
    try {
      await ready();
      await app.run(SEND, 'what time is it');
      await answered('what time is it');
      const whole = (said) => until(async () => {
        const kept = (await app.run(INVOKE, 'history_between', { from: 0, to: 1e12 })).value || [];
        const at = kept.findIndex((m) => m.role === 'user' && m.text === said);
        return at >= 0 && kept.slice(at + 1).some((m) => m.role === 'assistant' && !m.cut);
      }, `"${said}" and its answer kept`);
      await whole('what time is it');
      const pages = () => under(app.app.pid).filter((p) => p.name === 'WebKitWebProces').map((p) => p.pid);
      const [killed] = pages();
      assert.equal(pages().length, 1, JSON.stringify(under(app.app.pid)));
      process.kill(killed, 'SIGKILL');
      await until(() => pages().some((pid) => pid !== killed), 'the page in a new process');
      await app.again();
      await ready();
      let shown = [];
      const log = await until(async () => {
        shown = await app.run(LOG);
        return shown.some(([kind]) => kind === 'notice') && shown.some(([kind]) => kind === 'you') && shown;
      }, () => `the conversation back and the notice: ${JSON.stringify(shown)}`);
      assert.deepEqual(log.filter(([kind]) => kind !== 'ai'), [['you', 'what time is it'],
        ['notice', "Tolvane's page stopped working and had to restart."]]);
      await app.run(SEND, 'what day is it');
      await answered('what day is it');
      await whole('what day is it');
    } finally {
      await app.quit();
    }
  });

  test('a damaged file is set aside, said once, and a new one keeps what is said', async () => {
    fs.writeFileSync(kept, Buffer.alloc(8192, 'x'));
    for (const tail of ['-wal', '-shm']) fs.rmSync(kept + tail, { force: true });
    let app = await openPage(ENV);
    try {
      const notices = await until(async () => {
        const shown = (await app.run(LOG)).filter(([kind]) => kind === 'notice');
        return shown.length && shown;
      }, 'the notice');
      assert.equal(notices.length, 1);
      assert.match(notices[0][1], /^Tolvane couldn't read the conversations it kept \(.+\), so it set them aside as conversations\.damaged-\d{8}-\d{6}\.sqlite and keeps a new record from now on\.$/);
      const aside = fs.readdirSync(path.dirname(kept)).filter((n) => /^conversations\.damaged-.*\.sqlite$/.test(n));
      assert.equal(aside.length, 1);
      assert.equal(fs.statSync(path.join(path.dirname(kept), aside[0])).size, 8192);
      await app.run(SEND, 'a fresh start');
      await until(async () => (await app.run(INVOKE, 'history_find', { query: 'fresh' })).value?.length === 1, 'kept anew');
      await app.quit();
      app = await openPage(ENV);
      await until(async () => (await app.run(LOG)).some(([kind, text]) => kind === 'you' && text === 'a fresh start'), 'it back');
      assert.deepEqual((await app.run(LOG)).filter(([kind]) => kind === 'notice'), []);
    } finally {
      await app.quit();
    }
  });
});

// What the user sets, kept by the app beside the conversation: the same on whichever port the page is served,
// and gone with the conversation when everything is forgotten.
describe('what the user sets', () => {
  const user = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-settings-')));
  const at = (p) => path.join(user, p);
  const ENV = { HOME: user, XDG_CONFIG_HOME: at('.config'), XDG_DATA_HOME: at('.local/share'), XDG_CACHE_HOME: at('.cache') };
  const SEND = `const input = document.getElementById('input'); input.value = arguments[0];
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: 'Enter', code: 'Enter' }));`;
  const POST = 'window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify(arguments[0]))';
  const ANSWERS = `return Array.from(document.querySelectorAll('#log > .ai'), (e) => e.textContent);`;
  const setting = async (app, name) => (await app.run(INVOKE, 'settings_open', {})).value?.values?.[name];
  after(() => removeTree(user));

  // Every file under `dir` whose bytes hold `words`.
  const filesHolding = (dir, words) => fs.readdirSync(dir, { withFileTypes: true, recursive: true })
    .map((e) => path.join(e.parentPath ?? e.path, e.name))
    .filter((file) => fs.lstatSync(file).isFile() && fs.readFileSync(file).includes(words));

  // A port held as another program would hold it, until `release`.
  const hold = (port) => new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(() => new Promise((done) => server.close(done))));
  });

  test('a setting survives a restart on another port', async () => {
    let app = await openPage(ENV);
    let release = null;
    try {
      const first = Number(await app.run('return location.port'));
      await app.run(SEND, 'call me Zanzibar');
      await until(async () => (await setting(app, 'tolvane-demo-name')) === 'Zanzibar', 'the name kept');
      await app.quit();
      release = await hold(first);
      app = await openPage(ENV);
      assert.notEqual(Number(await app.run('return location.port')), first);
      await app.run(SEND, 'what is my name');
      await until(async () => (await app.run(ANSWERS)).some((t) => t.includes('Zanzibar')), 'the name said');
    } finally {
      await app.quit();
      if (release) await release();
    }
  });

  test('after "Forget everything", a word said earlier is in no file of the app\'s data or web storage', async () => {
    const MARKER = 'Quokkaberry4417';
    let app = await openPage(ENV);
    try {
      await app.run(SEND, `remember ${MARKER} please`);
      await until(async () => (await app.run(ANSWERS)).length > 0, 'the answer');
      await app.run(POST, { type: 'feedback', id: '', good: false, on: true, text: `no, ${MARKER}`, prompt: MARKER });
      await until(async () => JSON.stringify(await setting(app, 'tolvane-demo-feedback') || '').includes(MARKER),
        'the feedback kept');
      await app.run(POST, { type: 'command', id: 'kept-forget-all' });
      await app.run(POST, { type: 'account', form: 'kept-forget-all', values: {} });
      await until(async () => (await setting(app, 'tolvane-demo-feedback')) === undefined &&
        (await app.run(INVOKE, 'history_find', { query: MARKER })).value?.length === 0, 'all forgotten');
    } finally {
      await app.quit();
    }
    assert.deepEqual(filesHolding(at('.local/share'), MARKER), []);
  });

  // A key an earlier version kept in local storage, moved over by the page's reload as on the first start of an app
  // that has moved nothing over yet.
  const giveKey = async (app, key) => {
    await app.run(INVOKE, 'settings_put', { name: 'tolvane-moved-over', value: null });
    await app.run(`localStorage.setItem('tolvane-demo-claude-key', JSON.stringify(arguments[0]));
      window.__before = true; setTimeout(() => location.reload(), 0);`, key);
    await until(() => app.run('return !window.__before && document.readyState === "complete"'), 'the page again');
  };
  const NOTICES = `return Array.from(document.querySelectorAll('#log > .notice'), (e) => e.textContent);`;

  test('a key is kept in the desktop\'s keyring, and in no file of the app\'s folders', KEYRING, async () => {
    const KEY = 'sk-ant-api03-Wombat8812';
    const bus = { DBUS_SESSION_BUS_ADDRESS: process.env.TOLVANE_TEST_SESSION_BUS };
    const lookup = () => {
      try { return execFileSync('secret-tool', ['lookup', 'key', 'claude'], { env: { ...process.env, ...bus } }).toString(); } catch { return ''; }
    };
    const app = await openPage({ ...ENV, ...bus });
    try {
      await giveKey(app, KEY);
      await until(() => lookup() === KEY, 'the key in the keyring');
      assert.deepEqual((await app.run(INVOKE, 'key_find', { name: 'claude' })).value, KEY);
      assert.deepEqual(await app.run(NOTICES), []);
    } finally {
      await app.quit();
    }
    assert.deepEqual(filesHolding(user, KEY), []);
    execFileSync('secret-tool', ['clear', 'key', 'claude'], { env: { ...process.env, ...bus } });
  });

  test('with no keyring, a key given is said to last this run only, and nothing is written in clear', async () => {
    const KEY = 'sk-ant-api03-Numbat5521';
    const app = await openPage(ENV);
    try {
      await giveKey(app, KEY);
      const said = await until(async () => (await app.run(NOTICES)).length && app.run(NOTICES), 'the words');
      assert.match(said[0], /^No keyring answered on this computer \(.+\), so Tolvane keeps the key only until it closes\.$/);
      assert.equal((await app.run(INVOKE, 'settings_open', {})).value.values['tolvane-demo-claude-key'], undefined);
    } finally {
      await app.quit();
    }
    assert.deepEqual(filesHolding(at('.local/share/tolvane'), KEY), []);
  });

  // A keyring of its own, on a session bus of its own, its login collection locked as a desktop's is until the
  // user unlocks it, and no display to ask the user on (what the bus starts has none); `stop` ends both.
  const lockedKeyring = () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-locked-'));
    const { DISPLAY, WAYLAND_DISPLAY, ...undisplayed } = process.env;
    const [address, pid] = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'],
      { env: undisplayed }).toString().trim().split('\n');
    const bus = { DBUS_SESSION_BUS_ADDRESS: address };
    const env = { ...undisplayed, ...bus, HOME: home, XDG_DATA_HOME: home, XDG_RUNTIME_DIR: home };
    execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets', '--daemonize'],
      { env, input: 'tolvane', stdio: ['pipe', 'ignore', 'ignore'] });
    execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets',
      '--method', 'org.freedesktop.Secret.Service.Lock', "['/org/freedesktop/secrets/collection/login']"], { env });
    return { bus, home, stop: () => { process.kill(Number(pid)); removeTree(home); } };
  };

  test('with the keyring locked, a key given is said to last this run only, and nothing is written in clear', KEYRING,
    async () => {
      const KEY = 'sk-ant-api03-Quoll3307';
      const keyring = lockedKeyring();
      try {
        const app = await openPage({ ...ENV, ...keyring.bus });
        try {
          await giveKey(app, KEY);
          const said = await until(async () => (await app.run(NOTICES)).length && app.run(NOTICES), 'the words');
          assert.match(said[0], /^The keyring on this computer is locked, so Tolvane keeps the key only until it closes\.$/);
          assert.equal((await app.run(INVOKE, 'settings_open', {})).value.values['tolvane-demo-claude-key'], undefined);
        } finally {
          await app.quit();
        }
        assert.deepEqual(filesHolding(user, KEY), []);
        assert.deepEqual(filesHolding(keyring.home, KEY), []);
      } finally {
        keyring.stop();
      }
    });
});

describe('a flood of slow connections to the page server', () => {
  const user = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-flood-')));
  after(() => removeTree(user));

  test('a file search and a site view still work', async () => {
    fs.mkdirSync(path.join(user, 'Documents'));
    fs.writeFileSync(path.join(user, 'Documents/holiday-plan.pdf'), '%PDF-1.4\n');
    // The desktop's soft limit of 1024 descriptors, and a hard limit the app may raise it to.
    const app = await openPage({ HOME: user }, ['prlimit', '--nofile=1024:4096']);
    const sockets = [];
    const trickle = setInterval(() => sockets.forEach((s) => s.writable && s.write('x')), 2000);
    try {
      const port = Number(await app.run('return location.port'));
      for (let i = 0; i < 1100; i++) {
        const socket = net.connect(port, '127.0.0.1');
        socket.on('error', () => {});
        socket.write('GET / HTTP/1.1\r\n');
        sockets.push(socket);
      }
      await until(() => sockets.every((s) => !s.connecting), 'every connection made');
      const { value: hits } = await app.run(INVOKE, 'search_files', { query: 'holiday' });
      assert.deepEqual(hits.map((h) => h.name), ['holiday-plan.pdf']);
      await app.run(RECORD);
      await app.run(INVOKE, 'show_site', { url: `${sites.origin}/title.html`, x: 0, y: 0, w: 300, h: 200 });
      await until(async () => (await app.run('return window.__events')).some((e) => e.title === 'Second'),
        'the site view\'s page');
    } finally {
      clearInterval(trickle);
      sockets.forEach((s) => s.destroy());
      await app.quit();
    }
  });
});

describe('TOLVANE_OPEN', () => {
  test('a web address is shown once, after the first load', async () => {
    const app = await openPage({ TOLVANE_OPEN: `${sites.origin}/opened.html` });
    try {
      // The page shows what it is asked to open in the site view.
      await until(() => sites.fromSite('/opened.html') === 1, 'the site view opening it');
      await app.run('location.reload()');
      await until(() => app.run('return !!window.shellBridge && document.readyState === "complete"'), 'the reload');
      await app.run(RECORD);
      await app.run(INVOKE, 'show_site', { url: `${sites.origin}/magenta.html`, x: 0, y: 0, w: 9, h: 9 });
      await until(() => sites.fromSite('/magenta.html') > 0, 'a later site');
      assert.equal(sites.fromSite('/opened.html'), 1);
    } finally {
      await app.quit();
    }
  });
});

// Runs the binary without a driver; resolves with its exit code and standard error.
function runAlone(extraEnv, args = []) {
  return new Promise((resolve) => {
    const child = spawn(binary, args, { env: { ...env, ...extraEnv }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill(), 60000);
    child.on('exit', (code) => { clearTimeout(timer); resolve({ code, stderr }); });
  });
}

describe('start-up failures', () => {
  test('all three ports taken: the sentence, and no window', async (t) => {
    // The apps of the tests above may still be closing: wait for the ports to be free.
    const hold = async () => {
      const holders = [];
      try {
        for (const port of [42851, 42852, 42853]) {
          const server = net.createServer();
          await new Promise((resolve, reject) => { server.once('error', reject); server.listen(port, '127.0.0.1', resolve); });
          holders.push(server);
        }
        return holders;
      } catch {
        holders.forEach((s) => s.close());
        return null;
      }
    };
    const holders = await until(hold, 'the page ports', 60000, 250).catch(() => null);
    if (!holders) return t.skip('the page ports are in use on this machine');
    try {
      const { code, stderr } = await runAlone({});
      assert.notEqual(code, 0);
      assert.match(stderr, /Tolvane couldn't start its page: ports 42851 to 42853 are all taken\./);
    } finally {
      holders.forEach((s) => s.close());
    }
  });

  test('no display: the shell cannot start', async () => {
    const { code, stderr } = await runAlone({ DISPLAY: '', WAYLAND_DISPLAY: '' });
    assert.notEqual(code, 0);
    assert.match(stderr, /^Tolvane couldn't start: /m);
  });
});

describe('starting twice', () => {
  // A session bus of the test's own, as a desktop has.
  async function sessionBus() {
    const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let said = '';
    daemon.stdout.on('data', (d) => { said += d; });
    const address = await until(() => /^unix:\S+/m.exec(said)?.[0], 'the session bus');
    return { address, stop: () => daemon.kill() };
  }
  const windows = () => {
    try { return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Tolvane$'], { encoding: 'utf8' }).trim().split('\n'); } catch { return []; }
  };
  const answers = (port) => fetch(`http://127.0.0.1:${port}/index.html`).then((r) => r.ok, () => false);

  test('a second start brings the first window to the front and ends, taking no port', X_TOOLS, async () => {
    const bus = await sessionBus();
    const first = spawn(binary, [], { env: { ...env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: 'ignore' });
    try {
      await until(() => answers(42851), 'the first app\'s page');
      const [window] = await until(() => windows().length === 1 && windows(), 'its window');
      // The focus elsewhere (with no window manager, presenting a window raises and focuses it).
      const root = /Window id: (0x[0-9a-f]+)/.exec(execFileSync('xwininfo', ['-root'], { encoding: 'utf8' }))[1];
      execFileSync('xdotool', ['windowfocus', '--sync', String(Number(root))]);
      const focused = () => execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
      assert.notEqual(focused(), window);
      const { code, stderr } = await runAlone({ DBUS_SESSION_BUS_ADDRESS: bus.address });
      assert.deepEqual([code, stderr], [0, '']);
      await until(() => focused() === window, 'the first window in front');
      assert.deepEqual(windows(), [window]);
      assert.equal(await answers(42852), false, 'the second start bound a port');
      assert.equal(first.exitCode, null);
    } finally {
      first.kill();
      bus.stop();
      await new Promise((r) => (first.exitCode !== null ? r() : first.once('exit', r)));
    }
  });

  test('a later start hands its TOLVANE_OPEN and its addresses to the window there is', async () => {
    const bus = await sessionBus();
    const first = spawn(binary, [], { env: { ...env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: 'ignore' });
    try {
      await until(() => answers(42851), 'the first app\'s page');
      const later = [
        [{ TOLVANE_OPEN: `${sites.origin}/later-env.html` }, [], '/later-env.html'],
        [{}, [`${sites.origin}/later-argument.html`], '/later-argument.html'],
      ];
      for (const [extraEnv, args, opened] of later) {
        const { code, stderr } = await runAlone({ DBUS_SESSION_BUS_ADDRESS: bus.address, ...extraEnv }, args);
        assert.deepEqual([code, stderr], [0, '']);
        await until(() => sites.fromSite(opened) === 1, `${opened} in the first window's site view`);
      }
      assert.equal(await answers(42852), false, 'no second app');
      const refused = await runAlone({ DBUS_SESSION_BUS_ADDRESS: bus.address }, ['example.com']);
      assert.deepEqual([refused.code, refused.stderr], [2, "tolvane: example.com isn't a web address (http or https).\n"]);
    } finally {
      first.kill();
      bus.stop();
      await new Promise((r) => (first.exitCode !== null ? r() : first.once('exit', r)));
    }
  });
});
