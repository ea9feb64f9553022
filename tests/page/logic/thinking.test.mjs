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

// Pieces through a filter whose answer begins inside its thinking, its end included.
const runUnopened = (pieces, unopened = true) => {
  const filter = thinkingFilter(unopened);
  const out = [...pieces.map(filter), filter.end()];
  return { said: out.map((o) => o.said).join(''), thought: out.map((o) => o.thought).join(''), unopened: filter.unopened };
};

test('an answer that begins inside its thinking shows only what follows "</think>"', () => {
  const cases = [
    [['The user asks.', ' Keep it short.\n</th', 'ink>\n\nHello', '.'], 'Hello.', 'The user asks. Keep it short.\n'],
    [['Plain words, no thinking', ' after all.'], 'Plain words, no thinking after all.', 'Plain words, no thinking after all.'],
    [['Ends on <', '/thi'], 'Ends on </thi', 'Ends on '],
    [['Hm.</think>Yes <think>why</think>no.'], 'Yes no.', 'Hm.why'],
  ];
  for (const [pieces, said, thought] of cases) {
    assert.deepEqual([runUnopened(pieces).said, runUnopened(pieces).thought], [said, thought], pieces.join('|'));
  }
});

test('a closing tag with none open before it is never shown, and marks the filter for the next answer', () => {
  assert.deepEqual(runUnopened(['Thinking here.</thi', 'nk>\n\nHi.'], false), { said: 'Thinking here.\n\nHi.', thought: '', unopened: true });
  assert.equal(runUnopened(['<think>a</think>b'], false).unopened, false);
  assert.equal(runUnopened(['a <', 'b'], false).said, 'a <b', 'a held "<" that starts no tag is words');
});
