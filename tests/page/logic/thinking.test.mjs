// Thinking kept out of an answer's words: <think> tags cut anywhere between pieces, and the white space
// between the thinking an answer begins with and its first word.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { thinkingFilter } from '../../../page/src/host/answerers/thinking.js';

const run = (pieces) => {
  const filter = thinkingFilter();
  const out = pieces.map(filter);
  return { said: out.map((o) => o.said).join(''), thought: out.map((o) => o.thought).join(''), first: out };
};

test('thinking in tags is kept out of the words, wherever the pieces are cut', () => {
  const text = '<think>\nThey greet me. Answer <b>warmly</b>.\n</think>\n\nHello <there>, friend.';
  const whole = run([text]);
  assert.deepEqual([whole.said, whole.thought], ['Hello <there>, friend.', '\nThey greet me. Answer <b>warmly</b>.\n']);
  for (let i = 0; i <= text.length; i++) {
    for (let j = i; j <= Math.min(i + 9, text.length); j++) {
      const cut = run([text.slice(0, i), text.slice(i, j), text.slice(j)]);
      assert.deepEqual([cut.said, cut.thought], [whole.said, whole.thought], `cut at ${i} and ${j}`);
    }
  }
});

test('words show only once they are words: nothing of a tag or of the thinking shows first', () => {
  const { first } = run(['<thi', 'nk>hm', 'm</th', 'ink>', '\n\n', 'Hi', ' <', 'b>']);
  assert.deepEqual(first.map((o) => o.said), ['', '', '', '', '', 'Hi', ' ', '<b>']);
});

test('words with no thinking, and thinking later in an answer, keep their own white space', () => {
  assert.equal(run(['  Plain', ' words.']).said, '  Plain words.');
  assert.equal(run(['Yes <think>why</think> and no.']).said, 'Yes  and no.');
  assert.equal(run(['<think>never closed']).said, '');
});
