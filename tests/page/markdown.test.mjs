// The Markdown renderer. Most cases run its module in node (it is a pure string-to-string function); one runs
// the served script in the page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openPage } from './harness.mjs';
import { renderMarkdown as md } from '../../page/src/markdown/render.js';

function table(name, rows) {
  describe(name, () => {
    for (const [title, input, expected] of rows) {
      test(title, () => assert.equal(md(input), expected));
    }
  });
}

// ---- blocks -----------------------------------------------------------------

table('paragraphs and headings', [
  ['a single line break is a break', 'a\nb', '<p>a<br>b</p>'],
  ['CRLF and lone CR are line feeds', 'a\r\nb\rc', '<p>a<br>b<br>c</p>'],
  ['blank and white-space lines end a paragraph', 'a\n\n \t\nb', '<p>a</p>\n<p>b</p>'],
  ['empty text', '', ''],
  ['four levels', '# A\n## B\n### C\n#### D', '<h1>A</h1>\n<h2>B</h2>\n<h3>C</h3>\n<h4>D</h4>'],
  ['a heading ends the paragraph', 'text\n## T', '<p>text</p>\n<h2>T</h2>'],
  ['marks inside a heading', '## **Bold** `x`', '<h2><strong>Bold</strong> <code>x</code></h2>'],
  ['five signs make no heading', '##### five', '<p>##### five</p>'],
  ['a sign without white space makes no heading', '#tag', '<p>#tag</p>'],
  ['a heading starts at the very start of the line', ' # indented', '<p> # indented</p>'],
]);

table('thematic breaks', [
  ['dashes', '---', '<hr>'],
  ['asterisks with spaces', ' * * *', '<hr>'],
  ['many underscores', '_____', '<hr>'],
  ['three dashes under a paragraph', 'para\n---', '<p>para</p>\n<hr>'],
  ['spaced dashes are a break, not an item', '- - -', '<hr>'],
  ['a break ends a list', '- a\n- - -', '<ul><li>a</li></ul>\n<hr>'],
  ['mixed characters are no break', '-*-', '<p>-*-</p>'],
  ['two are no break', 'a\n--', '<p>a<br>--</p>'],
]);

table('fenced code', [
  ['lines as they are, escaped, no marks',
    'x\n```js\nif (a < b && c > "d") *e*\n  indented\n```\nafter',
    '<p>x</p>\n<pre><code>if (a &lt; b &amp;&amp; c &gt; &quot;d&quot;) *e*\n  indented</code></pre>\n<p>after</p>'],
  ['an unclosed fence runs to the end',
    '```\n# not a heading\n\n- nor a list', '<pre><code># not a heading\n\n- nor a list</code></pre>'],
  ['fences with white space around', '  ```  \ncode\n ``` ', '<pre><code>code</code></pre>'],
  ['an empty block', '```\n```', '<pre><code></code></pre>'],
  ['a language that is not a word makes no fence', '```c++', '<p>```c++</p>'],
]);

table('quotes', [
  ['quoted lines form one quote', '> a\n> b', '<blockquote><p>a<br>b</p></blockquote>'],
  ['a quote inside a quote', '> a\n> > b', '<blockquote><p>a</p>\n<blockquote><p>b</p></blockquote></blockquote>'],
  ['every line quoted twice, one mark spaced', '> > a\n >  >b\n>>> c',
    '<blockquote><blockquote><p>a<br>b</p>\n<blockquote><p>c</p></blockquote></blockquote></blockquote>'],
  ['a blank quoted line between deeper ones', '>> a\n>\n>> b',
    '<blockquote><blockquote><p>a</p></blockquote>\n<blockquote><p>b</p></blockquote></blockquote>'],
  ['blocks inside', '> # T\n>- x', '<blockquote><h1>T</h1>\n<ul><li>x</li></ul></blockquote>'],
  ['no lazy continuation', 'p\n> q\nr', '<p>p</p>\n<blockquote><p>q</p></blockquote>\n<p>r</p>'],
]);

table('tables', [
  ['header, alignment colons, body',
    '| a | b |\n| :-- | --: |\n| 1 | *2* |',
    '<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td><em>2</em></td></tr></tbody></table>'],
  ['rows keep their own number of cells',
    'a | b\n--|--\n1 | 2 | 3\n4',
    '<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td>2</td><td>3</td></tr></tbody></table>\n<p>4</p>'],
  ['a single separator cell without pipes', 'a | b\n--', '<table><thead><tr><th>a</th><th>b</th></tr></thead></table>'],
  ['a paragraph before, a blank line after',
    'intro\n|x|\n|--|\n|1|\n\n|2|',
    '<p>intro</p>\n<table><thead><tr><th>x</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>\n<p>|2|</p>'],
  ['a one-dash cell is no separator', 'a|b\n|--|-|', '<p>a|b<br>|--|-|</p>'],
  ['an empty cell is no separator', 'a|b\n--||--', '<p>a|b<br>--||--</p>'],
]);

table('lists', [
  ['the unordered markers make one list', '- a\n* b\n+ c', '<ul><li>a</li><li>b</li><li>c</li></ul>'],
  ['both ordered markers', '1. a\n2) b', '<ol><li>a</li><li>b</li></ol>'],
  ['a blank line ends a list and the next carries on counting',
    '1. a\n\n2. b', '<ol><li>a</li></ol>\n<ol start="2"><li>b</li></ol>'],
  ['start drops leading zeros', '007. x', '<ol start="7"><li>x</li></ol>'],
  ['start 0', '0. x', '<ol start="0"><li>x</li></ol>'],
  ['01 is 1', '01. x', '<ol><li>x</li></ol>'],
  ['an indented plain line continues the item', '- item\n  more *text*', '<ul><li>item<br>more <em>text</em></li></ul>'],
  ['one space of indent does not', '- item\n more', '<ul><li>item</li></ul>\n<p> more</p>'],
  ['a plain line ends the list', '- a\nplain', '<ul><li>a</li></ul>\n<p>plain</p>'],
  ['an indented item is a sibling', '- a\n    - b', '<ul><li>a</li><li>b</li></ul>'],
  ['an item of the other kind starts its own list', '- a\n  1. b', '<ul><li>a</li></ul>\n<ol><li>b</li></ol>'],
  ['a list ends the paragraph', 'p\n- a', '<p>p</p>\n<ul><li>a</li></ul>'],
  ['no marker without white space', '-a\n1.5 million', '<p>-a<br>1.5 million</p>'],
  ['an empty item', '- ', '<ul><li></li></ul>'],
  ['tasks, open and done',
    '- [ ] todo\n- [x] done\n- [X] also\n- [y] not\n- [ ]',
    '<ul><li class="task">todo</li><li class="task done">done</li><li class="task done">also</li>' +
      '<li>[y] not</li><li>[ ]</li></ul>'],
  ['a task spanning lines keeps its line feeds', '- [ ] a\n  *b*', '<ul><li class="task">a\n<em>b</em></li></ul>'],
  ['an ordered task with marks', '3) [x] **shipped**', '<ol start="3"><li class="task done"><strong>shipped</strong></li></ol>'],
]);

// ---- inline marks -------------------------------------------------------------

table('inline marks', [
  ['code keeps its text unmarked', 'a `<b> & *c*` d', '<p>a <code>&lt;b&gt; &amp; *c*</code> d</p>'],
  ['empty code is no code', 'a `` b', '<p>a `` b</p>'],
  ['strong both ways', '**a** __b__', '<p><strong>a</strong> <strong>b</strong></p>'],
  ['emphasis both ways', '*a* _b_, (*c*)', '<p><em>a</em> <em>b</em>, (<em>c</em>)</p>'],
  ['no emphasis inside words', '2*3*4 snake_case_name', '<p>2*3*4 snake_case_name</p>'],
  ['letters beyond A to Z are not word characters', 'é*a*', '<p>é<em>a</em></p>'],
  ['emphasis needs a non-blank first character', 'x * a*', '<p>x * a*</p>'],
  ['emphasis needs no word character after', '*a*b', '<p>*a*b</p>'],
  ['three asterisks', '***w***', '<p><em><strong>w</strong></em></p>'],
  ['marks inside marks', '**a _b_ ~~c~~** ~~*d*~~', '<p><strong>a <em>b</em> <del>c</del></strong> <del><em>d</em></del></p>'],
  ['strong holds no asterisk', '**a *b* c**', '<p>**a <em>b</em> c**</p>'],
  ['strikethrough', '~~gone~~', '<p><del>gone</del></p>'],
  ['a link shows its words only', '[docs](https://example.com/a?b=1&c=2)', '<p><span class="link">docs</span></p>'],
  ['marks inside a link', '[**bold** words](u)', '<p><span class="link"><strong>bold</strong> words</span></p>'],
  ['an image shows its alternative text', '![a cat](cat.png) ![](x.png)',
    '<p><span class="img-alt">a cat</span> <span class="img-alt"></span></p>'],
  ['an image inside a link', '[![badge](b.svg)](https://ci)',
    '<p><span class="link"><span class="img-alt">badge</span></span></p>'],
  ['link words may hold "["', '[a [b](c)', '<p><span class="link">a [b</span></p>'],
  ['not links', '[a] (b) [](x) [a](b c) [a](b', '<p>[a] (b) [](x) [a](b c) [a](b</p>'],
  ['code protects its marks', '~~a `b~~` c~~', '<p><del>a <code>b~~</code> c</del></p>'],
  ['a mark never straddles a link', '**a [b**](u)', '<p>**a <span class="link">b**</span></p>'],
  ['a mark never straddles another', '**a *b** c*', '<p>**a <em>b</em>* c*</p>'],
  ['unclosed marks stay as typed', '**bold *em `code ~~del [link](', '<p>**bold *em `code ~~del [link](</p>'],
  ['a backslash stays in the text', '\\*a\\*', '<p>\\<em>a\\</em></p>'],
]);

// ---- hostile text -------------------------------------------------------------

table('nothing from the text becomes HTML', [
  ['a script', '<script>alert(1)</script>', '<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>'],
  ['an event attribute', '<img src=x onerror="alert(1)">', '<p>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</p>'],
  ['entities show as typed', '&amp; &lt; &#60;', '<p>&amp;amp; &amp;lt; &amp;#60;</p>'],
  ['the apostrophe is left alone', "it's", "<p>it's</p>"],
  ['html in a heading, a cell and an item', '# <b>\n\n<i>|x\n--|--\n\n- <u>',
    '<h1>&lt;b&gt;</h1>\n<table><thead><tr><th>&lt;i&gt;</th><th>x</th></tr></thead></table>\n<ul><li>&lt;u&gt;</li></ul>'],
  ['a javascript: link is only words', '[click](javascript:alert(1))', '<p><span class="link">click</span>)</p>'],
  ['a data: image is only its alternative text', '![x](data:text/html;base64,PHNjcmlwdD4=)', '<p><span class="img-alt">x</span></p>'],
  ['bare and angled addresses stay text', 'see https://example.com and <https://x.y>',
    '<p>see https://example.com and &lt;https://x.y&gt;</p>'],
  ['quotes in link words cannot leave the tag', '[" onmouseover="x](u)',
    '<p><span class="link">&quot; onmouseover=&quot;x</span></p>'],
  ['a NUL cannot forge a code placeholder', '`c` \u00000\u0000', '<p><code>c</code> \uFFFD0\uFFFD</p>'],
  ['lone surrogates pass through', '*\uD83D* \uDE00', '<p><em>\uD83D</em> \uDE00</p>'],
  ['pairs stay whole beside marks', '**😀**_🎉_', '<p><strong>😀</strong><em>🎉</em></p>'],
]);

// The blocks read white space by character code; each character that \s matches
// must count, and nothing else (U+200B is no white space).
test('white space of every kind, and only that, is white space to the blocks', () => {
  const spaces = Array.from({ length: 0x10000 }, (_, c) => String.fromCharCode(c)).filter((c) => /\s/.test(c) && !'\n\r'.includes(c));
  assert.equal(spaces.length, 23);
  for (const s of spaces) {
    const name = 'U+' + s.charCodeAt(0).toString(16);
    assert.equal(md(`a\n${s}\nb`), '<p>a</p>\n<p>b</p>', name);
    assert.equal(md(`${s}>${s}>${s}x`), '<blockquote><blockquote><p>x</p></blockquote></blockquote>', name);
    assert.equal(md(`|${s}a${s}|b${s}\n${s}|--|--|${s}`), '<table><thead><tr><th>a</th><th>b</th></tr></thead></table>', name);
  }
  assert.equal(md('a\n\u200b\nb'), '<p>a<br>\u200b<br>b</p>');
});

describe('any value is text', () => {
  const rows = [
    ['null', null, ''],
    ['undefined', undefined, ''],
    ['a number', 42, '<p>42</p>'],
    ['an object with its own text', { toString: () => '# x' }, '<h1>x</h1>'],
    ['an object without a prototype', Object.create(null), ''],
    ['a throwing toString', { toString() { throw new Error('no'); } }, ''],
    ['a symbol', Symbol('s'), '<p>Symbol(s)</p>'],
  ];
  for (const [title, input, expected] of rows) test(title, () => assert.equal(md(input), expected));
});

// ---- properties over random hostile text ------------------------------------------

const VOCABULARY = new Set(['p', 'br', 'h1', 'h2', 'h3', 'h4', 'hr', 'blockquote', 'pre', 'code', 'table', 'thead',
  'tbody', 'tr', 'th', 'td', 'ul', 'ol', 'li', 'strong', 'em', 'del', 'span']);
const ATTRIBUTES = /^(| class="(link|img-alt|task|task done)"| start="\d+")$/;
const VOID = new Set(['br', 'hr']);
const TAG = /<(\/?)([a-z0-9]+)([^>]*)>/g;

// Every tag is the renderer's own, properly nested, and no markup character of the
// text is left raw outside them.
function checkHtml(html) {
  const open = [];
  for (const [, closing, name, attributes] of html.matchAll(TAG)) {
    assert.ok(VOCABULARY.has(name), `tag ${name}`);
    assert.match(attributes, ATTRIBUTES);
    if (VOID.has(name)) continue;
    if (!closing) open.push(name);
    else assert.equal(open.pop(), name, 'nesting');
  }
  assert.deepEqual(open, [], 'unclosed tags');
  assert.doesNotMatch(html.replace(TAG, ''), /[<>"\0]/);
}

// mulberry32: the same sequence on every run.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ATOMS = ['*', '**', '_', '__', '~~', '`', '```', '[', ']', '(', ')', '![', '#', '# ', '> ', '>', '- ', '1. ',
  '|', '--', '---', ' ', '  ', '\n', '\n\n', '\r', '\t', 'a', 'word', '<', '>', '&', '"', "'", '\0', '\uD800',
  '\uDC00', '😀', 'é', ':', '[ ] ', '[x] ', '<script>', 'javascript:'];

test('random hostile text renders to well-formed output in the vocabulary', () => {
  const next = random(7);
  const pick = () => ATOMS[Math.floor(next() * ATOMS.length)];
  let previous = '';
  for (let n = 0; n < 3000; n++) {
    const text = Array.from({ length: 1 + Math.floor(next() * 60) }, pick).join('');
    const html = md(text);
    checkHtml(html);
    // No state carries over from one call to the next.
    md(previous);
    assert.equal(md(text), html);
    previous = text;
  }
});

// ---- size and time ----------------------------------------------------------------

describe('huge inputs', () => {
  const SAMPLE = '## Plan\n\nSome **bold**, *em*, `code` & <tags>.\n\n- [ ] one\n- two\n  more\n\n' +
    '| a | b |\n|---|---|\n| 1 | 2 |\n\n> quoted\n\n```\ncode <here>\n```';

  test('a megabyte renders as its repeated parts', () => {
    const copies = 4000;
    const text = Array(copies).fill(SAMPLE).join('\n\n');
    assert.ok(text.length > 500_000);
    assert.equal(md(text), Array(copies).fill(md(SAMPLE)).join('\n'));
  });

  test('quotes nest only so deep, the rest stays text', () => {
    const html = md('>'.repeat(100_000) + ' deep');
    assert.equal(html.split('<blockquote>').length - 1, 32);
    assert.ok(html.endsWith('&gt;'.repeat(100_000 - 32) + ' deep</p>' + '</blockquote>'.repeat(32)));
  });
});

// Strings that make backtracking expressions take quadratic or exponential time.
// A case that takes more CPU time than the limit fails; the limit is generous, a
// sound renderer needs a small fraction of it. CPU time, not the clock on the wall:
// other work on a busy machine does not count against it.
describe('no catastrophic backtracking', () => {
  const N = 100_000;
  const LIMIT_MS = 3000;
  const cases = {
    'opening brackets': '['.repeat(N),
    'image openers': '!['.repeat(N),
    'unfinished targets': '[a]('.repeat(N),
    'unfinished image targets': '![](' .repeat(N),
    'closing brackets then one opener': ']'.repeat(N) + '[',
    'asterisks and letters': '*a'.repeat(N),
    'emphasis openers': ' *a'.repeat(N),
    'strong openers': '**a'.repeat(N),
    'underscores and letters': '_a'.repeat(N),
    'tildes': '~~a'.repeat(N),
    'backquotes': '`'.repeat(N),
    'an almost break': '- '.repeat(N) + 'x',
    'spaces in a separator': 'a|b\n--' + ' '.repeat(N) + 'x',
    'spaces before a separator': 'a|b\n|' + ' '.repeat(N) + 'x',
    'pipes': '|'.repeat(N) + '\n' + '|--'.repeat(N),
    'spaces after a heading mark': '# ' + ' '.repeat(N) + 'x',
    'spaces after an item mark': '-' + ' '.repeat(N) + 'x',
    'quoted items': '> - [ ] **'.repeat(N / 10),
    'every mark': '*_~`[!](|>#'.repeat(N / 10),
  };
  for (const [title, input] of Object.entries(cases)) {
    test(title, () => {
      const start = process.cpuUsage();
      md(input);
      const { user, system } = process.cpuUsage(start);
      const ms = (user + system) / 1000;
      assert.ok(ms < LIMIT_MS, `${Math.round(ms)} ms of CPU time`);
    });
  }
});

// ---- in the page -------------------------------------------------------------------

describe('in the page', { skip: !process.env.TOLVANE_URL && 'needs tolvane --serve: run through tests/page/run.mjs' }, () => {
  const browser = sharedBrowser();

  test('renders in the served page, and the browser parses only the vocabulary', async (t) => {
    const { page, context: pageContext, errors } = await openPage(browser, { path: '/index.html' });
    t.after(() => pageContext.close());
    const found = await page.evaluate(() => {
      const samples = [
        '# Title\n\n- [x] done\n\n| a | b |\n|--|--|\n| 1 | 2 |\n\n```\n<b>code</b>\n```',
        '<script>window.ran = 1</script><img src=x onerror="window.ran = 2">',
        '[click](javascript:window.ran=3) ![alt](data:text/html,x) <a href="x">a</a>',
        '<svg onload="window.ran = 4">\n\n> <iframe src="javascript:1">',
      ];
      const box = document.createElement('div');
      box.innerHTML = samples.map((s) => window.renderMarkdown(s)).join('\n');
      document.body.append(box);
      return {
        type: typeof window.renderMarkdown,
        tags: [...new Set([...box.querySelectorAll('*')].map((e) => e.localName))].sort(),
        attributes: [...new Set([...box.querySelectorAll('*')].flatMap((e) => e.getAttributeNames()))],
        heading: box.querySelector('h1').textContent,
        code: box.querySelector('pre code').textContent,
        links: [...box.querySelectorAll('.link')].map((e) => e.textContent),
        ran: window.ran,
      };
    });
    assert.equal(found.type, 'function');
    assert.deepEqual(found.tags, ['blockquote', 'code', 'h1', 'li', 'p', 'pre', 'span', 'table', 'tbody', 'td', 'th',
      'thead', 'tr', 'ul']);
    assert.deepEqual(found.attributes, ['class']);
    assert.equal(found.heading, 'Title');
    assert.equal(found.code, '<b>code</b>');
    assert.deepEqual(found.links, ['click']);
    assert.equal(found.ran, undefined);
    assert.deepEqual(errors, []);
  });
});
