// The middle: what is open, where it lies, when it is put away or closed; in the app, the site view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open } from './host-fixture.mjs';

const browser = sharedBrowser();

const modes = async (host) => (await host.calls('mode')).map((c) => c.args);
const commands = async (host) => (await host.shell()).map((c) => c.command).filter((c) => c !== 'about');

test('a page shows before the hole is known, is placed when it comes, put away by words, then closed', async () => {
  const host = await open(browser);
  await host.post({ type: 'close_content', pause: true });       // nothing open: nothing changes
  await host.post({ type: 'open_file', path: 'beach' });
  await host.waitFor('mode');
  // No hole was known when it showed: the screen reports one at once, and the page is laid there.
  await host.frame.waitForFunction(() => document.getElementById('demo-view').style.left !== '');
  let view = await host.viewFrame();
  assert.equal(view.display, 'block');

  await host.post({ type: 'hole', x: 40, y: 50, w: 600, h: 400 });
  await host.frame.waitForFunction(() => document.getElementById('demo-view').style.left === '40px');
  view = await host.viewFrame();
  assert.deepEqual([view.left, view.top, view.width, view.height], ['40px', '50px', '600px', '400px']);

  // Escape inside a page the host wrote makes the middle fill the screen, instead of reaching the page.
  const inside = await (await host.frame.$('#demo-view')).contentFrame();
  await inside.click('.image');
  await host.page.keyboard.press('Escape');
  await host.waitFor('toggleFull');

  await host.post({ type: 'send', text: 'what do you think about that' });
  await host.answer('a1');
  view = await host.viewFrame();
  assert.equal(view.display, 'none');                              // out of sight, still loaded
  assert.deepEqual(await modes(host), [['content', 'Beach.jpg'], ['chat']]);

  await host.post({ type: 'close_content', pause: false });
  await host.frame.waitForFunction(() => !document.getElementById('demo-view'));
  await host.post({ type: 'close_content', pause: true });
  await host.post({ type: 'send', text: 'google.com' });
  await host.answer('a2');
  // A turn that shows something keeps it in sight; nothing else changed the mode.
  assert.deepEqual((await modes(host)).slice(2), [['content', 'Google']]);
  assert.equal((await host.viewFrame()).display, 'block');
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, a site opens in the site view, follows the hole, and steps aside for sheets', async () => {
  const host = await open(browser, { setting: 'app' });
  await host.post({ type: 'send', text: 'example.io:8080/x' });
  await host.answer('a1');
  const [shown] = await host.shell('show_site');
  assert.equal(shown.args.url, 'https://example.io:8080/x');
  assert.equal(await host.viewFrame(), null);

  await host.post({ type: 'hole', x: 300, y: 60, w: 700, h: 500 });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'place_site' && c.args.x === 300));
  // The same hole again places nothing; a new one does.
  await host.post({ type: 'hole', x: 300, y: 60, w: 700, h: 500 });
  await host.post({ type: 'hole', x: 300, y: 60, w: 700, h: 420 });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'place_site' && c.args.h === 420));
  assert.deepEqual((await host.shell('place_site')).map((c) => c.args.h).filter((h) => h === 500 || h === 420),
    [500, 420]);
  // The screen says when a sheet or a held message's menu covers the middle, and when nothing does.
  await host.post({ type: 'covered', on: true });
  await host.post({ type: 'covered', on: false });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'unhide_site'));
  assert.deepEqual((await commands(host)).filter((c) => c.endsWith('hide_site')), ['hide_site', 'unhide_site']);

  // Words put the site away; a sheet then sends nothing, and "close" closes it.
  await host.post({ type: 'send', text: 'thanks' });
  await host.answer('a2');
  await host.post({ type: 'covered', on: true });
  await host.post({ type: 'covered', on: false });
  await host.post({ type: 'close_content', pause: true });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'close_site'));
  assert.deepEqual((await commands(host)).filter((c) => c.endsWith('_site') && c !== 'place_site'),
    ['show_site', 'hide_site', 'unhide_site', 'hide_site', 'close_site']);
  assert.deepEqual((await modes(host)).map((m) => m[0]), ['content', 'chat']);
  await host.close();
});

test('in the app, the shell\'s events retitle, record downloads and open addresses; links open in the middle', async () => {
  const host = await open(browser, { setting: 'app' });
  await host.post({ type: 'send', text: 'en.wikipedia.org/wiki/Kite' });
  await host.answer('a1');
  await host.frame.evaluate(() => {
    window.tolvaneApp({ title: '  ' });
    window.tolvaneApp({ title: 'Kite - Wikipedia '.repeat(8) });
    window.tolvaneApp({ downloaded: 'kite plans.pdf', ok: true });
    window.tolvaneApp({ downloaded: '', ok: false });
    window.tolvaneApp('{"open":"https://example.io/"}');
    window.tolvaneApp({ open: 'file:///etc/passwd' });
  });
  await host.post({ type: 'scroll_open', how: 'page_down' });
  await host.waitFor('done', 3);
  const titles = (await modes(host)).map((m) => m[1]);
  assert.equal(titles[1].length, 80);
  assert.ok(titles[1].startsWith('Kite - Wikipedia') && titles[1].endsWith('…'));
  assert.deepEqual((await host.calls('done')).map((c) => c.args[0].text).slice(1),
    ['Downloaded kite plans.pdf to Downloads', 'Couldn\'t download ']);

  await host.frame.evaluate(() => {
    const a = document.createElement('a');
    a.href = 'https://example.io/linked';
    a.id = 'outside-link';
    a.textContent = 'a link';
    document.body.appendChild(a);
  });
  await host.frame.click('#outside-link');
  await host.frame.waitForFunction(() => window.__shell.filter((c) => c.command === 'show_site').length === 2);
  assert.deepEqual((await host.shell('show_site')).map((c) => c.args.url),
    ['https://en.wikipedia.org/wiki/Kite', 'https://example.io/linked']);
  assert.match(host.frame.url(), /\/index\.html$/);                 // the page itself stayed
  assert.deepEqual((await host.shell('site_media')).map((c) => c.args), [{ action: 'scroll_page_down' }]);
  await host.close();
});

test('in the app, a site the shell refuses brings the conversation back with its reason', async () => {
  const host = await open(browser, { setting: 'app', shell: { show_site: { reject: 'Only web addresses (http or https) open here.' } } });
  await host.post({ type: 'send', text: 'example.io' });
  await host.waitFor('notice');
  assert.deepEqual((await host.calls('notice')).map((c) => c.args), [['That didn\'t open: Only web addresses (http or https) open here.', 'warn']]);
  assert.deepEqual((await modes(host)).map((m) => m[0]), ['content', 'chat']);
  await host.close();
});

test('in the app, a site is said to be there once its load ends; a load that fails is said instead, in words and Actions', async () => {
  const host = await open(browser, { setting: 'app', shell: { siteLoads: false } });
  const tell = (m) => host.frame.evaluate((e) => window.tolvaneApp(e), m);
  const shown = (n) => host.frame.waitForFunction((k) => window.__shell.filter((c) => c.command === 'show_site').length === k, n);
  const done = async () => (await host.calls('done')).map((c) => c.args[0].text);

  // Offline: the first load fails before any of the site comes, then the engine's error page ends its own load.
  await host.post({ type: 'send', text: 'open wikipedia' });
  await shown(1);
  await tell({ failed: 'https://www.wikipedia.org/', why: 'the network can\'t be reached' });
  await tell({ url: 'https://www.wikipedia.org/' });
  assert.equal(await host.answer('a1'), 'I couldn\'t open wikipedia.org: the network can\'t be reached.');
  assert.deepEqual(await done(), ['Couldn\'t open wikipedia.org: the network can\'t be reached']);
  assert.deepEqual((await modes(host)).map((m) => m[0]), ['content', 'chat']);
  assert.equal((await host.shell('close_site')).length, 1);

  // A load that ends is the site shown; a later page of it that fails is the site's to show.
  await host.post({ type: 'send', text: 'example.io' });
  await shown(2);
  await tell({ url: 'https://example.io/' });
  assert.match(await host.answer('a2'), /^Here's example\.io\. Click in it to type/);
  await tell({ failed: 'https://example.io/next', why: 'the site refused the connection' });
  assert.deepEqual((await done()).slice(1), ['Opened example.io']);

  // A site no answer waits for (an address handed over by the shell): the conversation comes back and says why.
  await tell({ open: 'https://example.io/away' });
  await shown(3);
  await tell({ failed: 'https://example.io/away', why: 'the site refused the connection' });
  await host.waitFor('notice');
  assert.deepEqual((await host.calls('notice')).map((c) => c.args),
    [['I couldn\'t open example.io: the site refused the connection.', 'warn']]);
  assert.deepEqual((await done()).slice(2), ['Couldn\'t open example.io: the site refused the connection']);
  assert.deepEqual((await modes(host)).map((m) => m[0]), ['content', 'chat', 'content', 'content', 'chat']);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('in the app, a site still loading after a while is said to be opening, and its failure later is said by itself', async () => {
  const host = await open(browser, { setting: 'app', shell: { siteLoads: false }, timers: true });
  await host.post({ type: 'send', text: 'example.io' });
  await host.frame.waitForFunction(() => window.__shell.some((c) => c.command === 'show_site'));
  await host.page.clock.runFor(8000);
  assert.equal(await host.answer('a1'), 'Opening example.io…');
  assert.deepEqual(await host.calls('done'), []);
  await host.frame.evaluate(() => window.tolvaneApp({ failed: 'https://example.io/', why: 'the site took too long to answer' }));
  await host.waitFor('notice');
  assert.deepEqual((await host.calls('notice')).map((c) => c.args[0]), ['I couldn\'t open example.io: the site took too long to answer.']);
  assert.deepEqual((await host.calls('done')).map((c) => c.args[0].text), ['Couldn\'t open example.io: the site took too long to answer']);
  await host.close();
});
