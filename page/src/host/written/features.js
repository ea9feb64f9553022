// What the intent reader sees of a request: its words, each pair of neighbours, and the three- to five-letter
// pieces of each word (so "wether" and "forecasted" look like what they are), each hashed into a fixed number of
// buckets. The page's reader and the script that trains it (tools/train-intents.mjs) both use this module.

export { featuresOf, hashOf, BUCKETS };

const BUCKETS = 1 << 13;

// FNV-1a over the UTF-16 units: quick, and the same in the page and in the training script.
function hashOf(s) {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; i += 1) {
    h ^= s.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

// Lower case, one kind of apostrophe, every digit a 0 ("at 7" and "at 9" read alike), words only.
function wordsOf(text) {
  return String(text).toLowerCase().replace(/[’‘`]/g, '\'').replace(/\d/g, '0')
    .match(/[\p{L}\p{N}']+/gu) || [];
}

// The words, each pair of neighbours, and the three- to five-letter pieces of each word with its edges marked;
// each feature's weight is its count, and the whole is scaled to length 1.
function featuresOf(text) {
  const words = wordsOf(text);
  const counts = new Map();
  const add = (f) => { const b = hashOf(f) % BUCKETS; counts.set(b, (counts.get(b) || 0) + 1); };
  words.forEach((w, i) => {
    add('w ' + w);
    add('b ' + (i ? words[i - 1] : '^') + ' ' + w);
    const marked = '<' + w + '>';
    for (let n = 3; n <= 5; n += 1) {
      for (let at = 0; at + n <= marked.length; at += 1) add('c ' + marked.slice(at, at + n));
    }
  });
  if (words.length) add('b ' + words[words.length - 1] + ' $');
  let norm = 0;
  for (const v of counts.values()) norm += v * v;
  norm = Math.sqrt(norm) || 1;
  return [...counts].map(([b, v]) => [b, v / norm]);
}
