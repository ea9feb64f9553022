// Typed web addresses: which texts name a site, a YouTube video and where it starts, and the addresses of
// Google and Wikipedia as they show framed in the middle of the page.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { address, framed, siteName, videoOf } from '../../../page/src/host/addresses.js';

test('what a typed text names as a web address, and what it does not', () => {
  const cases = [
    ['example.io', 'https://example.io/'],
    ['bbc.co.uk', 'https://bbc.co.uk/'],
    ['Go to Example.com/a?b=1, please!', 'https://example.com/a?b=1'],
    ['visit example.com!!', 'https://example.com/'],
    ['example.com:8080', 'https://example.com:8080/'],
    ['https://example.com/path?x=1#frag', 'https://example.com/path?x=1#frag'],
    ['www.example.com.', 'https://www.example.com/'],
    ['open youtube', 'https://www.youtube.com/'],
    ['YouTube.', 'https://www.youtube.com/'],
    ['open wikipedia', 'https://www.wikipedia.org/'],
    // File names, words with dots, other schemes and ports out of range are not addresses.
    ['notes.md', null],
    ['run.sh', null],
    ['main.py', null],
    ['résumé.pdf', null],
    ['e.g. this', null],
    ['Mr. Smith', null],
    ['version 1.2.3', null],
    ['open sesame', null],
    ['open youtube please', null],
    ['example.com/my file', null],
    ['http://example.com:80800/x', null],
    ['-bad.com', null],
    ['user@example.com', null],
    ['ftp://example.com', null],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['localhost:8080', null],
    ['a.'.repeat(5000) + 'x', null],
    ['a'.repeat(100000), null],
  ];
  assert.deepEqual(cases.map(([typed]) => [typed.slice(0, 60), address(typed)?.href ?? null]),
    cases.map(([typed, href]) => [typed.slice(0, 60), href]));
});

test('a YouTube address gives its video and start; other addresses give none', () => {
  const ID = 'dQw4w9WgXcQ';
  const cases = [
    [`https://youtu.be/${ID}?t=1m30s`, { id: ID, start: 90 }],
    [`https://www.youtube.com/watch?v=${ID}&start=1h2m3s`, { id: ID, start: 3723 }],
    [`https://m.youtube.com/shorts/${ID}`, { id: ID, start: 0 }],
    [`https://music.youtube.com/watch?v=${ID}&t=90`, { id: ID, start: 90 }],
    [`https://youtube.com/live/${ID}`, { id: ID, start: 0 }],
    [`https://www.youtube-nocookie.com/embed/${ID}?start=42`, { id: ID, start: 42 }],
    [`https://youtube.com/watch?v=${ID}&t=soon`, { id: ID, start: 0 }],
    ['https://youtube.com/watch?v=tooShort', null],
    [`https://youtube.com/embed/${ID}<script>`, null],
    [`https://notyoutube.com/watch?v=${ID}`, null],
    ['https://youtu.be/', null],
  ];
  assert.deepEqual(cases.map(([url]) => [url, videoOf(new URL(url))]), cases);
});

test('Google and Wikipedia show framed in the forms that allow it; look-alike hosts do not', () => {
  const cases = [
    ['https://google.com/search?q=cats', 'https://www.google.com/search?q=cats&igu=1'],
    ['https://www.google.co.uk/', 'https://www.google.com/webhp?igu=1'],
    ['https://www.google.de/maps?daddr=Paris', 'https://maps.google.com/maps?output=embed&q=Paris'],
    ['https://maps.google.com/maps?saddr=Rome&daddr=Paris',
      'https://maps.google.com/maps?output=embed&saddr=Rome&daddr=Paris'],
    ['https://google.com/maps/place/Caf%C3%A9+de+Flore',
      'https://www.google.com/maps?output=embed&q=Caf%C3%A9+de+Flore'],
    ['https://google.com/maps/place/%E0%A4%A', 'https://www.google.com/maps?output=embed&q=%25E0%25A4%25A'],
    ['http://en.wikipedia.org:8080/wiki/Kite#History', 'https://en.wikipedia.org/wiki/Kite#History'],
    ['https://google.com/imghp', null],
    ['https://google.com/search', null],
    ['https://google.com/maps', null],
    ['https://evilgoogle.com/', null],
    ['https://google.evil.com/', null],
    ['https://wikipedia.org.evil.com/', null],
    ['https://notwikipedia.org/', null],
    ['https://example.com/', null],
    ['ftp://google.com/', null],
    ['not a url', null],
  ];
  assert.deepEqual(cases.map(([url]) => [url, framed(url)]), cases);
  assert.deepEqual(['google.com', 'de.wikipedia.org', 'example.com'].map(siteName),
    ['Google', 'Wikipedia', 'example.com']);
});
