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
  // group, when there are two, is a character kept before the mark.
  function byPattern(pattern, tag, marksInside) {
    return (text, markInside, setAside) => text.replace(pattern, (...m) => {
      const groups = m.slice(1, -2);
      const inside = groups[groups.length - 1];
      const before = groups.length > 1 ? groups[0] : '';
      const html = marksInside ? markInside(inside) : inside;
      return before + setAside('<' + tag + '>' + html + '</' + tag + '>');
    });
  }

  function bySpan(opener, minWords, className) {
    return (text, markInside, setAside) => replaceBracketed(text, opener, minWords,
      (words) => setAside('<span class="' + className + '">' + markInside(words) + '</span>'));
  }

  // In order. Emphasis needs a non-word character (or the start) before it and
  // none after it, so 2*3*4 and snake_case stay as typed; \w is ASCII only.
  const MARKS = [
    byPattern(/`([^`]+)`/g, 'code', false),
    bySpan('![', 0, 'img-alt'),
    bySpan('[', 1, 'link'),
    byPattern(/\*\*([^*]+)\*\*/g, 'strong', true),
    byPattern(/__([^_]+)__/g, 'strong', true),
    byPattern(/(^|[^*\w])\*([^*\s][^*]*)\*(?!\w)/g, 'em', true),
    byPattern(/(^|\W)_([^_\s][^_]*)_(?!\w)/g, 'em', true),
    byPattern(/~~([^~]+)~~/g, 'del', true),
  ];

  // Marks text that is already escaped.
  function inline(text) {
    const pieces = [];
    const setAside = (html) => '\0' + (pieces.push(html) - 1) + '\0';
    const markFrom = (s, first) => {
      for (let r = first; r < MARKS.length; r++) {
        s = MARKS[r](s, (inside) => markFrom(inside, r + 1), setAside);
      }
      return s;
    };
    // Pieces hold the placeholders of the pieces inside them.
    const putBack = (s) => s.replace(PLACEHOLDER, (m, n) => putBack(pieces[n]));
    return putBack(markFrom(text, 0));
  }

  const inlineWithBreaks = (text) => inline(esc(text)).replace(/\n/g, '<br>');

  // ---- blocks ---------------------------------------------------------------------
  //
  // Each block rule looks at the line at i and, when it applies, reads its block:
  // { html, next } with html null for a block that outputs nothing. The first rule
  // that applies wins; a line no rule takes joins the paragraph.

  // Quotes render their contents again; past this depth a ">" stays as text, so a
  // line of thousands of them can't exhaust the stack.
  const MAX_QUOTE_DEPTH = 32;

  const FENCE_OPEN = /^\s*```\w*\s*$/;
  const FENCE_CLOSE = /^\s*```\s*$/;
  const HEADING = /^(#{1,4})\s+/;
  const BREAK = /^\s*([-*_])(?:\s*\1){2,}\s*$/;
  const QUOTE = /^\s*>/;
  const QUOTE_MARK = /^\s*>\s?/;
  const ITEM = /^\s*(?:[-*+]|(\d+)[.)])\s+/;
  const ITEM_MORE = /^\s{2,}\S/;
  const TASK = /^\[([ xX])\]\s+/;
  const SEPARATOR_CELL = /^:?-{2,}:?$/;

  const isBlank = (line) => line.trim() === '';

  function readFence(lines, i) {
    const code = [];
    let j = i + 1;
    while (j < lines.length && !FENCE_CLOSE.test(lines[j])) code.push(lines[j++]);
    return { html: '<pre><code>' + esc(code.join('\n')) + '</code></pre>', next: j + 1 };
  }

  function readHeading(lines, i) {
    const line = lines[i];
    const m = HEADING.exec(line);
    const level = m[1].length;
    const text = line.slice(m[0].length).trim();
    return { html: '<h' + level + '>' + inline(esc(text)) + '</h' + level + '>', next: i + 1 };
  }

  function readQuote(lines, i, depth) {
    const inner = [];
    let j = i;
    for (; j < lines.length && QUOTE.test(lines[j]); j++) inner.push(lines[j].replace(QUOTE_MARK, ''));
    return { html: '<blockquote>' + render(inner.join('\n'), depth + 1) + '</blockquote>', next: j };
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
  const isRow = (line) => line.includes('|') && !isBlank(line);

  function tableRow(line, tag) {
    const html = cells(line).map((c) => '<' + tag + '>' + inline(esc(c)) + '</' + tag + '>');
    return '<tr>' + html.join('') + '</tr>';
  }

  function readTable(lines, i) {
    const rows = [];
    let j = i + 2;
    for (; j < lines.length && isRow(lines[j]); j++) rows.push(tableRow(lines[j], 'td'));
    const body = rows.length ? '<tbody>' + rows.join('') + '</tbody>' : '';
    return { html: '<table><thead>' + tableRow(lines[i], 'th') + '</thead>' + body + '</table>', next: j };
  }

  // A list item's marker: whether it is ordered, its number, and where its text starts.
  function itemAt(line) {
    const m = ITEM.exec(line);
    return m && { ordered: m[1] !== undefined, number: m[1], text: line.slice(m[0].length) };
  }

  function listItem(text) {
    const task = TASK.exec(text);
    if (!task) return '<li>' + inlineWithBreaks(text) + '</li>';
    const done = task[1] !== ' ';
    return '<li class="task' + (done ? ' done' : '') + '">' + inline(esc(text.slice(task[0].length))) + '</li>';
  }

  // Lists don't nest: an item of the same kind is a sibling at any indentation,
  // an indented plain line continues the last item, and anything else (a blank
  // line, a break, an item of the other kind) ends the list.
  function readList(lines, i) {
    const first = itemAt(lines[i]);
    const items = [first.text];
    let j = i + 1;
    for (; j < lines.length && !BREAK.test(lines[j]); j++) {
      const item = itemAt(lines[j]);
      if (item && item.ordered === first.ordered) items.push(item.text);
      else if (!item && ITEM_MORE.test(lines[j])) items[items.length - 1] += '\n' + lines[j].trim();
      else break;
    }
    const number = first.ordered ? first.number.replace(/^0+(?=\d)/, '') : '1';
    const open = !first.ordered ? '<ul>' : number === '1' ? '<ol>' : '<ol start="' + number + '">';
    return { html: open + items.map(listItem).join('') + (first.ordered ? '</ol>' : '</ul>'), next: j };
  }

  const BLOCKS = [
    { starts: (lines, i) => FENCE_OPEN.test(lines[i]), read: readFence },
    { starts: (lines, i) => isBlank(lines[i]), read: (lines, i) => ({ html: null, next: i + 1 }) },
    { starts: (lines, i) => HEADING.test(lines[i]), read: readHeading },
    { starts: (lines, i) => BREAK.test(lines[i]), read: (lines, i) => ({ html: '<hr>', next: i + 1 }) },
    { starts: (lines, i, depth) => depth < MAX_QUOTE_DEPTH && QUOTE.test(lines[i]), read: readQuote },
    { starts: isTableStart, read: readTable },
    { starts: (lines, i) => ITEM.test(lines[i]), read: readList },
  ];

  function render(source, depth) {
    const lines = source.replace(/\r\n?/g, '\n').split('\n');
    const out = [];
    let paragraph = [];
    const endParagraph = () => {
      if (paragraph.length) out.push('<p>' + inlineWithBreaks(paragraph.join('\n')) + '</p>');
      paragraph = [];
    };
    for (let i = 0; i < lines.length;) {
      const rule = BLOCKS.find((b) => b.starts(lines, i, depth));
      if (!rule) {
        paragraph.push(lines[i++]);
        continue;
      }
      endParagraph();
      const block = rule.read(lines, i, depth);
      if (block.html !== null) out.push(block.html);
      i = block.next;
    }
    endParagraph();
    return out.join('\n');
  }

  window.renderMarkdown = function renderMarkdown(text) {
    return render(toText(text), 0);
  };
}());
