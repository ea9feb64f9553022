// Claude's tools, each used in a real tool round: what it answers Claude, what it shows, what it lists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApi, openWithApi, stream, ev, reply, saying } from './claude-fixture.mjs';
import { PLAYER } from './answers-fixture.mjs';

const { api, browser } = sharedApi();

// Runs the uses [name, input, expected result] in one round and returns the results sent back.
async function round(host, uses) {
  const from = api.posts().length;
  api.reply(stream(reply(uses.map(([name, input], i) => ev.tool(i, 'tu_' + i, name, [JSON.stringify(input)])), 'tool_use')),
    stream(saying('Done.')));
  await host.send('do things');
  await host.words('a' + (await host.calls('aiStart')).length);
  return api.posts()[from + 1].body.messages.at(-1).content.map((r) => r.content);
}

test('in a browser: each tool\'s work, its refusals, and only the work in Actions', async () => {
  const host = await openWithApi(browser, { connected: true, refuseTabs: true });
  const video = [
    ['set_volume', { percent: 30 }, 'Nothing is playing.'],
    ['play_youtube', { video_id: 'abcdefghij', title: 'x' }, "That isn't a YouTube video ID (11 letters, digits, - or _)."],
    ['play_youtube', { video_id: 'abcdefghijkl', title: 'x' }, "That isn't a YouTube video ID (11 letters, digits, - or _)."],
    ['play_youtube', { video_id: 'abc$efghijk', title: 'x' }, "That isn't a YouTube video ID (11 letters, digits, - or _)."],
    ['play_youtube', { video_id: ' dQw4w9WgXcQ ', title: 'A song', start: 42.7 }, "Playing between the sidebars. (If its owner doesn't allow it to play on other sites, YouTube says so there.)"],
  ];
  assert.deepEqual(await round(host, video), video.map((u) => u[2]));
  const player = await host.page.waitForFunction(() => document.getElementById('demo-view')?.getAttribute('src'));
  assert.match(await player.jsonValue(), /\/embed\/dQw4w9WgXcQ\?.*start=42/);
  const uses = [
    ['set_volume', { percent: 130 }, 'The volume is 100%.'],
    ['show_map', { place: 'Oslo', west: 10, south: 59, east: 10, north: 60 }, "That box isn't west < east, south < north, in degrees."],
    ['show_map', { place: 'Oslo', west: 10, south: 59, east: 11, north: 91 }, "That box isn't west < east, south < north, in degrees."],
    ['show_map', { place: 'Oslo', west: 10.6, south: 59.8, east: 10.9, north: 60 }, 'The map of Oslo is on the screen.'],
    ['show_page', { title: 'Plan', markdown: '# Day 1\n\n<img src=x onerror=alert(1)>' }, "It's on the screen."],
    ['open_website', { url: 'example.org' }, "That isn't a full web address, with http or https."],
    ['open_website', { url: 'javascript:alert(1)' }, "That isn't a full web address, with http or https."],
    ['open_website', { url: 'https://en.wikipedia.org/wiki/Oslo' }, "en.wikipedia.org is on the screen, in the middle: they can scroll it and type in it (you can't see or use it from here)."],
    ['open_website', { url: 'https://www.example.org/a?b=<c>', title: 'Example' }, 'A link to example.org is on the screen (it opens in a new tab).'],
    ['open_message', { id: 'm2' }, "It's on the screen."],
    ['open_message', { id: 'm99' }, "There's no message m99."],
    ['open_file', { name: 'beach.JPG' }, "It's on the screen."],
    ['open_file', { name: 'Nope.txt' }, "There's no file called Nope.txt."],
    ['make_timer', { minutes: 0 }, 'A 10-minute timer is on the screen, with Start and Reset.'],
    ['make_timer', { minutes: 500 }, 'A 180-minute timer is on the screen, with Start and Reset.'],
    ['set_name', { name: 'Zoë 123' }, 'Kept: the greeting calls them Zoë now.'],
    ['set_name', { name: '' }, 'Forgotten.'],
    ['set_place', { place: 'São Paulo, BR!' }, 'Kept: São Paulo, BR.'],
    ['set_place', { place: '1234 #$' }, "Forgotten: their time zone's city is used."],
    ['close', {}, 'Closed.'],
    ['close', {}, 'Nothing was open.'],
    ['fly', {}, "There's no tool called fly here."],
  ];
  assert.deepEqual(await round(host, uses), uses.map((u) => u[2]));
  assert.deepEqual((await host.done()), [
    'Played “A song” on YouTube', 'Set the volume to 100%', 'Opened openstreetmap.org', 'Showed “Plan”',
    'Opened en.wikipedia.org', 'Showed a link to example.org', 'Opened the message from Vela Tesk', 'Opened Beach.jpg',
    'Made a timer', 'Made a timer', 'Set your name to Zoë', 'Forgot your name', 'Set your place to São Paulo, BR', 'Forgot your place',
  ]);
  const frames = (await host.calls('mode')).map((c) => c.args[1]).filter(Boolean);
  assert.ok(frames.includes('Map of Oslo') && frames.includes('Plan'), String(frames));
  assert.equal(await host.kept('tolvane-demo-place'), null);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('"play X at 30 %" in one round: the volume set right after the play goes to that video', async () => {
  const host = await openWithApi(browser, { connected: true });
  await host.context.route('https://www.youtube-nocookie.com/**', (route) => route.fulfill({ contentType: 'text/html', body: PLAYER }));
  assert.deepEqual(await round(host, [
    ['play_youtube', { video_id: 'dQw4w9WgXcQ', title: 'A song' }],
    ['set_volume', { percent: 30 }],
  ]), ["Playing between the sidebars. (If its owner doesn't allow it to play on other sites, YouTube says so there.)", 'The volume is 30%.']);
  assert.deepEqual(await host.done(), ['Played “A song” on YouTube', 'Set the volume to 30%']);
  // The stand-in player reports itself once asked; the volume follows.
  await host.page.waitForFunction(() => document.getElementById('demo-view')?.src.startsWith('https://'));
  const frame = await (await host.page.$('#demo-view')).contentFrame();
  await frame.waitForFunction(() => (window.got || []).some((m) => m.event === 'command' && m.func === 'setVolume' && m.args[0] === 30));
  await host.close();
});

test('the link page for a site that cannot show is text, with a safe link', async () => {
  const host = await openWithApi(browser, { connected: true, refuseTabs: true });
  await round(host, [['open_website', { url: 'https://www.example.org/a?b="<c>', title: '<b>Example</b>' }]]);
  const view = await host.page.evaluate(() => document.getElementById('demo-view').getAttribute('srcdoc'));
  assert.match(view, /<h1 class="title">&lt;b&gt;Example&lt;\/b&gt;<\/h1>/);
  assert.match(view, /On Tolvane, example\.org opens right here, and Claude uses it for you\./);
  assert.match(view, /<a href="https:\/\/www\.example\.org\/a\?b=%22%3Cc%3E" target="_blank" rel="noopener noreferrer">Open example\.org in a new tab<\/a>/);
  await host.close();
});

test('in the app: the computer\'s files through the shell, any site in the middle, no demo tools', async () => {
  const hit = { name: 'Taxes 2025.pdf', path: '/home/robin/Documents/Taxes 2025.pdf', kind: 'document', where: '~/Documents', ts: 1700000000 };
  const host = await openWithApi(browser, { connected: true, app: true, shell: { search_files: [hit], open_file: 'Taxes 2025.pdf' } });
  const results = await round(host, [
    ['find_files', { query: 'taxes 2025' }],
    ['open_file', { path: hit.path }],
    ['open_website', { url: 'https://news.example.com/today' }],
  ]);
  const found = JSON.parse(results[0]);
  assert.deepEqual(found.map((h) => [h.name, h.where, h.kind, h.path]), [[hit.name, hit.where, hit.kind, hit.path]]);
  assert.match(found[0].changed, /2023/);
  assert.deepEqual(results.slice(1), ['Taxes 2025.pdf is open, in its own app (not on this screen).',
    "news.example.com is on the screen, in the middle: they can scroll it and type in it (you can't see or use it from here)."]);
  assert.deepEqual((await host.shell('show_site')).map((s) => s.args.url), ['https://news.example.com/today']);
  const tools = api.posts().at(-1).body.tools.map((t) => t.name);
  assert.deepEqual(tools, ['play_youtube', 'show_map', 'show_page', 'open_website', 'make_timer', 'set_volume', 'close',
    'set_name', 'set_place', 'find_files', 'open_file', 'web_search']);
  assert.match(api.posts().at(-1).body.system[0].text, /Right now you're in the Tolvane app on their Linux computer/);

  await host.answerShell({ search_files: [], open_file: { reject: "Tolvane doesn't open programs or scripts." } });
  assert.deepEqual(await round(host, [['find_files', { query: 'nothing like it' }], ['open_file', { path: '/usr/bin/evil.sh' }]]),
    ['Nothing on this computer has “nothing like it” in its name.', "Tolvane doesn't open programs or scripts."]);
  await host.answerShell({ search_files: { reject: 'The search stopped.' } });
  assert.deepEqual(await round(host, [['find_files', { query: 'x' }]]), ["That didn't work: The search stopped."]);
  assert.deepEqual((await host.done()).filter((d) => d.startsWith('Opened')).sort(), ['Opened Taxes 2025.pdf', 'Opened news.example.com']);
  await host.close();
});
