// The Markdown renderer: window.renderMarkdown(text) turns an answer's Markdown
// into an HTML string. It is deliberately small and safe: the source is escaped
// before any tag is made, so the only tags in the output are the renderer's own;
// nothing from the text becomes HTML, and links show their words but never link.
(function () {
  'use strict';

  // ---- text in --------------------------------------------------------------

  const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

  // One pass, so "&" is replaced before the entities that the others make.
  function esc(s) {
    return s.replace(/[&<>"]/g, (c) => ENTITIES[c]);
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

  const PLACEHOLDER = /\0(\d+)\0/g;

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

  // A rule of the table: a pattern whose last group is the inside and whose first
  // group, when there are two, is a character kept before the mark. Text without
  // the mark's character is passed over without running the pattern.
  function byPattern(pattern, tag, marksInside, mark) {
    const keepsBefore = pattern.source.startsWith('(^|');
    const wrap = (inside, markInside, setAside) =>
      setAside('<' + tag + '>' + (marksInside ? markInside(inside) : inside) + '</' + tag + '>');
    return (text, markInside, setAside) => (!text.includes(mark) ? text : text.replace(pattern, keepsBefore
      ? (m, before, inside) => before + wrap(inside, markInside, setAside)
      : (m, inside) => wrap(inside, markInside, setAside)));
  }

  function bySpan(opener, minWords, className) {
    return (text, markInside, setAside) => (!text.includes(opener) ? text : replaceBracketed(text, opener, minWords,
      (words) => setAside('<span class="' + className + '">' + markInside(words) + '</span>')));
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
    const pieces = [];
    const setAside = (html) => '\0' + (pieces.push(html) - 1) + '\0';
    const markFrom = (s, first) => {
      for (let r = first; r < MARKS.length; r++) {
        s = MARKS[r](s, (inside) => markFrom(inside, r + 1), setAside);
      }
      return s;
    };
    // Pieces hold the placeholders of the pieces inside them.
    const putBack = (s) => (!s.includes('\0') ? s : s.replace(PLACEHOLDER, (m, n) => putBack(pieces[n])));
    return putBack(markFrom(text, 0));
  }

  const inlineWithBreaks = (text) => inline(esc(text)).replace(/\n/g, '<br>');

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
  const QUOTE = /^\s*>/;
  const ITEM = /^\s*(?:[-*+]|(\d+)[.)])\s+/;
  const ITEM_MORE = /^\s{2,}\S/;
  const TASK = /^\[([ xX])\]\s+/;
  const SEPARATOR_CELL = /^:?-{2,}:?$/;

  const isBlank = (line) => line.trim() === '';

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
  const quoteStep = (line) => (QUOTE.test(line) ? MORE : END);

  // A list item's marker: whether it is ordered, its number, and where its text starts.
  function itemAt(line) {
    const m = ITEM.exec(line);
    return m && { ordered: m[1] !== undefined, number: m[1], text: line.slice(m[0].length) };
  }

  // Lists don't nest: an item of the same kind is a sibling at any indentation,
  // an indented plain line continues the last item, and anything else (a blank
  // line, a break, an item of the other kind) ends the list.
  function listStep(first, line) {
    if (BREAK.test(line)) return END;
    const item = itemAt(line);
    if (item) return item.ordered === first.ordered ? PART : END;
    return ITEM_MORE.test(line) ? MORE : END;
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

  // A quoted line without its ">" and one white space character after it: the
  // first ">" is the mark, as QUOTE has matched.
  function unquote(line) {
    const after = line.indexOf('>') + 1;
    return line.slice(/\s/.test(line.charAt(after)) ? after + 1 : after);
  }

  // A quote's contents are rendered straight into the output. While every line of
  // them is quoted again, they are one quote in this one: its marks come off in a
  // loop, not by rendering each depth of a long chain of ">" again.
  function readQuote(lines, i, depth) {
    let inner = [];
    let j = i;
    for (; j < lines.length && quoteStep(lines[j]) === MORE; j++) inner.push(unquote(lines[j]));
    let levels = 1;
    for (; depth + levels < MAX_QUOTE_DEPTH && inner.every((line) => QUOTE.test(line)); levels++) {
      inner = inner.map(unquote);
    }
    return { inner, levels, next: j };
  }

  // Cells of a table row: outer pipes and white space off, split at every pipe.
  function cells(line) {
    let s = line.trim();
    if (s.startsWith('|')) s = s.slice(1);
    if (s.endsWith('|')) s = s.slice(0, -1);
    return s.split('|').map((cell) => cell.trim());
  }

  const isSeparator = (line) => line !== undefined && cells(line).every((c) => SEPARATOR_CELL.test(c));
  const isTableStart = (lines, i) => lines[i].includes('|') && isSeparator(lines[i + 1]);

  function tableRow(line, tag) {
    let html = '<tr>';
    for (const c of cells(line)) html += '<' + tag + '>' + inline(esc(c)) + '</' + tag + '>';
    return html + '</tr>';
  }

  function readTable(lines, i) {
    let body = '';
    let j = i + 2;
    for (; j < lines.length && tableStep(lines[j]) === PART; j++) body += tableRow(lines[j], 'td');
    if (body) body = '<tbody>' + body + '</tbody>';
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
    for (let step; j < lines.length && (step = listStep(first, lines[j])) !== END; j++) {
      if (step === PART) items.push(itemAt(lines[j]).text);
      else items[items.length - 1] += '\n' + lines[j].trim();
    }
    const number = first.ordered ? first.number.replace(/^0+(?=\d)/, '') : '1';
    const open = !first.ordered ? '<ul>' : number === '1' ? '<ol>' : '<ol start="' + number + '">';
    let html = open;
    for (const item of items) html += listItem(item);
    return { html: html + (first.ordered ? '</ol>' : '</ul>'), next: j };
  }

  const BLOCKS = [
    { kind: 'fence', starts: (lines, i) => FENCE_OPEN.test(lines[i]), read: readFence },
    { kind: 'blank', starts: (lines, i) => isBlank(lines[i]), read: (lines, i) => ({ html: null, next: i + 1 }) },
    { kind: 'heading', starts: (lines, i) => HEADING.test(lines[i]), read: readHeading },
    { kind: 'break', starts: (lines, i) => BREAK.test(lines[i]), read: (lines, i) => ({ html: '<hr>', next: i + 1 }) },
    { kind: 'quote', starts: (lines, i, depth) => depth < MAX_QUOTE_DEPTH && QUOTE.test(lines[i]), read: readQuote },
    { kind: 'table', starts: isTableStart, read: readTable },
    { kind: 'list', starts: (lines, i) => ITEM.test(lines[i]), read: readList },
  ];

  // Most lines are a paragraph's words: one that begins with no block's mark and
  // holds no "|" is known to be one without asking every rule.
  const PLAIN = /^\s*[^\s`#\-*_>+\d|][^|]*$/;

  const QUOTE_RULE = BLOCKS.find((rule) => rule.kind === 'quote');

  // No rule before the quote's takes a line whose first mark is ">", and quotes
  // may be most of the lines there are, at every depth.
  function ruleAt(lines, i, depth) {
    if (PLAIN.test(lines[i])) return null;
    if (depth < MAX_QUOTE_DEPTH && QUOTE.test(lines[i])) return QUOTE_RULE;
    for (const rule of BLOCKS) if (rule.starts(lines, i, depth)) return rule;
    return null;
  }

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
        add('<blockquote>'.repeat(block.levels));
        render(block.inner, depth + block.levels, out);
        out.push('</blockquote>'.repeat(block.levels));
      } else if (block.html !== null) {
        add(block.html);
      }
      i = block.next;
    }
    return out;
  }

  const toLines = (text) => text.replace(/\r\n?/g, '\n').split('\n');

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

  window.renderMarkdown = function renderMarkdown(text) {
    return render(toLines(toText(text)), 0, []).join('');
  };
  window.renderMarkdown.blockAt = blockAt;
  window.renderMarkdown.goesOn = goesOn;
}());
