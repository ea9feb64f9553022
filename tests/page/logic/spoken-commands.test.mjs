// Which things heard are commands: the grammar's phrases with their slots filled, as the app's recognizer gives
// them. Only these go as heard; anything else waits for the better ear when there is one.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inGrammar } from '../../../page/src/host/voice/app-ears.js';

test('a command with its slots filled is one; near misses, extra words and free speech are not', () => {
  const cases = [
    ['set a timer for five minutes', true],
    ['set a timer for twenty five minutes', true],
    ["what's the weather in rome tomorrow", true],
    ['What\'s the weather in  Rome?', true],  // case, spaces and marks as the recognizer leaves them out
    ['open youtube', true],
    ['close it', true],
    ['directions from rome to berlin', true],
    ['play some', false],
    ['open youtube please', false],
    ['set a timer for many minutes', false],
    ["what's the weather in atlantis", false],
    ['what is the tallest mountain in africa', false],
    ['write my sister a birthday message', false],
    ['', false],
    ['.*', false],
  ];
  for (const [heard, command] of cases) assert.equal(inGrammar(heard), command, heard);
});
