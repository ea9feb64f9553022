// The better ear's sound: the quiet at either end of a thing said cut to a fifth of a second, never the speech.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { trimmed } = await import('../../../page/src/host/voice/better-ear.js');

const RATE = 16000;
// A sound of stretches: [seconds, loudness] each, a tone at that loudness over a faint hiss.
function sound(stretches) {
  const parts = stretches.map(([seconds, loud]) => Float32Array.from({ length: seconds * RATE },
    (_, i) => loud * Math.sin(i / 8) + 0.002 * Math.sin(i * 1.7)));
  const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => { out.set(p, at); return at + p.length; }, 0);
  return out;
}

test('the quiet at either end is cut to a fifth of a second; soft speech and quiet inside stay', () => {
  const cases = [
    // stretches, seconds kept
    [[[0.5, 0], [1, 0.5], [0.8, 0]], 1.4],                  // the recogniser's lead-in and its closing silence
    [[[0.5, 0], [1, 0.5], [0.3, 0.03], [0.8, 0]], 1.7],     // a soft ending, a sixteenth as loud, is speech
    [[[0.5, 0], [0.5, 0.5], [0.6, 0], [0.5, 0.4], [0.5, 0]], 2.0],  // a pause between words stays
    [[[1, 0.5]], 1],                                         // all speech: all kept
    [[[1, 0]], 1],                                           // nothing said: nothing cut
  ];
  for (const [stretches, seconds] of cases) {
    assert.ok(Math.abs(trimmed(sound(stretches)).length / RATE - seconds) < 0.03, JSON.stringify(stretches));
  }
  assert.equal(trimmed(new Float32Array(100)).length, 100);  // shorter than a stretch
});
