// Typed addresses in a browser tab: which texts are addresses, and what shows for each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open, linkOf } from './host-fixture.mjs';

const browser = sharedBrowser();

// What the middle shows: a framed address, a video with its start, or the address a link page offers.
function shown(view) {
  if (!view) return null;
  if (view.src) {
    const u = new URL(view.src);
    return u.hostname === 'www.youtube-nocookie.com' ? `video ${u.pathname.slice(7)} from ${u.searchParams.get('start')}` : view.src;
  }
  return 'link ' + linkOf(view.srcdoc);
}

const NOT_AN_ADDRESS = null;
const CASES = [
  ['notes.md', NOT_AN_ADDRESS],
  ['run.sh', NOT_AN_ADDRESS],
  ['main.py', NOT_AN_ADDRESS],
  ['open sesame', NOT_AN_ADDRESS],
  ['open youtube please', NOT_AN_ADDRESS],
  // Not an address as typed, but a site named first: the written answers open it.
  ['example.com/my file', 'link https://example.com/my'],
  ['example.io', 'link https://example.io/'],
  ['bbc.co.uk', 'link https://bbc.co.uk/'],
  ['Go to Example.com/a?b=1, please!', 'link https://example.com/a?b=1'],
  ['example.com:8080', 'link https://example.com:8080/'],
  ['http://example.com:80800/x', 'link http://example.com/'],
  ['open youtube', 'link https://www.youtube.com/'],
  ['youtube', 'link https://www.youtube.com/'],
  ['google.com/search?q=cats', 'https://www.google.com/search?q=cats&igu=1'],
  ['google.co.uk', 'https://www.google.com/webhp?igu=1'],
  ['https://www.google.de/maps?daddr=Paris', 'https://maps.google.com/maps?output=embed&q=Paris'],
  ['maps.google.com/maps?saddr=Rome&daddr=Paris', 'https://maps.google.com/maps?output=embed&saddr=Rome&daddr=Paris'],
  ['google.com/maps/place/Caf%C3%A9+de+Flore', 'https://www.google.com/maps?output=embed&q=Caf%C3%A9+de+Flore'],
  ['google.com/imghp', 'link https://google.com/imghp'],
  ['http://en.wikipedia.org:8080/wiki/Kite#History', 'https://en.wikipedia.org/wiki/Kite#History'],
  ['youtu.be/dQw4w9WgXcQ?t=1m30s', 'video dQw4w9WgXcQ from 90'],
  ['https://www.youtube.com/watch?v=dQw4w9WgXcQ&start=1h2m3s', 'video dQw4w9WgXcQ from 3723'],
  ['m.youtube.com/shorts/dQw4w9WgXcQ', 'video dQw4w9WgXcQ from 0'],
  ['youtube.com/watch?v=tooShort', 'link https://youtube.com/watch?v=tooShort'],
];

// What the middle shows once it shows `expected`, or after a generous wait: the words may come before
// the middle changes (a video opens only after the player's sound check).
async function middle(host, expected) {
  for (const deadline = Date.now() + 30000; ;) {
    const view = await host.viewFrame();
    const seen = view && view.display !== 'none' ? shown(view) : null;
    if (seen === expected || Date.now() > deadline) return seen;
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('typed texts: addresses open their site, anything else is answered in words', async () => {
  const host = await open(browser, { refuseTabs: true });
  for (const [i, [typed, expected]] of CASES.entries()) {
    await host.post({ type: 'send', text: typed });
    const words = await host.answer('a' + (i + 1));
    assert.equal(await middle(host, expected), expected, typed);
    if (expected === NOT_AN_ADDRESS) assert.ok(words.trim(), typed);
  }
  assert.deepEqual(host.outside, []);
  await host.close();
});

test('a refused new tab leaves a link page, named and noted, and says so', async () => {
  const host = await open(browser, { refuseTabs: true });
  await host.post({ type: 'send', text: 'open bbc.co.uk/news' });
  assert.equal(await host.answer('a1'), 'Your browser stopped the new tab, so bbc.co.uk is a click away, on the screen. (Most sites can\'t show inside this page; on a Tolvane they open right here.)');
  const [[entry]] = (await host.calls('done')).map((c) => c.args);
  assert.equal(entry.text, 'Showed a link to bbc.co.uk');
  assert.match((await host.viewFrame()).srcdoc, /<p class="demo-note">On Tolvane, bbc\.co\.uk opens right here\. Most sites can&#39;t show inside this page\.<\/p>/);

  await host.post({ type: 'send', text: 'en.wikipedia.org/wiki/Kite' });
  assert.equal(await host.answer('a2'), 'Here\'s Wikipedia. Click in it to type, and scroll it as you\'d scroll any page.');
  assert.deepEqual((await host.calls('mode')).map((c) => c.args).at(-1), ['content', 'Wikipedia']);
  await host.close();
});
