// The answers as they stream in, with their activity lines, the fade of new words, the announcement of a finished
// answer to screen readers, and notices.
//
// Streamed answers: each block is drawn once it has ended, and only the block still growing is drawn
// again on each frame. Of a growing code block, table or list only the last line, row or item is
// drawn again; the ones before it are added once. Where blocks begin and end is the renderer's own
// reading of the lines (renderMarkdown.blockAt and goesOn), so the answer ends up drawn exactly as
// renderMarkdown draws its whole text.
import { now as nowSec, str } from '../shared/text.js';
import { make, reducedMotion, renderNodes } from './dom.js';
import { follow } from './follow.js';
import { answerById, forgetAnswer, keepAnswer, setSaid, trim } from './log.js';
import { addActs, makeLast } from './messages.js';
import { $, FADE_MS, log } from './page.js';
import { newDay } from './times.js';

export { ensureAI, settled, aiPiece, activity, aiDone, notice };

// Blocks that grow part by part: how many lines open them, the text that opens one for a part
// rendered alone (the parts are then read as inside the block), and where their parts go.
const GROWING = {
  fence: { head: 1, opener: '```\n', holder: (block) => block.firstChild },
  table: { head: 2, opener: '| |\n|--|\n', holder: (block) => block.querySelector('tbody') },
  list: { head: 0, opener: (first) => (/^\s*\d/.test(first) ? '1. -\n' : '- -\n'), holder: (block) => block },
};
// Of a part rendered after its opener, the nodes that belong in the holder.
const PARTS_OF = {
  fence: (block, open) => {
    const code = (open.parts ? '\n' : '') + block.textContent;
    return code ? [document.createTextNode(code)] : [];
  },
  table: (block) => Array.from(block.querySelectorAll('tbody > tr')),
  list: (block) => Array.from(block.children).slice(1),
};
// Text that holders of growing blocks hold is drawn again; a settled fade there is left unmerged.
const growing = new WeakSet();
// Finished blocks are kept in groups of this many nodes while the answer streams.
const GROUP_NODES = 64;
// A growing code block keeps its lines in runs of this many, each its own box, so a new line lays out
// one run and not every line above it. The last run holds the line still drawn again.
const RUN_LINES = 64;
// A growing table or list likewise keeps its rows or items past the first this many in runs.
const RUN_PARTS = 64;

function newBlock(state, block) {
  Object.assign(state, {
    md: block, text: '', cut: 0, scan: 0, block: null, cr: false, tail: [], done: 0, drawn: 0, pieces: [],
    base: 0, end: null,
  });
}

function ensureAI(id) {
  const known = answerById(id);
  if (known && known.el.isConnected) return known;
  if (known) cancelAnimationFrame(known.raf);
  const el = make('div', 'ai thinking enter');
  el.dataset.id = id;
  el.dataset.ts = String(nowSec());
  const block = make('div', 'md');
  el.append(block);
  const state = { el, raf: 0 };
  newBlock(state, block);
  keepAnswer(id, state);
  newDay(Number(el.dataset.ts));
  log.append(el);
  trim();
  follow();
  return state;
}

// Line ends as the renderer reads them (CR LF and a lone CR are line feeds), even when a CR LF pair
// is split between two pieces; a NUL becomes the replacement character, as the renderer makes it.
function addText(state, delta) {
  if (state.cr && delta[0] === '\n') delta = delta.slice(1);
  state.cr = delta.endsWith('\r');
  state.text += delta.replace(/\r\n?/g, '\n').replace(/\0/g, '\uFFFD');
}

function schedule(state) {
  if (!state.raf) {
    state.raf = requestAnimationFrame(() => {
      state.raf = 0;
      paint(state);
    });
  }
}

function paintNow(state) {
  cancelAnimationFrame(state.raf);
  state.raf = 0;
  paint(state);
}

// Nodes added for good at the end of the answer's block, the blocks' line feed before them as in the
// renderer's output. Their text nodes are gathered in `into`, in document order, for the fade.
function appendBlocks(state, nodes, into) {
  if (!nodes.length) return;
  if (state.md.lastChild) nodes.unshift(document.createTextNode('\n'));
  into.push(...textNodesOf(nodes));
  while (nodes.length) {
    let group = state.md.lastChild;
    if (!group || group.childNodes.length >= GROUP_NODES) group = state.md.appendChild(make('div', 'md-group'));
    group.append(...nodes.splice(0, GROUP_NODES - group.childNodes.length));
  }
}

// While nothing is drawn after the last group, its last block ends the answer and has no margin
// below it, as the renderer's last block has none. A class marks it: a rule asking whether the group
// is the last child would restyle every block in the group each time the rest is drawn again.
function markEnd(state) {
  const last = state.md.lastChild;
  const end = last && last.classList && last.classList.contains('md-group') ? last.lastElementChild : null;
  if (end === state.end) return;
  if (state.end) unmarkEnd(state.end);
  if (end) end.classList.add('md-end');
  state.end = end;
}

function unmarkEnd(el) {
  el.classList.remove('md-end');
  if (!el.classList.length) el.removeAttribute('class');
}

// The groups and runs go once the block is done, leaving the renderer's own blocks.
function ungroup(block) {
  for (const end of block.querySelectorAll('.md-end')) unmarkEnd(end);
  for (const group of block.querySelectorAll(':scope > .md-group, .md-run, .md-items')) {
    group.replaceWith(...group.childNodes);
  }
  for (const run of block.querySelectorAll('.md-rows')) {
    run.parentNode.tBodies[0].append(...run.querySelector('tbody').childNodes);
    run.remove();
  }
}

// Code lines put into runs: a text node holds a line, after a line feed unless it is the block's first;
// a run ends with the line feed before the next run, since a box's last line feed adds no line. A
// finished line joins the last run while it has room; the drawn-again rest always starts a run of its
// own. Returns the nodes added to the page.
function putCode(open, nodes, forGood) {
  const added = [];
  for (const node of nodes) {
    const last = open.holder.lastChild;
    if (node.data.startsWith('\n') && last) {
      const feed = document.createTextNode('\n');
      last.append(feed);
      added.push(feed);
      node.deleteData(0, 1);
      if (forGood && open.runLines < RUN_LINES) {
        last.append(node);
        open.runLines += 1;
        added.push(node);
        continue;
      }
    }
    const run = make('span', 'md-run');
    growing.add(run);
    run.append(node);
    open.holder.append(run);
    added.push(run);
    if (forGood) open.runLines = 1;
  }
  return added;
}

// A block read whole has ended at `end`: it is drawn once.
function settle(state, end, into) {
  if (!state.block.open) appendBlocks(state, renderNodes(state.text.slice(state.cut, end)), into);
  else growing.delete(state.block.open.holder);
  state.cut = state.scan = end;
  state.block = null;
}

// A part rendered inside its block: the nodes for the holder, and what follows the block (when the
// part's last line is no longer in it).
function renderPart(block, partText) {
  const nodes = renderNodes(block.opener + partText);
  return { inside: PARTS_OF[block.kind](nodes[0], block.open), after: nodes.slice(1) };
}

// Puts a part's nodes into the holder; a table's body is made with its first row, and kept as the
// holder only for a finished row. Returns the nodes added to the page (a new body, or the part's own).
function putInside(open, inside, forGood) {
  if (!inside.length) return [];
  if (open.runLines !== undefined) return putCode(open, inside, forGood);
  if (forGood && open.run && (open.runParts += inside.length) > RUN_PARTS) {
    open.holder = open.run(open);
    open.runParts = inside.length;
  }
  if (open.holder) {
    open.holder.append(...inside);
    return inside;
  }
  const body = document.createElement('tbody');
  body.append(...inside);
  open.container.append(body);
  if (forGood) {
    open.holder = body;
    growing.add(body);
  }
  return [body];
}

// A growing table's rows past the first run go in runs that are tables of their own, laid out with
// fixed column widths: those the first rows settled on, measured once. A new row then lays out its
// run only, where the one table would size every column over every row again.
function rowRun(open) {
  if (!open.widths) {
    const rows = Array.from(open.container.querySelectorAll('tr'));
    const widest = rows.reduce((a, b) => (b.cells.length > a.cells.length ? b : a));
    open.widths = Array.from(widest.cells, (cell) => cell.getBoundingClientRect().width);
    open.width = widest.getBoundingClientRect().width;
  }
  const run = make('div', 'md-rows');
  run.style.width = open.width + 'px';
  const columns = document.createElement('colgroup');
  for (const px of open.widths) {
    const column = columns.appendChild(make('col'));
    column.style.width = px + 'px';
  }
  const body = document.createElement('tbody');
  run.append(columns, body);
  open.container.append(run);
  return body;
}

// A growing list's items past the first run go in runs that are boxes of their own inside the list,
// so a new item lays out its run only. The items keep the list's numbering and spacing.
function itemRun(open) {
  return open.container.appendChild(make('div', 'md-items'));
}
const RUNS = { table: rowRun, list: itemRun };

// The lines from `partAt` up to `end` are a finished part of the growing block.
function finishPart(state, end, into) {
  const block = state.block;
  const open = block.open;
  if (!open.hasPart) return;
  const { inside } = renderPart(block, state.text.slice(open.partAt, end - 1));
  into.push(...textNodesOf(putInside(open, inside, true)));
  open.parts += 1;
}

// A block begins at `cut` with `line`: a growing kind gets its element now, drawn once.
function begin(state, kind, line, next, into) {
  const spec = GROWING[kind];
  state.block = { kind, first: line, open: null };
  if (!spec) return;
  const headText = spec.head === 2 ? line + '\n' + next : line;
  const [container] = renderNodes(headText);
  if (kind === 'list') container.replaceChildren();
  appendBlocks(state, [container], into);
  const holder = spec.holder(container);
  if (holder) growing.add(holder);
  Object.assign(state.block, {
    opener: typeof spec.opener === 'function' ? spec.opener(line) : spec.opener,
    open: { container, holder, partAt: state.cut, hasPart: kind === 'list', parts: 0 },
  });
  if (kind === 'fence') state.block.open.runLines = 0;
  if (RUNS[kind]) Object.assign(state.block.open, { run: RUNS[kind], runParts: 0 });
  for (let k = 0; k < Math.max(spec.head, 1); k++) state.scan = state.text.indexOf('\n', state.scan) + 1;
  state.block.open.partAt = kind === 'list' ? state.cut : state.scan;
}

// Reads the complete lines not read yet (each is read once; a line that may be a table's header is
// read again once the line after it is complete), drawing every block that ends among them.
function readLines(state, into) {
  const md = window.renderMarkdown;
  if (!md || !md.blockAt) return;
  const text = state.text;
  for (let nl = text.indexOf('\n', state.scan); nl >= 0; nl = text.indexOf('\n', state.scan)) {
    const line = text.slice(state.scan, nl);
    const nextNl = text.indexOf('\n', nl + 1);
    const next = nextNl < 0 ? undefined : text.slice(nl + 1, nextNl);
    if (!state.block) {
      const kind = md.blockAt(line, next);
      if (kind === null) return;
      begin(state, kind, line, next, into);
      if (!state.block.open) state.scan = nl + 1;
      continue;
    }
    const step = md.goesOn(state.block.kind, state.block.first, line, next);
    if (step === null) return;
    if (state.block.open && step !== 'more') finishPart(state, state.scan, into);
    if (step === 'part') Object.assign(state.block.open, { partAt: state.scan, hasPart: true });
    if (step === 'part' || step === 'more') state.scan = nl + 1;
    else settle(state, step === 'last' ? nl + 1 : state.scan, into);
  }
}

// The block still growing, drawn from what has arrived: the last part of a growing block inside it
// (and whatever already follows that block), or a block read whole after the finished ones.
function drawTail(state) {
  const block = state.block;
  const open = block && block.open;
  if (!open) {
    const nodes = state.cut < state.text.length ? renderNodes(state.text.slice(state.cut)) : [];
    if (nodes.length && state.md.lastChild) nodes.unshift(document.createTextNode('\n'));
    state.md.append(...nodes);
    return nodes;
  }
  const { inside, after } = renderPart(block, state.text.slice(open.partAt));
  state.md.append(...after);
  return [...putInside(open, inside, false), ...after];
}

// The tail's nodes are the last ones of their parents. A fade may have split the first of them or
// wrapped it in a span; whatever stands from there to its parent's end goes.
function removeTail(state) {
  for (const node of state.tail) {
    if (!node.parentNode) continue;
    const wrapped = node.parentNode.classList && node.parentNode.classList.contains('fresh');
    for (let from = wrapped ? node.parentNode : node; from;) {
      const next = from.nextSibling;
      from.remove();
      from = next;
    }
  }
  state.tail = [];
}

function paint(state) {
  removeTail(state);
  const finished = [];
  readLines(state, finished);
  state.tail = drawTail(state);
  markEnd(state);
  const young = textNodesOf(state.tail);
  const finishedLen = finished.reduce((n, node) => n + node.length, 0);
  const drawn = state.done + finishedLen + young.reduce((n, node) => n + node.length, 0);
  const t = performance.now();
  notePieces(state, drawn, t);
  fadeIn(state, finished, state.done, t);
  fadeIn(state, young, state.done + finishedLen, t);
  state.done += finishedLen;
  if (state.text) state.el.classList.remove('thinking');
  if (!window.ResizeObserver) follow();
}

// Pieces are (end, time) pairs; a rest that renders shorter (a mark closing) clamps them.
function notePieces(state, drawn, t) {
  if (drawn > state.drawn) {
    state.pieces.push({ end: drawn, t });
  } else {
    for (const p of state.pieces) p.end = Math.min(p.end, drawn);
    state.base = Math.min(state.base, drawn);
  }
  state.drawn = drawn;
  while (state.pieces.length && t - state.pieces[0].t >= FADE_MS) {
    state.base = state.pieces.shift().end;
  }
}

function youngRanges(state, t) {
  const ranges = [];
  let from = state.base;
  for (const p of state.pieces) {
    if (p.end > from) ranges.push({ from, to: p.end, age: t - p.t });
    from = Math.max(from, p.end);
  }
  return ranges;
}

function textNodesOf(nodes) {
  const found = [];
  for (const node of nodes) {
    if (node.nodeType === Node.TEXT_NODE) {
      found.push(node);
      continue;
    }
    const walk = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) found.push(n);
  }
  return found;
}

// Each young part of the given text nodes (in document order, the first at visible position `start`)
// is wrapped in a span whose negative delay carries the fade on from where it
// had got to, so text drawn again on the next frame doesn't start its fade over.
function fadeIn(state, texts, start, t) {
  if (reducedMotion() || !texts.length) return;
  const ranges = youngRanges(state, t);
  if (!ranges.length) return;
  let pos = start;
  for (const node of texts) {
    const from = pos;
    const to = pos + node.length;
    pos = to;
    if (!node.data.trim()) continue;   // the line feeds between blocks show nothing to fade
    const overlaps = ranges.filter((r) => r.from < to && r.to > from);
    for (let i = overlaps.length - 1; i >= 0; i--) {
      wrapFresh(node, from, Math.max(from, overlaps[i].from), Math.min(to, overlaps[i].to), overlaps[i].age);
    }
  }
}

// `node` starts at `nodeFrom`; working from the last overlap back keeps that true.
function wrapFresh(node, nodeFrom, a, b, age) {
  if (b - nodeFrom < node.length) node.splitText(b - nodeFrom);
  const part = a > nodeFrom ? node.splitText(a - nodeFrom) : node;
  const span = make('span', 'fresh');
  span.style.animationDelay = `${-Math.floor(age)}ms`;
  part.replaceWith(span);
  span.append(part);
}

// Text whose fade is over (or was cut short, as when the log is hidden) goes back to plain text, so
// a long answer doesn't keep an animation alive for every piece it was drawn in.
function settleFresh(e) {
  const span = e.target;
  if (!span.classList || !span.classList.contains('fresh') || !span.parentNode) return;
  const parent = span.parentNode;
  span.replaceWith(...span.childNodes);
  // A block's own top-level text, or a growing code block's, may be drawn again; it is left unmerged.
  if (!parent.classList.contains('md') && !growing.has(parent)) parent.normalize();
}

// A message's rise happens once: hidden and shown again (content mode), it would start over.
function settled(e) {
  if (e.target.parentNode === log && e.target.classList.contains('enter')) e.target.classList.remove('enter');
  else settleFresh(e);
}

function aiPiece(id, delta) {
  const state = ensureAI(str(id));
  addText(state, str(delta));
  schedule(state);
}

function activity(id, text) {
  const state = ensureAI(str(id));
  if (state.raf) paintNow(state);
  const line = make('div', 'activity', str(text));
  if (state.text.trim()) {
    const block = make('div', 'md');
    ungroup(state.md);
    state.el.append(line, block);
    // The blocks before this one stay part of what the answer said.
    state.before = str(state.before) + state.text.trim() + '\n\n';
    newBlock(state, block);
  } else {
    state.el.insertBefore(line, state.md);
  }
  follow();
}

// Screen readers hear each answer once, when it is finished: the log redraws a streaming answer's
// rest on every frame, so it is no live region itself.
const spoken = $('said');

function announce(el) {
  if (!spoken) return;
  spoken.textContent = '';
  spoken.textContent = el.textContent.trim();
}

function aiDone(id) {
  id = str(id);
  const state = answerById(id);
  if (!state) return;
  forgetAnswer(id);
  paintNow(state);
  ungroup(state.md);
  const el = state.el;
  el.classList.remove('thinking');
  if (!el.querySelector('.activity') && !el.textContent.trim()) {
    el.remove();
    trim();
    follow();
    return;
  }
  const first = el.querySelector('.md');
  const all = str(state.before) + state.text;
  setSaid(el, all.trim() ? all : (first ? first.textContent : ''));
  announce(el);
  makeLast(addActs(el));
  trim();
  follow();
}

function notice(text, kind) {
  const line = make('div', kind === 'warn' ? 'notice warn' : 'notice', str(text));
  log.append(line);
  announce(line);
  trim();
  follow();
}
