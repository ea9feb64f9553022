// A model's download that failed: the network not reached, told apart from every other failure (no room, no
// memory, a file refused), from the errors the browsers give.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { unreached } = await import('../../../page/src/host/model-kit.js');

test('a request that got no answer is the network not reached; room, memory and refused files are not', () => {
  const cases = [
    [new TypeError('Failed to fetch'), true],                                   // Chromium
    [new TypeError('Load failed'), true],                                       // WebKit, as in the app
    [new TypeError('NetworkError when attempting to fetch resource.'), true],   // Firefox
    [new TypeError('The network connection was lost.'), true],
    [new DOMException('The quota has been exceeded.', 'QuotaExceededError'), false],
    [new RangeError('Array buffer allocation failed'), false],
    [new Error('Could not locate file: "onnx/encoder_model.onnx".'), false],
    [new TypeError('lib.pipeline is not a function'), false],
    [new Error('Failed to fetch'), false],                                      // not the browser's own failure
    ['Load failed', false],
    [null, false],
  ];
  assert.deepEqual(cases.map(([e]) => [e, unreached(e)]), cases);
});

test('with the browser offline, any failure is the network not reached', (t) => {
  t.after(() => { delete navigator.onLine; });
  navigator.onLine = false;
  assert.equal(unreached(new Error('Could not locate file')), true);
});
