// The server-sent-events reader: events split anywhere (inside a character, between "\r" and "\n"), data lines
// joined, and what is not JSON skipped. A skipped event comes out as null, which the stream's reader ignores.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EVENT_MAX, OVERSIZED, sseReader } from '../../../page/src/host/answerers/sse.js';

const bytes = (text) => new TextEncoder().encode(text);

// Every event read from the pieces, in order, the end included.
function read(pieces) {
  const reader = sseReader();
  const events = pieces.flatMap((piece) => reader.feed(piece));
  return events.concat(reader.end()).filter((e) => e !== null);
}

// Characters of two, three and four bytes; CRLF line ends; a comment; an event of two data lines; data that is
// not JSON; a last event with no blank line after it.
const STREAM = 'event: a\r\ndata: {"t":"é€𝒜😀"}\r\n\r\n: ping\r\n\r\nevent: b\ndata: {"n":\r\ndata: 1}\r\n\r\n' +
  'data: not json\n\ndata:{"x":"\\r\\n"}\n\ndata: {"last":true}';
const EVENTS = [{ t: 'é€𝒜😀' }, { n: 1 }, { x: '\r\n' }, { last: true }];

test('a stream read whole gives its events: data lines joined, comments and non-JSON skipped', () => {
  assert.deepEqual(read([bytes(STREAM)]), EVENTS);
  assert.deepEqual(read([STREAM]), EVENTS, 'text in place of bytes');
  assert.deepEqual(read([bytes('data: {"a":1}\n\n\n\ndata: {"b":2}\n\n')]), [{ a: 1 }, { b: 2 }]);
  assert.deepEqual(read([bytes('data: 7\n\ndata: "seven"\n\n')]), [7, 'seven']);
  assert.deepEqual(read([]), []);
});

test('cut anywhere, inside a character or between "\\r" and "\\n", the events are the same', () => {
  const whole = bytes(STREAM);
  const cuts = [];
  for (let i = 0; i <= whole.length; i++) {
    // One cut anywhere, and two cuts near each other: both inside one character, or around one line end.
    for (let j = i; j <= Math.min(i + 4, whole.length); j++) cuts.push([i, j]);
  }
  const wrong = cuts.map(([i, j]) => [i, j, read([whole.subarray(0, i), whole.subarray(i, j), whole.subarray(j)])])
    .filter(([, , events]) => JSON.stringify(events) !== JSON.stringify(EVENTS));
  assert.deepEqual(wrong, []);
  assert.deepEqual(read(Array.from(whole, (b) => new Uint8Array([b]))), EVENTS, 'a byte at a time');
});

test('events come out as soon as their blank line is in, and not before', () => {
  const reader = sseReader();
  assert.deepEqual(reader.feed(bytes('data: {"a":1}\r')), []);
  assert.deepEqual(reader.feed(bytes('\n')), []);
  assert.deepEqual(reader.feed(bytes('\r')), []);
  assert.deepEqual(reader.feed(bytes('\ndata: {"b"')), [{ a: 1 }]);
  assert.deepEqual(reader.feed(bytes(':2}\n\n')), [{ b: 2 }]);
  assert.deepEqual(reader.end(), []);
});

test('bytes that are not UTF-8, and a character cut off at the end, read as replacement characters', () => {
  assert.deepEqual(read([new Uint8Array([...bytes('data: "'), 0xff, ...bytes('"\n\n')])]), ['\ufffd']);
  assert.deepEqual(read([bytes('data: "'), new Uint8Array([0xf0, 0x9f]), bytes('x"\n\n')]), ['\ufffdx']);
  assert.deepEqual(read([bytes('data: "a'), new Uint8Array([0xe2, 0x82])]), []);
});

test('a large event in network-sized pieces, and many small events a byte at a time', () => {
  const big = 'x'.repeat(1 << 20);
  const whole = bytes('data: {"big":"' + big + '"}\n\n');
  const pieces = [];
  for (let at = 0; at < whole.length; at += 16384) pieces.push(whole.subarray(at, at + 16384));
  assert.deepEqual(read(pieces), [{ big }]);

  const many = bytes(Array.from({ length: 2000 }, (_, i) => `data: {"i":${i}}\r\n\r\n`).join(''));
  const events = read(Array.from(many, (b) => new Uint8Array([b])));
  assert.deepEqual(events.map((e) => e.i), Array.from({ length: 2000 }, (_, i) => i));
});

// The work of a feed is its own piece's length: a long event in small pieces, and the same event whole, read
// in CPU times of the same order (the old reader copied all it waited on with every piece: 1 MB in
// 100-byte pieces took seconds).
test('a long event in small pieces costs about what it costs whole', () => {
  const whole = bytes('data: {"big":"' + 'y'.repeat(1 << 20) + '"}\n\n');
  const cpu = (pieces) => {
    const t = process.cpuUsage();
    const events = read(pieces);
    const used = process.cpuUsage(t);
    assert.equal(events.length, 1);
    return (used.user + used.system) / 1000;
  };
  const small = [];
  for (let at = 0; at < whole.length; at += 100) small.push(whole.subarray(at, at + 100));
  const once = cpu([whole]);
  const inPieces = cpu(small);
  assert.ok(inPieces < Math.max(50 * once, 400), `${inPieces} ms in pieces, ${once} ms whole`);
});

test('an event larger than the most one may hold is read as too large, and the events after it as they are', () => {
  const big = 'data: {"t":"' + 'x'.repeat(EVENT_MAX) + '"}';
  const pieces = ['data: {"a":1}\n\n', ...big.match(/[^]{1,65536}/g), '\n', '\ndata: {"b":2}\n\n'];
  assert.deepEqual(read(pieces.map(bytes)), [{ a: 1 }, OVERSIZED, { b: 2 }]);
  assert.deepEqual(read([big]), [OVERSIZED], 'one with no blank line after it');
  assert.deepEqual(read(['data: {"t":"' + 'x'.repeat(EVENT_MAX - 20) + '"}\n\n']).map((e) => e.t.length), [EVENT_MAX - 20]);
});
