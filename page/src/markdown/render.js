// The Markdown renderer: turns an answer's Markdown into an HTML string. It is deliberately small and safe: the
// source is escaped before any tag is made, so the only tags in the output are the renderer's own; nothing from
// the text becomes HTML, and links show their words but never link.
//
// `blockAt` and `goesOn` tell the screen where a streaming answer's blocks begin and end, so it can draw the
// finished ones once and only the last one again.
export { renderMarkdown, blockAt, goesOn };
// ---- text in --------------------------------------------------------------

const SPECIAL = /[&<>"]/;

// "&" first, before the entities that the others make. Most lines hold none of
// these and are returned as they are.
function esc(s) {
  if (!SPECIAL.test(s)) return s;
  return s.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;');
}

// White space as \s and trim() know it, by character code: the block rules look
// at the first character of every line, and a regular expression per line costs
// more than the loop.
function isSpace(c) {
  return c === 32 || (c >= 9 && c <= 13) || (c > 127 && (c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff));
}

// The index of the first character of `line` from `pos` that is not white space;
// the line's length when there is none.
function skipSpace(line, pos) {
  while (pos < line.length && isSpace(line.charCodeAt(pos))) pos++;
  return pos;
}

// Any value becomes text. String() throws for an object without a prototype or
// with a throwing toString; such a value renders as nothing.
// A NUL would be taken for one of the placeholders the inline marks use, so it
// becomes the replacement character.
function toText(value) {
  if (value === null || value === undefined) return '';
  let text;
  try {
    text = String(value);
  } catch (e) {
    return '';
  }
  return text.replace(/\0/g, '\uFFFD');
}

// ---- inline marks -----------------------------------------------------------
//
// Each mark found is set aside as a finished piece of HTML and replaced by a
// placeholder (NUL, its number, NUL); its inside is marked by the rules after it
// only. That keeps the order of the rules (code first, strikethrough last) and
// always nests the tags properly: a mark can hold another but never straddle it.

// "[words](target)" and "![alt](target)", found as a left-to-right regular
// expression would find them, but in a single pass: an expression would retry
// from every "[" of a long run of brackets and take quadratic time. The words
// may hold "[" but not "]"; the target holds neither ")" nor white space.
function replaceBracketed(text, opener, minWords, wrap) {
  const TARGET_END = /[)\s]/g;
  let out = '';
  let copied = 0;
  let pos = 0;
  let open = -1;
  let stop = -1; // where the last target scan ended, reused while still ahead
  while (pos < text.length) {
    const close = text.indexOf(']', pos);
    if (close < 0) break;
    if (open < pos) open = text.indexOf(opener, pos);
    if (open < 0) break;
    if (open > close) {
      pos = open;
      continue;
    }
    const words = text.slice(open + opener.length, close);
    const target = close + 1;
    if (words.length >= minWords && text[target] === '(') {
      if (stop < target + 1) {
        TARGET_END.lastIndex = target + 1;
        const found = TARGET_END.exec(text);
        stop = found ? found.index : text.length;
      }
      if (text[stop] === ')') {
        out += text.slice(copied, open) + wrap(words);
        copied = pos = stop + 1;
        continue;
      }
    }
    pos = close + 1;
  }
  return out + text.slice(copied);
}

// The marked pieces of the text being marked now, by their number. Marking is
// synchronous and never begins again inside itself, so one list serves.
let pieces = [];

const setAside = (html) => '\0' + (pieces.push(html) - 1) + '\0';

// Runs the rules from `first` on, each on what the ones before it left.
function markFrom(text, first) {
  for (let r = first; r < MARKS.length; r++) text = MARKS[r](text, r + 1);
  return text;
}

// A piece with the pieces inside it put back, found by their NULs (the text's
// own NULs are gone, and no rule's match begins or ends inside a placeholder).
function putBack(text) {
  if (!text.includes('\0')) return text;
  let out = '';
  let at = 0;
  for (let open = text.indexOf('\0'); open >= 0; open = text.indexOf('\0', at)) {
    const close = text.indexOf('\0', open + 1);
    out += text.slice(at, open) + putBack(pieces[Number(text.slice(open + 1, close))]);
    at = close + 1;
  }
  return out + text.slice(at);
}

// A rule of the table: a pattern whose last group is the inside and whose first
// group, when there are two, is a character kept before the mark. Text without
// the mark's character is passed over without running the pattern. `next` is the
// first rule that marks the inside.
function byPattern(pattern, tag, marksInside, mark) {
  const keepsBefore = pattern.source.startsWith('(^|');
  const open = '<' + tag + '>';
  const close = '</' + tag + '>';
  return (text, next) => {
    if (!text.includes(mark)) return text;
    let out = '';
    let copied = 0;
    pattern.lastIndex = 0;
    for (let m; (m = pattern.exec(text)) !== null; copied = pattern.lastIndex) {
      const inside = keepsBefore ? m[2] : m[1];
      out += text.slice(copied, keepsBefore ? m.index + m[1].length : m.index) +
        setAside(open + (marksInside ? markFrom(inside, next) : inside) + close);
    }
    return copied ? out + text.slice(copied) : text;
  };
}

function bySpan(opener, minWords, className) {
  return (text, next) => (!text.includes(opener) ? text : replaceBracketed(text, opener, minWords,
    (words) => setAside('<span class="' + className + '">' + markFrom(words, next) + '</span>')));
}

// In order. Emphasis needs a non-word character (or the start) before it and
// none after it, so 2*3*4 and snake_case stay as typed; \w is ASCII only.
const MARKS = [
  byPattern(/`([^`]+)`/g, 'code', false, '`'),
  bySpan('![', 0, 'img-alt'),
  bySpan('[', 1, 'link'),
  byPattern(/\*\*([^*]+)\*\*/g, 'strong', true, '**'),
  byPattern(/__([^_]+)__/g, 'strong', true, '__'),
  byPattern(/(^|[^*\w])\*([^*\s][^*]*)\*(?!\w)/g, 'em', true, '*'),
  byPattern(/(^|\W)_([^_\s][^_]*)_(?!\w)/g, 'em', true, '_'),
  byPattern(/~~([^~]+)~~/g, 'del', true, '~~'),
];
// Every mark begins with one of these; most table cells and list items hold none.
const ANY_MARK = /[`[*_~]/;

// Marks text that is already escaped.
function inline(text) {
  if (!ANY_MARK.test(text)) return text;
  pieces = [];
  const html = putBack(markFrom(text, 0));
  pieces = [];
  return html;
}

const inlineWithBreaks = (text) => {
  const html = inline(esc(text));
  return html.includes('\n') ? html.replaceAll('\n', '<br>') : html;
};

// ---- blocks ---------------------------------------------------------------------
//
// Each block rule looks at the line at i and, when it applies, reads its block:
// { html, next } with html null for a block that outputs nothing. The first rule
// that applies wins; a line no rule takes joins the paragraph. Blocks are read
// from an array of lines, and a quote hands its inner lines down as an array, so
// nested quotes never split and join the text again at every depth.

// Quotes render their contents again; past this depth a ">" stays as text, so a
// line of thousands of them can't exhaust the stack.
const MAX_QUOTE_DEPTH = 32;

const FENCE_OPEN = /^\s*```\w*\s*$/;
const FENCE_CLOSE = /^\s*```\s*$/;
const HEADING = /^(#{1,4})\s+/;
const BREAK = /^\s*([-*_])(?:\s*\1){2,}\s*$/;
const ITEM = /^\s*(?:[-*+]|(\d+)[.)])\s+/;
const ITEM_MORE = /^\s{2,}\S/;
const TASK = /^\[([ xX])\]\s+/;
const SEPARATOR_CELL = /^:?-{2,}:?$/;

const isBlank = (line) => skipSpace(line, 0) === line.length;
const isQuoted = (line) => line.charCodeAt(skipSpace(line, 0)) === 62;

// What a line does to a block that has begun, as each block's reader sees it:
// PART begins a new row, item or line of it; MORE joins its last part; LAST ends
// it and belongs to it (a closing fence); END means it ended before the line.
const PART = 'part';
const MORE = 'more';
const LAST = 'last';
const END = 'end';

const fenceStep = (line) => (FENCE_CLOSE.test(line) ? LAST : PART);
const isRow = (line) => line.includes('|') && !isBlank(line);
const tableStep = (line) => (isRow(line) ? PART : END);
const quoteStep = (line) => (isQuoted(line) ? MORE : END);

// A list item's marker: whether it is ordered, its number, and where its text starts.
function itemAt(line) {
  const m = ITEM.exec(line);
  return m && { ordered: m[1] !== undefined, number: m[1], text: line.slice(m[0].length) };
}

// Lists don't nest: an item of the same kind is a sibling at any indentation,
// an indented plain line continues the last item, and anything else (a blank
// line, a break, an item of the other kind) ends the list. listLine gives the
// item itself for a PART, so that the reader reads it once.
function listLine(first, line) {
  if (BREAK.test(line)) return END;
  const item = itemAt(line);
  if (item) return item.ordered === first.ordered ? item : END;
  return ITEM_MORE.test(line) ? MORE : END;
}
function listStep(first, line) {
  const step = listLine(first, line);
  return step === END || step === MORE ? step : PART;
}

function readFence(lines, i) {
  let j = i + 1;
  while (j < lines.length && fenceStep(lines[j]) === PART) j++;
  return { html: '<pre><code>' + esc(lines.slice(i + 1, j).join('\n')) + '</code></pre>', next: j + 1 };
}

function readHeading(lines, i) {
  const line = lines[i];
  const m = HEADING.exec(line);
  const level = m[1].length;
  const text = line.slice(m[0].length).trim();
  return { html: '<h' + level + '>' + inline(esc(text)) + '</h' + level + '>', next: i + 1 };
}

// Where the text after the quote mark at or after `pos` begins: past the white
// space before the ">", the ">" and one white space character after it; -1 when
// the next thing there is no ">".
function afterMark(line, pos) {
  const at = skipSpace(line, pos);
  if (line.charCodeAt(at) !== 62) return -1;
  return at + 1 < line.length && isSpace(line.charCodeAt(at + 1)) ? at + 2 : at + 1;
}

// How many quote marks `line` begins with, counting no further than `most`.
function marksAtStart(line, most) {
  let n = 0;
  for (let at = 0; n < most && (at = afterMark(line, at)) >= 0;) n++;
  return n;
}

function unquote(line, levels) {
  let at = 0;
  for (let n = 0; n < levels; n++) at = afterMark(line, at);
  return line.slice(at);
}

// A quote's contents are rendered straight into the output. As many levels as
// every one of its lines is quoted are one quote inside another: their marks come
// off at once, not by rendering each depth of a long chain of ">" again.
function readQuote(lines, i, depth) {
  let j = i;
  while (j < lines.length && isQuoted(lines[j])) j++;
  let levels = MAX_QUOTE_DEPTH - depth;
  for (let k = i; k < j && levels > 1; k++) levels = marksAtStart(lines[k], levels);
  const inner = [];
  for (let k = i; k < j; k++) inner.push(unquote(lines[k], levels));
  return { inner, levels, next: j };
}

// Cells of a table row: outer pipes and white space off, split at every pipe.
// Read by index, since a long table's rows are most of what it costs.
function cells(line) {
  let from = skipSpace(line, 0);
  let to = line.length;
  while (to > from && isSpace(line.charCodeAt(to - 1))) to--;
  if (line.charCodeAt(from) === 124) from++;   // "|"
  if (to > from && line.charCodeAt(to - 1) === 124) to--;
  const out = [];
  for (let at = from; ;) {
    const bar = line.indexOf('|', at);
    const end = bar < 0 || bar > to ? to : bar;
    out.push(line.slice(at, end).trim());
    if (end === to) return out;
    at = end + 1;
  }
}

// A separator begins with one of "|:-"; most lines after a "|" are no separator
// and are not split to find that out.
const SEPARATOR_FIRST = new Set(['|', ':', '-']);
const isSeparator = (line) => line !== undefined && SEPARATOR_FIRST.has(line.charAt(skipSpace(line, 0))) &&
  cells(line).every((c) => SEPARATOR_CELL.test(c));
const isTableStart = (lines, i) => lines[i].includes('|') && isSeparator(lines[i + 1]);

function tableRow(line, tag) {
  let html = '<tr>';
  for (const c of cells(esc(line))) html += '<' + tag + '>' + inline(c) + '</' + tag + '>';
  return html + '</tr>';
}

function readTable(lines, i) {
  const rows = [];
  let j = i + 2;
  for (; j < lines.length && tableStep(lines[j]) === PART; j++) rows.push(tableRow(lines[j], 'td'));
  const body = rows.length ? '<tbody>' + rows.join('') + '</tbody>' : '';
  return { html: '<table><thead>' + tableRow(lines[i], 'th') + '</thead>' + body + '</table>', next: j };
}

function listItem(text) {
  const task = TASK.exec(text);
  if (!task) return '<li>' + inlineWithBreaks(text) + '</li>';
  const done = task[1] !== ' ';
  return '<li class="task' + (done ? ' done' : '') + '">' + inline(esc(text.slice(task[0].length))) + '</li>';
}

function readList(lines, i) {
  const first = itemAt(lines[i]);
  const items = [first.text];
  let j = i + 1;
  for (let step; j < lines.length && (step = listLine(first, lines[j])) !== END; j++) {
    if (step !== MORE) items.push(step.text);
    else items[items.length - 1] += '\n' + lines[j].trim();
  }
  const number = first.ordered ? first.number.replace(/^0+(?=\d)/, '') : '1';
  const open = !first.ordered ? '<ul>' : number === '1' ? '<ol>' : '<ol start="' + number + '">';
  let html = open;
  for (const item of items) html += listItem(item);
  return { html: html + (first.ordered ? '</ol>' : '</ul>'), next: j };
}

const readBlank = (lines, i) => ({ html: null, next: i + 1 });
const readBreak = (lines, i) => ({ html: '<hr>', next: i + 1 });

// `marks`: the characters a block's first line may begin with after white space
// ("" for none at all); a rule is asked about a line only when it begins with one
// of them. A table may begin with anything, and is asked about every line.
const BLOCKS = [
  { kind: 'fence', marks: ['`'], starts: (lines, i) => FENCE_OPEN.test(lines[i]), read: readFence },
  { kind: 'blank', marks: [''], starts: (lines, i) => isBlank(lines[i]), read: readBlank },
  { kind: 'heading', marks: ['#'], starts: (lines, i) => HEADING.test(lines[i]), read: readHeading },
  { kind: 'break', marks: [...'-*_'], starts: (lines, i) => BREAK.test(lines[i]), read: readBreak },
  {
    kind: 'quote', marks: ['>'], starts: (lines, i, depth) => depth < MAX_QUOTE_DEPTH && isQuoted(lines[i]),
    read: readQuote,
  },
  { kind: 'table', marks: null, starts: isTableStart, read: readTable },
  { kind: 'list', marks: [...'-*+0123456789'], starts: (lines, i) => ITEM.test(lines[i]), read: readList },
];

// The rules to ask, in order, about a line by its first character.
const RULES_FOR = new Map();
for (const mark of new Set(BLOCKS.flatMap((rule) => rule.marks || []))) {
  RULES_FOR.set(mark, BLOCKS.filter((rule) => !rule.marks || rule.marks.includes(mark)));
}
const RULES_FOR_OTHERS = BLOCKS.filter((rule) => !rule.marks);

// Most lines are a paragraph's words, and are asked only whether a table begins.
function ruleAt(lines, i, depth) {
  const line = lines[i];
  const rules = RULES_FOR.get(line.charAt(skipSpace(line, 0))) || RULES_FOR_OTHERS;
  for (const rule of rules) if (rule.starts(lines, i, depth)) return rule;
  return null;
}

// The tags of quotes inside quotes, by how many there are: made once, not for
// every quote of a long text.
const QUOTE_OPEN = Array.from({ length: MAX_QUOTE_DEPTH + 1 }, (_, n) => '<blockquote>'.repeat(n));
const QUOTE_CLOSE = Array.from({ length: MAX_QUOTE_DEPTH + 1 }, (_, n) => '</blockquote>'.repeat(n));

// The blocks' HTML is gathered in one array, `out`, and joined once: a quote
// renders into it, so its contents are never copied again at each depth.
function render(lines, depth, out) {
  let blocks = 0;
  const add = (html) => { out.push(blocks++ ? '\n' + html : html); };
  let from = -1;   // where the paragraph being gathered began
  for (let i = 0; i <= lines.length;) {
    const rule = i < lines.length ? ruleAt(lines, i, depth) : null;
    if (!rule && i < lines.length) {
      if (from < 0) from = i;
      i++;
      continue;
    }
    if (from >= 0) add('<p>' + inlineWithBreaks(lines.slice(from, i).join('\n')) + '</p>');
    from = -1;
    if (!rule) break;
    const block = rule.read(lines, i, depth);
    if (block.inner) {
      add(QUOTE_OPEN[block.levels]);
      render(block.inner, depth + block.levels, out);
      out.push(QUOTE_CLOSE[block.levels]);
    } else if (block.html !== null) {
      add(block.html);
    }
    i = block.next;
  }
  return out;
}

const toLines = (text) => (text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text).split('\n');

// ---- line by line, for a text that is still arriving ------------------------------
//
// The screen draws a streamed answer while it grows, each block once it has ended,
// and the parts of a long block (a code block's lines, a table's rows, a list's
// items) one by one. These say, a line at a time, what the renderer makes of the
// lines at the top level, so that the screen never has to guess.

// The kind of block that `line` begins at the top level: one of BLOCKS' kinds, or
// 'text' for a paragraph's line. `next` is the line after it; while it is unknown
// (undefined), a line holding "|" may still be a table's header: null.
function blockAt(line, next) {
  if (next === undefined && line.includes('|')) {
    const before = BLOCKS.slice(0, BLOCKS.findIndex((b) => b.kind === 'table'));
    const rule = before.find((b) => b.starts([line], 0, 0));
    return rule ? rule.kind : null;
  }
  const rule = BLOCKS.find((b) => b.starts([line, next], 0, 0));
  return rule ? rule.kind : 'text';
}

// What `line` does to a top-level block of `kind` begun by the line `first`: PART,
// MORE, LAST or END as above (a heading, a break or a blank line is one line long);
// null while that depends on `next` and it is unknown.
const STEPS = {
  fence: fenceStep,
  table: tableStep,
  list: (line, first) => listStep(itemAt(first), line),
  quote: quoteStep,
  text: (line, first, next) => {
    const kind = blockAt(line, next);
    return kind === null ? null : kind === 'text' ? MORE : END;
  },
};
function goesOn(kind, first, line, next) {
  const step = STEPS[kind];
  return step ? step(line, first, next) : END;
}

function renderMarkdown(text) {
  return render(toLines(toText(text)), 0, []).join('');
}
