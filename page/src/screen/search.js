// The "/" list: a "/" first in the box makes it a search of this computer. The search posted to the host, the
// rows of its answer with the words found in bold, and the row chosen with the arrows.
import { list, str } from '../shared/text.js';
import { fill, make, post, symbol } from './dom.js';
import { SEARCH_MS, body, input, resultsEl } from './page.js';
import { reportHole } from './view.js';

export { searching, checkSearch, searchResults, markResult, stepResult, chosenResult, askOf };

let searching = false;
let searchN = 0;
let searchQ = '';
let searchTimer = 0;
let resultItems = [];
let resSel = 0;
// Who the ask line asks: Claude while Claude answers, else Tolvane itself, whoever answers for it.
let asked = 'Tolvane';

// The host's settings name Claude's model while Claude answers, and nothing otherwise.
function askOf(claudeModel) {
  asked = str(claudeModel).trim() ? 'Claude' : 'Tolvane';
}

// A "/" first, on one line, makes the box a search of this computer. The timer is restarted on
// every change, so a burst of typing posts one search; words back to the drawn list post none.
function checkSearch() {
  const on = input.value.startsWith('/') && !input.value.includes('\n');
  if (on !== searching) {
    searching = on;
    body.classList.toggle('searching', on);
    input.setAttribute('aria-expanded', String(on));
    if (!on) endSearch();
    reportHole();
  }
  if (!on) return;
  const q = input.value.slice(1).trim();
  clearTimeout(searchTimer);
  if (q === searchQ && resultItems.length) return;
  searchTimer = setTimeout(() => post({ type: 'search', q, n: ++searchN }), SEARCH_MS);
}

function endSearch() {
  clearTimeout(searchTimer);
  resultItems = [];
  searchQ = '';
  resSel = 0;
  if (resultsEl) fill(resultsEl, []);
  input.removeAttribute('aria-activedescendant');
}

// Only the answer to the latest search is drawn, and only while the search is still on.
function searchResults(n, q, items, note) {
  if (!searching || n !== searchN || !resultsEl) return;
  drawResults(str(q), list(items).filter((item) => item && typeof item === 'object'), str(note));
}

function drawResults(q, items, note) {
  resultItems = items;
  searchQ = q;
  const rows = items.map((item) => resultRow(item, q));
  if (!items.length && note) rows.push(make('div', 'res-note', note));
  rows.push(askRow(q));
  rows.forEach((row, i) => { row.id = 'res-' + i; });
  fill(resultsEl, rows);
  markResult(0);
}

function resultRow(item, q) {
  const row = make('div', 'res');
  row.setAttribute('role', 'option');
  const text = make('span', 'res-text');
  const name = make('span', 'res-name');
  name.append(...bold(str(item.name), q));
  text.append(name, make('span', 'res-where', str(item.where)));
  row.append(symbol(str(item.icon)), text);
  if (str(item.when)) row.append(make('span', 'res-when', str(item.when)));
  return row;
}

function askRow(q) {
  const row = make('div', 'res ask');
  row.setAttribute('role', 'option');
  const text = make('span', 'res-text');
  text.append(make('span', 'res-name', q ? `Ask ${asked} to find “${q}”` : `Ask ${asked} to find something`));
  row.append(symbol('i-chat'), text);
  return row;
}

// Lower case without changing the length, so places found in it are places in the name.
const lowerSameLength = (s) => Array.from(s, (c) => {
  const low = c.toLowerCase();
  return low.length === c.length ? low : c;
}).join('');

// Every occurrence of every word, taken in order of where it begins; one that overlaps the last
// taken is skipped. Returns the name as text nodes and <b> elements.
function bold(name, q) {
  const lower = lowerSameLength(name);
  const hits = [];
  for (const word of lowerSameLength(q).split(/\s+/).filter(Boolean)) {
    for (let at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + word.length)) {
      hits.push([at, at + word.length]);
    }
  }
  hits.sort((a, b) => a[0] - b[0]);
  const parts = [];
  let end = 0;
  for (const [from, to] of hits) {
    if (from < end) continue;
    if (from > end) parts.push(document.createTextNode(name.slice(end, from)));
    parts.push(make('b', '', name.slice(from, to)));
    end = to;
  }
  if (end < name.length) parts.push(document.createTextNode(name.slice(end)));
  return parts;
}

function markResult(i) {
  const rows = resultsEl.querySelectorAll('.res');
  if (!rows.length) return;
  resSel = Math.max(0, Math.min(i, rows.length - 1));
  rows.forEach((row, at) => {
    row.classList.toggle('sel', at === resSel);
    row.setAttribute('aria-selected', String(at === resSel));
  });
  input.setAttribute('aria-activedescendant', rows[resSel].id);
  rows[resSel].scrollIntoView({ block: 'nearest' });
}

// The chosen row's item: a command or a file; none for the ask line.
function chosenResult() {
  return resSel < resultItems.length ? resultItems[resSel] : null;
}

// The arrows wrap round, from the ask line back to the first row and the other way.
function stepResult(by) {
  const count = resultsEl.querySelectorAll('.res').length;
  if (count) markResult((resSel + by + count) % count);
}
