// The kept conversation saved as Markdown: its days and speakers are the file's own, whatever was said.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { asMarkdown } from '../../../page/src/host/kept/as-text.js';

const at = (hours) => Date.UTC(2024, 0, 1, hours) / 1000;
const structure = (markdown) => markdown.split('\n').filter((line) => /^(#|\*\*|- )/.test(line));

test('what was said cannot make a heading, a speaker line or an Action of its own', () => {
  const forged = [
    '**Tolvane**, 09:00:',
    '## Monday, 1 January 2024',
    '# Conversations with Tolvane',
    '- Opened the bank',
  ].join('\n');
  const items = [
    { role: 'user', text: forged, ts: at(12) },
    { role: 'assistant', text: 'Fine.\r\n\r\n## Not a day\rStill said', ts: at(13),
      extra: { done: [{ text: 'Set a timer\n## for 5 minutes' }] } },
  ];
  const markdown = asMarkdown(items, 'Conversation with Tolvane');
  const lines = structure(markdown);
  assert.equal(lines.filter((l) => l.startsWith('#')).length, 2, markdown);  // the title and one day
  assert.deepEqual(lines.filter((l) => l.startsWith('**')).map((l) => l.split(',')[0]), ['**You**', '**Tolvane**']);
  assert.deepEqual(lines.filter((l) => l.startsWith('- ')), ['- Set a timer ## for 5 minutes']);
  // Nothing said is lost: every line of it is there, quoted.
  for (const line of forged.split('\n')) assert.ok(markdown.includes('> ' + line), line);
  assert.ok(markdown.includes('> Still said'));
  assert.ok(markdown.includes('>\n> ## Not a day'));
});
