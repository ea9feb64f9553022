// What the built-in model and Gemma share: shortening, the look-ups that feed them, the written fall-back.
import { did } from '../actions.js';
import { FACTS } from '../written/texts.js';
import { fallback } from '../written/topics.js';
import { deliver } from '../delivery.js';
import { lookup } from '../lookups/findings.js';
import { isObject, list, str } from '../../shared/text.js';

export { shorten, factsOf, lookupFor, deliverFallback, showOnly, leftToAI, wantsOf };

// What both models share: shortening without losing line breaks, the look-ups, the written fall-back.
function shorten(s, n) {
  const chars = Array.from(str(s).trim());
  return chars.length > n ? chars.slice(0, n - 1).join('') + '…' : chars.join('');
}

// The facts about Tolvane a model is told, by their keys.
const factsOf = (keys) => keys.map((k) => FACTS[k]).filter(Boolean).join(' ');

// A look-up that feeds an answer never fails: nothing found is an empty list.
function lookupFor(q, asked) {
  if (typeof lookup !== 'function') return Promise.resolve({ list: [], told: [] });
  return new Promise((resolve) => resolve(lookup(q, asked))).then(
    (r) => ({ list: list(r && r.list).filter(isObject), told: list(r && r.told) }),
    () => ({ list: [], told: [] }));
}

// A turn the written answers read as one for an AI, or for a look-up, which a model in the page takes.
const leftToAI = (turn) => !!(turn.reading && (turn.reading.ai || turn.reading.search));

// What the turn wants of the model: a look-up, or none.
const wantsOf = (turn) => (turn.reading && turn.reading.search
  ? { search: true, query: turn.reading.search, news: !!turn.reading.news } : null);

function deliverFallback(turn) {
  const r = fallback(turn.words) || {};
  return Promise.resolve(r.later ? r.later() : r).then((a) => deliver(a || {}, turn));
}

// An answer that is only shown: its act and its Actions entries, its words not used.
function showOnly(r, promptId, promptAt) {
  return Promise.resolve(r && r.later ? r.later() : r).then((a) => {
    if (!a) return;
    if (typeof a.act === 'function') a.act();
    list(a.done).forEach((d) => did(d, promptId, promptAt));
  });
}
