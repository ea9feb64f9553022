'use strict';
// The conversation screen: draws what the host tells it through window.CO and posts what the
// user does to the host as JSON strings. Everything here runs on the page's one thread.
(function () {
  // Constants
  const MAX_ITEMS = 400;          // elements kept in the log while following
  const NEAR_END_PX = 4;          // closer than this to the end counts as at the end
  const GLIDE_MS = 600;           // a smooth scroll to the top; scroll events inside it are ours
  const FADE_MS = 400;            // how long new words take to fade in
  const FOUND_MS = 2500;          // the outline on a message found again
  const COPIED_MS = 1500;         // the check mark after copying
  const LOGO_MS = 1000;           // the word logo alone
  const LOGO_FADE_MS = 500;       // its fade, before the first words may begin
  const THINK_MS = 600;           // the thinking dot before the first words
  const STEP_MS = 24;             // one piece of the first words
  const END_MS = 30;              // after the last piece
  const WEATHER_WAIT_MS = 1500;   // the longest the first words wait for the weather
  const WEATHER_STEP_MS = 100;
  const SEARCH_MS = 120;          // quiet time before a "/" search is posted
  const HELLO = 'hello, world';
  const HELLO_ID = 'hello';
  const GREETING_KEY = 'tolvane-greeting';
  const STATES = ['listening', 'sleeping', 'offline', 'thinking', 'speaking', 'muted', 'resting'];

  // Elements of the page
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const log = $('log');
  const room = $('room');
  const column = $('column');
  const input = $('input');
  const composer = $('composer');
  const liveText = $('live-text');

  // Small helpers
  const str = (v) => (v == null ? '' : String(v));
  const list = (v) => (Array.isArray(v) ? v : []);
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const nowSec = () => Date.now() / 1000;
  const scroller = () => document.scrollingElement || document.documentElement;
  const media = (q) => window.matchMedia && window.matchMedia(q).matches;
  const reducedMotionQuery = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)');
  const reducedMotion = () => Boolean(reducedMotionQuery && reducedMotionQuery.matches);
  const touchAlone = () => media('(hover: none) and (pointer: coarse)');
  const coarsePointer = media('(any-pointer: coarse)');
  const rootPx = () => parseFloat(getComputedStyle(document.documentElement).fontSize) || 24;

  function make(tag, cls, text) {
    const el = document.createElement(tag);
    if (cls) el.className = cls;
    if (text != null) el.textContent = text;
    return el;
  }

  // The channel to the host: one JSON string per message; a missing or failing handler loses it.
  function post(msg) {
    try {
      window.webkit.messageHandlers.tolvane.postMessage(JSON.stringify(msg));
    } catch (_) { /* the host is not there or refused it: the screen goes on */ }
  }

  // Local storage may be missing or throw (private modes, quotas): then nothing is remembered.
  function recall(key) {
    try { return window.localStorage.getItem(key); } catch (_) { return null; }
  }
  function remember(key, value) {
    try { window.localStorage.setItem(key, value); } catch (_) { /* not kept */ }
  }

  // Markdown through md.js, parsed into nodes; without the renderer the words stay plain text.
  const parser = document.createElement('template');
  function renderNodes(markdown) {
    if (typeof window.renderMarkdown === 'function') {
      parser.innerHTML = window.renderMarkdown(markdown);
    } else {
      parser.content.replaceChildren(make('p', '', markdown));
    }
    return Array.from(parser.content.childNodes);
  }
  const textLength = (nodes) => nodes.reduce((n, node) => n + node.textContent.length, 0);

  // Device: the phone layout is decided by the screen's narrow side, on load and on resize
  function fitPhone() {
    const s = window.screen || {};
    const narrow = Math.min(s.width || window.innerWidth, s.height || window.innerHeight);
    body.classList.toggle('phone', touchAlone() && narrow < 600);
  }

  // Following the end of the conversation and the room under the latest exchange
  let mode = 'chat';
  let stick = true;
  let pinning = 0;
  let held = null;
  let roomPx = -1;

  function nearEnd() {
    const s = scroller();
    return s.scrollHeight - s.scrollTop - s.clientHeight < NEAR_END_PX;
  }
  const gliding = () => performance.now() < pinning;

  function onScroll() {
    if (mode === 'chat' && !gliding()) stick = nearEnd();
  }

  function pageTop(el) {
    let top = 0;
    for (let e = el; e; e = e.offsetParent) top += e.offsetTop;
    return top;
  }

  // The user's latest message, looked for from the end: the log may hold hundreds of messages.
  function lastYours() {
    let e = log.lastElementChild;
    while (e && !e.classList.contains('you')) e = e.previousElementSibling;
    return e;
  }

  // The room lets the user's latest message be scrolled to the top of the screen.
  function makeRoom() {
    const last = lastYours();
    let px = 0;
    if (last && mode === 'chat') {
      const top = pageTop(last) - (parseFloat(getComputedStyle(last).scrollMarginTop) || 0);
      const end = column.offsetTop + column.offsetHeight - room.offsetHeight;
      px = Math.max(0, Math.ceil(top + scroller().clientHeight - end));
    }
    if (px !== roomPx) {
      roomPx = px;
      room.style.height = px + 'px';
    }
  }

  function follow() {
    makeRoom();
    if (stick && mode === 'chat' && !gliding() && !held) {
      const s = scroller();
      s.scrollTop = s.scrollHeight;
    }
  }

  function jumpDown() {
    stick = true;
    pinning = 0;
    follow();
  }

  // The page's end is the user's message at the top, since the room leaves exactly that below it.
  function pin() {
    stick = true;
    makeRoom();
    const s = scroller();
    const top = s.scrollHeight - s.clientHeight;
    if (reducedMotion()) {
      pinning = 0;
      s.scrollTop = top;
    } else {
      pinning = performance.now() + GLIDE_MS;
      window.scrollTo({ top, behavior: 'smooth' });
      setTimeout(follow, GLIDE_MS);   // catches up with what was drawn below the glide's end meanwhile
    }
  }

  // Trimming the log and the body marks drawn from it
  function setMarks() {
    const any = log.firstElementChild !== null;
    body.classList.toggle('has-log', any);
    body.classList.toggle('has-you', log.querySelector(':scope > .you') !== null);
    if (any) body.classList.remove('intro');
  }

  // Only while following: a reader scrolled up keeps everything above them.
  function trim() {
    if (stick) {
      while (log.childElementCount > MAX_ITEMS) log.firstElementChild.remove();
    }
    while (log.firstElementChild && log.firstElementChild.classList.contains('acts')) {
      log.firstElementChild.remove();
    }
    forgetTrimmed();
    setMarks();
  }

  // The maps by id let go of messages no longer in the log (trimmed away, or replaced by a history).
  function forgetTrimmed() {
    for (const [id, el] of users) if (!el.isConnected) users.delete(id);
    for (const [id, state] of ai) {
      if (state.el.isConnected) continue;
      cancelAnimationFrame(state.raf);
      ai.delete(id);
    }
  }

  // Said text: the words a message was made from, used by its actions
  const said = new WeakMap();

  function saidIn(msg) {
    if (said.has(msg)) return said.get(msg).trim();
    const block = msg.classList.contains('ai') ? msg.querySelector('.md') : msg;
    return block ? block.textContent.trim() : '';
  }

  function promptFor(msg) {
    for (let e = msg.previousElementSibling; e; e = e.previousElementSibling) {
      if (e.classList.contains('you')) return saidIn(e);
    }
    return '';
  }

  // Day names and the times under messages
  function dayStart(date) {
    return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  }
  function daysAgo(tsSec, now = new Date()) {
    return Math.round((dayStart(now) - dayStart(new Date(tsSec * 1000))) / 86400000);
  }
  const dayKey = (tsSec) => dayStart(new Date(tsSec * 1000));

  function dayLabel(tsSec) {
    const ago = daysAgo(tsSec);
    if (ago === 0) return 'Today';
    if (ago === 1) return 'Yesterday';
    return new Date(tsSec * 1000).toLocaleDateString(undefined,
      { weekday: 'short', day: 'numeric', month: 'short' });
  }

  const plural = (n, one) => (n === 1 ? `1 ${one} ago` : `${n} ${one}s ago`);

  function timeAgo(tsSec) {
    const s = Math.max(0, nowSec() - tsSec);
    const m = Math.floor(s / 60);
    const h = Math.floor(m / 60);
    if (m < 1) return 'just now';
    if (h < 1) return plural(m, 'minute');
    const days = daysAgo(tsSec);
    if (days <= 0) return plural(h, 'hour');
    if (days === 1) return 'yesterday';
    return dayLabel(tsSec);
  }

  function wordTimes() {
    for (const when of log.querySelectorAll('.acts .when')) {
      when.textContent = timeAgo(Number(when.dataset.ts));
    }
  }

  // The row of actions under each message
  const svg = (paths) => `<svg viewBox="0 0 24 24" aria-hidden="true">${paths}</svg>`;
  const THUMB = '<path d="M7 10.5V20H4.5a1 1 0 0 1-1-1v-7.5a1 1 0 0 1 1-1z"/>'
    + '<path d="M7 10.5l3.6-6.3a1.9 1.9 0 0 1 3.5 1.3l-.7 4h5.2a2 2 0 0 1 2 2.4l-1.4 6.5a2 2 0 0 1-2 1.6H7z"/>';
  const ICONS = {
    copy: svg('<rect x="8" y="8" width="12" height="12" rx="2.5"/>'
      + '<path d="M16 8V6.5A2.5 2.5 0 0 0 13.5 4h-7A2.5 2.5 0 0 0 4 6.5v7A2.5 2.5 0 0 0 6.5 16H8"/>'),
    copied: svg('<path d="M5 12.5l4.5 4.5L19 7.5"/>'),
    speak: svg('<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M15.5 9a4 4 0 0 1 0 6"/>'
      + '<path d="M18.5 6.5a7.5 7.5 0 0 1 0 11"/>'),
    good: svg(THUMB),
    bad: svg(`<g transform="rotate(180 12 12)">${THUMB}</g>`),
    retry: svg('<path d="M20 12a8 8 0 1 1-2.34-5.66"/><path d="M20 4v5h-5"/>'),
    edit: svg('<path d="M16.5 3.5l4 4L8 20H4v-4z"/><path d="M14 6l4 4"/>'),
  };

  const ACTIONS = {
    copy: { name: 'Copy', run: (msg, btn) => copyText(saidIn(msg), btn) },
    speak: { name: 'Read aloud', run: (msg) => post({ type: 'speak', text: saidIn(msg) }) },
    good: { name: 'Good answer', run: (msg, btn) => feedback(msg, btn, true) },
    bad: { name: 'Bad answer', run: (msg, btn) => feedback(msg, btn, false) },
    retry: { name: 'Ask again', run: (msg) => askAgain(msg) },
    edit: { name: 'Edit', run: (msg) => editText(saidIn(msg)) },
  };
  const ROW_MINE = ['when', 'retry', 'edit', 'copy'];
  const ROW_THEIRS = ['copy', 'speak', 'good', 'bad', 'retry', 'when'];

  function actButton(key) {
    const btn = make('button', 'act');
    btn.type = 'button';
    btn.tabIndex = -1;
    btn.dataset.act = key;
    btn.title = ACTIONS[key].name;
    btn.setAttribute('aria-label', ACTIONS[key].name);
    btn.innerHTML = ICONS[key];
    return btn;
  }

  function timeOf(msg) {
    const ts = Number(msg.dataset.ts) || nowSec();
    const when = make('span', 'when', timeAgo(ts));
    when.dataset.ts = String(ts);
    return when;
  }

  function addActs(msg) {
    const mine = msg.classList.contains('you');
    if ((!mine && !msg.classList.contains('ai')) || msg.classList.contains('hello')) return null;
    const next = msg.nextElementSibling;
    if (next && next.classList.contains('acts')) return next;
    const row = make('div', 'acts ' + (mine ? 'mine' : 'theirs'));
    row.setAttribute('aria-label', mine ? 'Your message' : 'The answer');
    for (const key of mine ? ROW_MINE : ROW_THEIRS) {
      row.append(key === 'when' ? timeOf(msg) : actButton(key));
    }
    msg.after(row);
    return row;
  }

  function makeLast(row) {
    if (!row) return;
    for (const r of log.querySelectorAll(':scope > .acts.last')) r.classList.remove('last');
    row.classList.add('last');
  }

  // The actions
  async function copyText(text, btn) {
    let copied = false;
    try {
      await navigator.clipboard.writeText(text);
      copied = true;
    } catch (_) { /* no clipboard API, or it refused: fall back below */ }
    if (!copied) copyByCommand(text);
    post({ type: 'copy', text });
    if (btn) showCopied(btn);
  }

  function copyByCommand(text) {
    const area = make('textarea');
    area.value = text;
    area.readOnly = true;
    area.setAttribute('aria-hidden', 'true');
    area.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
    body.append(area);
    area.select();
    area.setSelectionRange(0, text.length);
    try { document.execCommand('copy'); } catch (_) { /* nothing more to try */ }
    area.remove();
    focusBox(false);
  }

  function showCopied(btn) {
    clearTimeout(btn.copiedTimer);
    btn.classList.add('did');
    btn.innerHTML = ICONS.copied;
    btn.copiedTimer = setTimeout(() => {
      btn.classList.remove('did');
      btn.innerHTML = ICONS.copy;
    }, COPIED_MS);
  }

  function feedback(msg, btn, good) {
    const on = !btn.classList.contains('on');
    for (const b of btn.parentNode.querySelectorAll('.act[data-act="good"], .act[data-act="bad"]')) {
      b.classList.toggle('on', b === btn && on);
    }
    post({
      type: 'feedback', id: msg.dataset.id || '', good, on,
      text: saidIn(msg), prompt: promptFor(msg),
    });
  }

  function askAgain(msg) {
    const text = msg.classList.contains('you') ? saidIn(msg) : promptFor(msg);
    if (!text) return;
    stick = true;
    post({ type: 'send', text });
  }

  const logMessage = (target) => {
    const msg = target.closest && target.closest('#log > .you, #log > .ai');
    return msg && msg.parentNode === log ? msg : null;
  };

  function onLogClick(e) {
    if (held) {
      closeHold();
      return;
    }
    const btn = e.target.closest('.acts .act');
    if (btn && log.contains(btn)) {
      const row = btn.closest('.acts');
      const msg = row.previousElementSibling;
      const action = ACTIONS[btn.dataset.act];
      if (msg && action) action.run(msg, btn);
      return;
    }
    const msg = coarsePointer ? logMessage(e.target) : null;
    const row = msg && msg.nextElementSibling;
    if (!row || !row.classList.contains('acts')) return;
    const open = !row.classList.contains('shown');
    for (const r of log.querySelectorAll(':scope > .acts.shown')) r.classList.remove('shown');
    row.classList.toggle('shown', open);
  }

  // The user's messages, remembered by id so the same id changes the words
  const users = new Map();

  function showUser(id, text) {
    setLive('');
    stick = true;
    const known = users.get(id);
    if (known && known.isConnected) {
      known.textContent = text;
      said.set(known, text);
      follow();
      return;
    }
    const msg = make('div', 'you enter', text);
    msg.dataset.id = id;
    msg.dataset.ts = String(nowSec());
    said.set(msg, text);
    users.set(id, msg);
    log.append(msg);
    addActs(msg);
    trim();
    if (mode === 'chat') pin();
    else jumpDown();
  }

  // Streamed answers: each block is drawn once it has ended, and only the block still growing is drawn
  // again on each frame. Of a growing code block, table or list only the last line, row or item is
  // drawn again; the ones before it are added once. Where blocks begin and end is the renderer's own
  // reading of the lines (renderMarkdown.blockAt and goesOn), so the answer ends up drawn exactly as
  // renderMarkdown draws its whole text.
  const ai = new Map();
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
    const known = ai.get(id);
    if (known && known.el.isConnected) return known;
    if (known) cancelAnimationFrame(known.raf);
    const el = make('div', 'ai thinking enter');
    el.dataset.id = id;
    el.dataset.ts = String(nowSec());
    const block = make('div', 'md');
    el.append(block);
    const state = { el, raf: 0 };
    newBlock(state, block);
    ai.set(id, state);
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
    const state = ai.get(id);
    if (!state) return;
    ai.delete(id);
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
    said.set(el, all.trim() ? all : (first ? first.textContent : ''));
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

  // Transcript items put back: the whole log, or an earlier day above it
  function itemElement(item) {
    const role = str(item && item.role);
    const text = str(item && item.text);
    let el;
    if (role === 'assistant') {
      el = make('div', 'ai');
      const block = make('div', 'md');
      block.append(...renderNodes(text));
      el.append(block);
    } else {
      el = make('div', role === 'user' ? 'you' : 'gap', text);
    }
    if (item && item.id != null && item.id !== '') el.dataset.id = str(item.id);
    if (item && num(item.ts) !== null) el.dataset.ts = String(item.ts);
    said.set(el, text);
    if (role === 'user' && el.dataset.id) users.set(el.dataset.id, el);
    return el;
  }

  function history(items) {
    log.replaceChildren();
    let lastRow = null;
    for (const item of list(items)) {
      const el = itemElement(item);
      log.append(el);
      const row = addActs(el);
      if (el.classList.contains('ai')) lastRow = row;
    }
    makeLast(lastRow);
    greet();
    trim();
    jumpDown();
  }

  function dayHeader(tsSec) {
    return make('div', 'day', dayLabel(tsSec));
  }

  function earlier(items, id, ts) {
    const part = document.createDocumentFragment();
    let day = null;
    for (const item of list(items)) {
      const at = num(item && item.ts);
      if (at !== null && dayKey(at) !== day) {
        day = dayKey(at);
        part.append(dayHeader(at));
      }
      const el = itemElement(item);
      part.append(el);
      addActs(el);
    }
    const first = firstTimed();
    if (day !== null && first && dayKey(Number(first.dataset.ts)) !== day) {
      part.append(dayHeader(Number(first.dataset.ts)));
    }
    log.prepend(part);
    setMarks();
    const msg = findMessage(id, ts);
    if (msg) reveal(msg);
  }

  function firstTimed() {
    return log.querySelector(':scope > .you[data-ts], :scope > .ai[data-ts]');
  }

  // Finding a message again: by id, else the user's last one said by then, if the page reaches back
  function findMessage(id, ts) {
    const yours = Array.from(log.querySelectorAll(':scope > .you'));
    if (id != null && id !== '') {
      const byId = yours.find((m) => m.dataset.id === String(id));
      if (byId) return byId;
    }
    if (num(ts) === null) return null;
    const limit = ts + 1;
    const first = log.querySelector(':scope > [data-ts]');
    if (!first || !(Number(first.dataset.ts) <= limit)) return null;
    return yours.filter((m) => Number(m.dataset.ts) <= limit).pop() || null;
  }

  let foundTimer = 0;
  function reveal(msg) {
    stick = false;
    pinning = 0;
    msg.scrollIntoView({ block: 'start', behavior: reducedMotion() ? 'auto' : 'smooth' });
    for (const m of log.querySelectorAll('.found')) m.classList.remove('found');
    msg.classList.add('found');
    clearTimeout(foundTimer);
    foundTimer = setTimeout(() => msg.classList.remove('found'), FOUND_MS);
  }

  // Reading back through the conversation
  const SCROLLS = {
    page_up: (L, H) => ({ by: -0.85 * H }),
    page_down: (L, H) => ({ by: 0.85 * H }),
    up: (L) => ({ by: -3 * L }),
    down: (L) => ({ by: 3 * L }),
    top: () => ({ to: 0 }),
    bottom: () => ({ to: scroller().scrollHeight }),
  };

  function scrollLog(how) {
    if (mode === 'content') {
      post({ type: 'scroll_open', how });
      return;
    }
    const move = Object.prototype.hasOwnProperty.call(SCROLLS, how) ? SCROLLS[how] : null;
    if (!move) return;
    const L = parseFloat(getComputedStyle(body).lineHeight) || 36;
    const H = scroller().clientHeight;
    const { by, to } = move(L, H);
    const behavior = reducedMotion() ? 'auto' : 'smooth';
    if (to != null) window.scrollTo({ top: to, behavior });
    else window.scrollBy({ top: by, behavior });
  }

  function clearLog() {
    for (const state of ai.values()) cancelAnimationFrame(state.raf);
    ai.clear();
    users.clear();
    log.replaceChildren();
    greet();
    trim();
    jumpDown();
  }

  // First words: the logo, then "hello, world" and a greeting line chosen for now
  const me = { name: '', claude: false };
  let here = { place: '', code: null, temp: null, day: null, pending: false };

  const NAME_DROP = /[^\p{L}\p{M}'’ .-]/gu;
  const PLACE_DROP = /[^\p{L}\p{M}\p{Nd}'’ .,()-]/gu;
  const cut = (text, n) => Array.from(text).slice(0, n).join('');

  function cleanName(v) {
    const kept = str(v).replace(/\s/g, ' ').replace(NAME_DROP, '').replace(/ +/g, ' ').trim();
    return cut(kept, 40).trim();
  }

  function cleanPlace(v) {
    return cut(str(v).replace(/\s/g, ' ').replace(PLACE_DROP, '').trim(), 60).trim();
  }

  function settings(name, model) {
    me.name = cleanName(name);
    me.claude = str(model).trim() !== '';
  }

  function setHere(info) {
    if (!info || typeof info !== 'object') {
      here = { place: '', code: null, temp: null, day: null, pending: false };
      return;
    }
    here = {
      place: cleanPlace(info.place),
      code: num(info.code),
      temp: num(info.temp),
      day: typeof info.day === 'boolean' ? info.day : null,
      pending: info.pending === true,
    };
  }

  const ANY = null;
  const WEEKEND = [6, 0];
  // [with the name, without a name (null: skip), from hour, until hour, days, only with Claude]
  const GREETINGS = [
    ['and good morning to you, {name}', 'and good morning to you', 6, 12, ANY, false],
    ['and welcome, {name}', 'and welcome', 6, 12, ANY, false],
    ['and hey there, {name}', 'and hey there to you', 6, 12, ANY, false],
    ['and a happy Monday to you, {name}', 'and a happy Monday to you', 6, 12, [1], false],
    ['and a happy Tuesday to you, {name}', 'and a happy Tuesday to you', 6, 12, [2], false],
    ['and a happy Wednesday to you, {name}', 'and a happy Wednesday to you', 6, 12, [3], false],
    ['and a happy Thursday to you, {name}', 'and a happy Thursday to you', 6, 12, [4], false],
    ['and a happy Friday to you, {name}', 'and a happy Friday to you', 6, 12, [5], false],
    ['and hello to that Friday feeling, {name}', 'and hello to that Friday feeling', 6, 12, [5], false],
    ['and welcome to the weekend, {name}', 'and welcome to the weekend', 6, 12, WEEKEND, false],
    ['and a happy Saturday to you, {name}', 'and a happy Saturday to you', 6, 12, [6], false],
    ["and to you, {name}: what's on your mind?", "and to you: what's on your mind?", 6, 12, WEEKEND, false],
    ['and to you, {name}: Sunday session?', 'and to you: Sunday session?', 6, 12, [0], false],
    ['and a happy Sunday to you, {name}', 'and a happy Sunday to you', 6, 12, [0], false],
    ['and to you, {name}: coffee and Claude time?', 'and to you: coffee and Claude time?', 6, 12, ANY, true],
    ['and good afternoon to you, {name}', 'and good afternoon to you', 12, 17, ANY, false],
    ['and hi, {name}: how are you?', 'and hi to you: how are you?', 12, 17, ANY, false],
    ["and to you, {name}: what's new?", "and to you: what's new?", 12, 17, ANY, false],
    ['and to you, {name}: back at it?', 'and to you: back at it?', 12, 17, ANY, false],
    ["and look who's back: {name}!", null, 17, 21, ANY, false],
    ['and good evening to you, {name}', 'and good evening to you', 17, 21, ANY, false],
    ['and to you, {name}: how was your day?', 'and to you: how was your day?', 17, 21, ANY, false],
    ["and to you, {name}: how's it going?", "and to you: how's it going?", 21, 6, ANY, false],
    ["and to you, {name}: what's on your mind tonight?", "and to you: what's on your mind tonight?", 21, 6, ANY, false],
    ['and hello to you too, night owl', 'and hello to you too, night owl', 21, 6, ANY, false],
  ].map(([withName, without, from, until, days, claude]) => ({ withName, without, from, until, days, claude }));
  const WHOEVER = 'and greetings to you, whoever you are';

  const PARTS = [[6, 12, 'morning'], [12, 17, 'afternoon'], [17, 21, 'evening']];
  const partOfDay = (h) => (PARTS.find(([from, until]) => h >= from && h < until) || [0, 0, 'night'])[2];

  const AROUND = {
    morning: [
      ['and good morning to you in {place}, {name}', 'and good morning to you in {place}'],
      ["and hello, {place}! How's your morning, {name}?", "and hello, {place}! How's your morning?"],
    ],
    afternoon: [
      ['and good afternoon to you in {place}, {name}', 'and good afternoon to you in {place}'],
      ["and hello, {place}! How's your day going, {name}?", "and hello, {place}! How's your day going?"],
    ],
    evening: [
      ['and good evening to you in {place}, {name}', 'and good evening to you in {place}'],
      ['and hello, {place}! How was your day, {name}?', 'and hello, {place}! How was your day?'],
    ],
    night: [
      ['and hello, {place}! Still up, {name}?', 'and hello, {place}! Still up?'],
      ["and to you in {place}, {name}: how's the night going?", "and to you in {place}: how's the night going?"],
    ],
  };

  // [kind, with the name, without a name, only ('' always, 'day' while light, 'night' after dark)]
  const WEATHER = [
    ['storm', 'and to you in stormy {place}, {name}: stay safe', 'and to you in stormy {place}: stay safe', ''],
    ['storm', 'and hello, {place}! Quite the storm out there, {name}', 'and hello, {place}! Quite the storm out there', ''],
    ['snow', 'and to you in snowy {place}, {name}: stay warm', 'and to you in snowy {place}: stay warm', ''],
    ['snow', 'and hello, snowy {place}! Snow day, {name}?', 'and hello, snowy {place}! Snow day?', ''],
    ['rain', 'and to you in rainy {place}, {name}: stay dry', 'and to you in rainy {place}: stay dry', ''],
    ['rain', 'and hello, rainy {place}! A cozy {part} in, {name}?', 'and hello, rainy {place}! A cozy {part} in?', ''],
    ['fog', 'and hello, foggy {place}! Mind how you go, {name}', 'and hello, foggy {place}! Mind how you go', ''],
    ['clear', 'and hello, sunny {place}! Lovely {part}, {name}', 'and hello, sunny {place}! Lovely {part}', 'day'],
    ['clear', 'and to you under blue skies in {place}, {name}', 'and to you under blue skies in {place}', 'day'],
    ['clear', 'and hello, {place}! Clear skies tonight, {name}', 'and hello, {place}! Clear skies tonight', 'night'],
    ['cloud', "and hello, cloudy {place}! How's your {part}, {name}?", "and hello, cloudy {place}! How's your {part}?", ''],
    ['cloud', 'and to you under grey skies in {place}, {name}', 'and to you under grey skies in {place}', 'day'],
    ['hot', 'and to you in the heat of {place}, {name}: stay cool', 'and to you in the heat of {place}: stay cool', ''],
    ['hot', 'and hello, {place}! A hot one today, {name}', 'and hello, {place}! A hot one today', 'day'],
    ['warm', 'and hello, {place}! A warm night, {name}', 'and hello, {place}! A warm night', 'night'],
    ['cold', 'and to you in chilly {place}, {name}: bundle up', 'and to you in chilly {place}: bundle up', ''],
    ['cold', 'and hello, {place}! A chilly {part}, {name}', 'and hello, {place}! A chilly {part}', ''],
  ].map(([kind, withName, without, only]) => ({ kind, withName, without, only }));

  // WMO weather codes by kind: [first, last, kind]
  const WEATHER_KINDS = [
    [95, Infinity, 'storm'], [71, 77, 'snow'], [85, 86, 'snow'], [51, 67, 'rain'], [80, 82, 'rain'],
    [45, 45, 'fog'], [48, 48, 'fog'], [0, 1, 'clear'], [2, 3, 'cloud'],
  ];
  const weatherOf = (code) => (WEATHER_KINDS.find(([a, b]) => code >= a && code <= b) || [])[2] || '';

  // The temperature's kind: the first row whose test holds
  const TEMPERATURE_KINDS = [
    ['hot', (t) => t >= 32],
    ['cold', (t) => t <= 5],
    ['warm', (t, light) => t >= 26 && !light],
  ];

  // Replacers are functions so that names and places are never read as replacement patterns.
  const fill = (line, key, value) => line.replace(key, () => value);
  const worded = (withName, without) => (me.name ? fill(withName, '{name}', me.name) : without);

  function inHours(row, h) {
    return row.from < row.until ? h >= row.from && h < row.until : h >= row.from || h < row.until;
  }

  function greetings(now) {
    const h = now.getHours();
    const d = now.getDay();
    const lines = GREETINGS
      .filter((r) => inHours(r, h) && (!r.days || r.days.includes(d)) && (!r.claude || me.claude))
      .map((r) => worded(r.withName, r.without))
      .filter(Boolean);
    if (!me.name) lines.push(WHOEVER);
    return lines;
  }

  function hereGreetings(now) {
    if (!here.place) return [];
    const part = partOfDay(now.getHours());
    let rows = AROUND[part].map(([withName, without]) => ({ withName, without, only: '' }));
    if (here.code !== null) {
      const light = here.day !== false;
      const kinds = [weatherOf(here.code)];
      if (here.temp !== null) {
        const byTemp = TEMPERATURE_KINDS.find(([, holds]) => holds(here.temp, light));
        if (byTemp) kinds.push(byTemp[0]);
      }
      const after = !light && (part === 'evening' || part === 'night');
      const shown = { '': true, day: light, night: after };
      rows = rows.concat(WEATHER.filter((r) => kinds.includes(r.kind) && shown[r.only]));
    }
    return rows
      .map((r) => fill(fill(worded(r.withName, r.without), '{place}', here.place), '{part}', part))
      .filter(Boolean);
  }

  function greeting(now) {
    const byTime = greetings(now);
    const byPlace = hereGreetings(now);
    const last = recall(GREETING_KEY);
    let lines = byPlace.length && Math.random() < 0.5 ? byPlace : byTime;
    const fresh = lines.filter((line) => line !== last);
    if (fresh.length) lines = fresh;
    const line = lines[Math.floor(Math.random() * lines.length)];
    remember(GREETING_KEY, line);
    return HELLO + '\n' + line;
  }

  let greetTimers = [];
  const later = (ms, fn) => greetTimers.push(setTimeout(fn, ms));

  function greet() {
    for (const t of greetTimers) clearTimeout(t);
    greetTimers = [];
    const coming = ai.get(HELLO_ID);
    if (coming) {
      cancelAnimationFrame(coming.raf);
      coming.el.remove();
      ai.delete(HELLO_ID);
    }
    if (log.firstElementChild) {
      body.classList.remove('intro');
      return;
    }
    body.classList.add('intro');
    later(LOGO_MS, () => body.classList.remove('intro'));
    later(LOGO_MS + LOGO_FADE_MS, startFirstWords);
  }

  function startFirstWords() {
    if (log.firstElementChild) return;
    const state = ensureAI(HELLO_ID);
    state.el.classList.add('hello');
    follow();
    let chars = null;
    let at = 0;
    let waited = 0;
    const step = () => {
      if (ai.get(HELLO_ID) !== state) return;
      if (!chars && here.pending && waited < WEATHER_WAIT_MS) {
        waited += WEATHER_STEP_MS;
        later(WEATHER_STEP_MS, step);
        return;
      }
      if (!chars) chars = Array.from(greeting(new Date()));
      const n = 3 + Math.floor(Math.random() * 6);
      aiPiece(HELLO_ID, chars.slice(at, at + n).join(''));
      at += n;
      if (at < chars.length) later(STEP_MS, step);
      else later(END_MS, () => { if (ai.get(HELLO_ID) === state) aiDone(HELLO_ID); });
    };
    later(THINK_MS, step);
  }

  // The message box: sending, keys, the "/" list, editing, the live bubble, the hint and the lift
  const KEYS_MS = 3000;           // typing delays are reported this often
  const LIFT_MIN_PX = 2;          // a smaller keyboard lift is noise
  const ZOOM_EPSILON = 0.01;      // a visual viewport scaled further than this is pinch-zoomed
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const placeholder = input ? input.getAttribute('placeholder') || '' : '';
  // The box's own hints, longest first: all of it, without Escape, and its first words alone.
  const HINTS = [placeholder, placeholder.replace(' or press “Esc”', ''), placeholder.split(' or ')[0]];
  const resultsEl = $('results');
  const boxEl = $('box');
  const hintCanvas = document.createElement('canvas').getContext('2d');
  let hintNow = '';
  let hintFrame = 0;
  let searching = false;
  let searchN = 0;
  let searchQ = '';
  let searchTimer = 0;
  let resultItems = [];
  let resSel = 0;
  let kb = 0;
  let delays = [];
  let keysTimer = 0;
  let locked = false;
  let form = null;

  // Where the browser sizes the box to its text itself, no key has to lay the page out to measure it.
  const sizesItself = Boolean(window.CSS && CSS.supports && CSS.supports('field-sizing', 'content'));

  function fitInput() {
    if (!input) return;
    if (!sizesItself) {
      input.style.height = 'auto';
      input.style.height = input.scrollHeight + 'px';
    }
    body.classList.toggle('drafting', input.value.trim() !== '');
    body.classList.toggle('typed', input.value !== '');
    checkSearch();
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
    if (resultsEl) resultsEl.replaceChildren();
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
    resultsEl.replaceChildren(...rows);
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
    text.append(make('span', 'res-name', q ? `Ask Claude to find “${q}”` : 'Ask Claude to find something'));
    row.append(symbol('i-chat'), text);
    return row;
  }

  // Only the page's own symbols are drawn; any other name falls back to the given one.
  function symbol(id, fallback = 'i-file') {
    const known = /^i-[a-z]+$/.test(id) && document.getElementById(id) instanceof SVGSymbolElement;
    const icon = document.createElementNS(SVG_NS, 'svg');
    icon.setAttribute('aria-hidden', 'true');
    const use = document.createElementNS(SVG_NS, 'use');
    use.setAttribute('href', '#' + (known ? id : fallback));
    icon.append(use);
    return icon;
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

  // The arrows wrap round, from the ask line back to the first row and the other way.
  function stepResult(by) {
    const count = resultsEl.querySelectorAll('.res').length;
    if (count) markResult((resSel + by + count) % count);
  }

  function onResultClick(e) {
    const row = e.target.closest('.res');
    if (!row) return;
    markResult(Array.from(resultsEl.querySelectorAll('.res')).indexOf(row));
    openResult();
  }

  // The chosen row: a command, a file, or the ask line (which needs words to ask about).
  function openResult() {
    const q = input.value.slice(1).trim();
    const item = resSel < resultItems.length ? resultItems[resSel] : null;
    if (!item && !q) return;
    clearBox();
    if (item && item.command != null) post({ type: 'command', id: str(item.command) });
    else if (item) post({ type: 'open_file', path: str(item.path) });
    else post({ type: 'send', text: `Find “${q}” on my computer.` });
    jumpDown();
    doneTyping();
  }

  function clearBox() {
    input.value = '';
    fitInput();
  }

  // On a touchscreen alone the on-screen keyboard goes away after sending, so the answer shows.
  function doneTyping() {
    if (!touchAlone()) return;
    input.blur();
    post({ type: 'keyboard', show: false });
  }

  function sendNow() {
    if (searching) {
      openResult();
      return;
    }
    const text = input.value.trim();
    if (!text) return;
    clearBox();
    post({ type: 'send', text });
    stick = true;
    doneTyping();
  }

  // On a touchscreen alone the focus brings up the keyboard, so only a touch or a key forces it.
  function focusBox(force) {
    if (locked) {
      lockFocus();
      return;
    }
    if (!input || form || (touchAlone() && !force)) return;
    if (document.activeElement !== input) input.focus({ preventScroll: true });
  }

  function onBoxClick(e) {
    if (e.target === input || e.target.closest('button, #results')) return;
    focusBox(true);
  }

  // With words selected the selection stays, so they can be copied.
  function onMouseUp() {
    const selection = window.getSelection();
    if (!selection || selection.isCollapsed) focusBox(false);
  }

  function editText(text) {
    input.value = str(text);
    fitInput();
    focusBox(true);
    input.setSelectionRange(input.value.length, input.value.length);
  }

  function setLive(text) {
    if (liveText) liveText.textContent = text;
    body.classList.toggle('hearing', text !== '');
  }

  function partial(text) {
    text = str(text);
    setLive(text);
    if (text) jumpDown();
    else follow();
  }

  // The longest hint that fits, measured with a canvas rather than by laying text out. The Escape
  // hint only where Escape has panels to bring in and a real keyboard to press it on.
  function fitHint() {
    if (!input) return;
    const own = body.classList.contains('panel') && !touchAlone() ? HINTS : HINTS.slice(1);
    const candidates = hintNow ? [hintNow] : own;
    const style = getComputedStyle(input);
    const room = input.clientWidth - (parseFloat(style.paddingLeft) || 0)
      - (parseFloat(style.paddingRight) || 0) - 2;
    if (hintCanvas) {
      hintCanvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    }
    const fits = (text) => !hintCanvas || hintCanvas.measureText(text).width <= room;
    const hint = candidates.find(fits) || candidates[candidates.length - 1];
    if (input.getAttribute('placeholder') !== hint) input.setAttribute('placeholder', hint);
  }

  function fitHintSoon() {
    if (!hintFrame) hintFrame = requestAnimationFrame(() => { hintFrame = 0; fitHint(); });
  }

  function hint(text) {
    hintNow = str(text);
    fitHint();
  }

  // The composer's height and the keyboard's lift are set on the boxes that keep clear of them, not on
  // the root: a custom property there is inherited by every element, so each new line in the box, or
  // each step of a keyboard coming up, would restyle the whole conversation.
  const keepingClear = [column, composer, $('welcome'), $('toast')].filter(Boolean);

  function keepClear(property, value) {
    for (const el of keepingClear) el.style.setProperty(property, value);
  }

  // How far an on-screen keyboard covers the box; nothing while the page is pinch-zoomed.
  function fitKeyboard() {
    const view = window.visualViewport;
    if (!view || !boxEl) return;
    const bottom = boxEl.getBoundingClientRect().bottom + kb;
    let lift = Math.max(0, Math.round(bottom - (view.offsetTop + view.height)));
    if (lift < LIFT_MIN_PX || Math.abs(view.scale - 1) > ZOOM_EPSILON) lift = 0;
    if (lift === kb) return;
    kb = lift;
    keepClear('--kb', kb + 'px');
    body.classList.toggle('keyboard', kb > 0);
    follow();
    reportHole();
  }

  // Typing delay: from the key to two frames later, when its letter is on the screen.
  function measure(e) {
    const at = e.timeStamp;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      delays.push(Math.max(0, Math.round(performance.now() - at)));
      if (!keysTimer) keysTimer = setTimeout(reportKeys, KEYS_MS);
    }));
  }

  function reportKeys() {
    keysTimer = 0;
    const ms = delays;
    delays = [];
    post({ type: 'keys', ms });
  }

  // Keys that read back through the conversation: always, or only while the box is empty
  const READING_KEYS = {
    PageUp: { how: 'page_up', always: true },
    PageDown: { how: 'page_down', always: true },
    ArrowUp: { how: 'up' },
    ArrowDown: { how: 'down' },
    Home: { how: 'top' },
    End: { how: 'bottom' },
  };

  const RESULT_STEPS = { ArrowDown: 1, ArrowUp: -1 };
  const composing = (e) => e.isComposing || e.keyCode === 229;
  const bare = (e) => !(e.ctrlKey || e.altKey || e.metaKey);
  const typesOne = (e) => Array.from(e.key).length === 1;
  const isPaste = (e) => (e.ctrlKey || e.metaKey) && (e.key === 'v' || e.key === 'V');

  function onBoxKey(e) {
    if (composing(e)) return;
    const step = searching ? RESULT_STEPS[e.key] : 0;
    if (step) {
      e.preventDefault();
      stepResult(step);
      return;
    }
    if (e.key === 'Enter' && bare(e) && !e.shiftKey) {
      e.preventDefault();
      sendNow();
      return;
    }
    const reading = READING_KEYS[e.key];
    if (reading && (reading.always || input.value === '')) {
      e.preventDefault();
      scrollLog(reading.how);
      return;
    }
    if (typesOne(e) && bare(e)) measure(e);
  }

  // Every key is looked at before its target: while locked it goes to the PIN field, and a key
  // that types goes to the box from wherever it was pressed.
  function onPageKey(e) {
    if (locked) {
      if (e.target !== $('lock-pin')) lockFocus();
      return;
    }
    if (form && e.key !== 'Escape' && !$('sheet').contains(e.target)) {
      // Nothing under a sheet takes keys: the sheet takes the focus, and this key goes nowhere.
      e.preventDefault();
      e.stopPropagation();
      focusSheet();
      return;
    }
    if (e.key === 'Escape' || form || reading()) return;
    const types = bare(e) && (typesOne(e) || e.key === 'Backspace' || e.key === 'Enter');
    if (!types && !isPaste(e)) return;
    closeHold();
    if (e.target !== input) focusBox(true);
  }

  // Escape, once its target has had it: the first of these that is open closes; with nothing
  // open the panels come in or go.
  const ESCAPES = [
    [() => form, () => cancelForm()],
    [() => held, () => closeHold()],
    [() => reading(), () => closeReader()],
    [() => body.classList.contains('show-messages'), () => hideMessages()],
    [() => searching, () => clearBox()],
  ];

  function onEscapeKey(e) {
    if (e.key !== 'Escape' || e.defaultPrevented || composing(e) || locked) return;
    e.preventDefault();
    const open = ESCAPES.find(([applies]) => applies());
    if (open) open[1]();
    else toggleFull();
  }

  function fitComposer() {
    keepClear('--composer-h', composer.offsetHeight + 'px');
    follow();
    reportHole();
  }

  function listenBox() {
    document.addEventListener('keydown', onEscapeKey);
    document.addEventListener('mouseup', onMouseUp);
    if (boxEl) boxEl.addEventListener('click', onBoxClick);
    if (resultsEl) {
      // Pressing on a row must not take the focus from the box.
      resultsEl.addEventListener('mousedown', (e) => e.preventDefault());
      resultsEl.addEventListener('click', onResultClick);
    }
    if (window.ResizeObserver) {
      if (input) new ResizeObserver(fitHintSoon).observe(input);
      if (resultsEl) new ResizeObserver(() => reportHole()).observe(resultsEl);
    }
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', fitKeyboard);
      window.visualViewport.addEventListener('scroll', fitKeyboard);
    }
    if (document.fonts) document.fonts.ready.then(fitHint, () => {});
  }

  // Side panels: their fit, the switches, Actions and Messages, pins and the clock
  const DONE_MAX = 300;
  const MSG_MAX = 400;
  const CLOCK_PAST_MS = 50;       // the clock ticks this long after each minute begins
  let full = false;
  const shown = { left: true, right: true };
  let doneEntries = [];
  let doneById = new Map();
  let doneDay = null;             // the day of the last header drawn in Actions
  let labelsFor = null;           // the day whose "Today" and "Yesterday" the lists show
  let messageItems = [];
  let accounts = [];
  const SOURCE_ICONS = { email: 'i-email', telegram: 'i-telegram', whatsapp: 'i-chat' };
  const SIDES = {
    left: { cls: 'hide-left', toggle: 'toggle-left', word: 'Messages' },
    right: { cls: 'hide-right', toggle: 'toggle-right', word: 'Actions' },
  };

  function fitPanel() {
    const w = window.innerWidth;
    const r = rootPx();
    const c = parseFloat(document.documentElement.style.getPropertyValue('--co-column')) || 30 * r;
    body.classList.toggle('panel', 0.17 * w >= 11 * r && 0.66 * w - 3 * r >= 0.8 * c);
    fitHint();
  }

  function toggleFull(value) {
    full = typeof value === 'boolean' ? value : !full;
    body.classList.toggle('full', full);
    follow();
    reportHole();
  }

  function showSide(side, on) {
    const s = SIDES[side];
    shown[side] = on;
    body.classList.toggle(s.cls, !on);
    const toggle = $(s.toggle);
    if (toggle) {
      const label = (on ? 'Hide ' : 'Show ') + s.word;
      toggle.setAttribute('aria-pressed', String(on));
      toggle.setAttribute('aria-label', label);
      toggle.title = label;
    }
  }

  function panels(s) {
    if (!s || typeof s !== 'object') return;
    for (const side of Object.keys(SIDES)) {
      if (typeof s[side] === 'boolean' && s[side] !== shown[side]) showSide(side, s[side]);
    }
    follow();
    reportHole();
  }

  function onSwitch(side) {
    showSide(side, !shown[side]);
    follow();
    reportHole();
    post({ type: 'panels', left: shown.left, right: shown.right });
  }

  const tsOf = (record) => {
    const t = Number(record && record.ts);
    return Number.isFinite(t) ? t : nowSec();
  };
  const byPin = (a, b) => Number(b.pinned) - Number(a.pinned);
  const clockTime = (date) => date.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  const timeOfDay = (tsSec) => clockTime(new Date(tsSec * 1000));
  const today = () => dayKey(nowSec());
  const copies = (records) => list(records).filter((r) => r && typeof r === 'object')
    .map((r) => Object.assign({}, r));

  function pinButton(pinned) {
    const btn = make('button', 'pin');
    btn.type = 'button';
    btn.tabIndex = -1;
    const label = pinned ? 'Unpin' : 'Pin to the top';
    btn.title = label;
    btn.setAttribute('aria-label', label);
    btn.dataset.label = pinned ? 'Unpin' : 'Pin';
    btn.append(symbol('i-pin'));
    return btn;
  }

  const dayItem = (tsSec) => make('li', 'side-day', dayLabel(tsSec));

  // Pinning is kept here at once; the host stores it for next time.
  function togglePin(listName, record) {
    if (record.pinned) delete record.pinned;
    else record.pinned = nowSec();
    post({ type: 'pin', list: listName, id: str(record.id), on: !!record.pinned });
    if (listName === 'done') drawDone();
    else drawMessages();
  }

  const atListEnd = (el) => el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_END_PX;

  // An Actions entry: when (with its day when pinned from another day), what, and its pin. It
  // remembers the message that asked for it, to go back to.
  function doneItem(entry) {
    const pinned = !!entry.pinned;
    const item = make('li', 'item done-item' + (pinned ? ' pinned' : ''));
    item.dataset.id = str(entry.id);
    item.dataset.prompt = str(entry.prompt_id);
    item.dataset.ts = str(entry.prompt_ts) !== '' ? str(entry.prompt_ts) : str(entry.ts);
    const ts = tsOf(entry);
    const time = timeOfDay(ts);
    const when = pinned && daysAgo(ts) !== 0 ? `${dayLabel(ts)} ${time}` : time;
    item.append(make('span', 'done-when', when), make('span', 'done-what', str(entry.text)), pinButton(pinned));
    return item;
  }

  function appendDone(target, entry) {
    const day = dayKey(tsOf(entry));
    if (day !== doneDay) {
      target.append(dayItem(tsOf(entry)));
      doneDay = day;
    }
    target.append(doneItem(entry));
  }

  function drawDone() {
    const target = $('done-list');
    if (!target) return;
    doneById = new Map(doneEntries.map((entry) => [str(entry.id), entry]));
    $('done-pinned').replaceChildren(...doneEntries.filter((e) => e.pinned).sort(byPin).map(doneItem));
    target.replaceChildren();
    doneDay = null;
    for (const entry of doneEntries) if (!entry.pinned) appendDone(target, entry);
    labelsFor = today();
    body.classList.toggle('has-done', doneEntries.length > 0);
    target.scrollTop = target.scrollHeight;
  }

  function doneList(entries) {
    doneEntries = copies(entries).slice(-DONE_MAX);
    drawDone();
  }

  // One more entry is added at the end alone, unless the oldest must go, the day names have
  // changed or it comes pinned: then everything is drawn again.
  function doneOne(entry) {
    if (!entry || typeof entry !== 'object') return;
    const target = $('done-list');
    if (!target) return;
    const atEnd = atListEnd(target);
    const record = Object.assign({}, entry);
    doneEntries.push(record);
    doneById.set(str(record.id), record);
    if (doneEntries.length > DONE_MAX || labelsFor !== today() || record.pinned) {
      doneEntries = doneEntries.slice(-DONE_MAX);
      drawDone();
    } else {
      appendDone(target, record);
      body.classList.add('has-done');
    }
    if (atEnd) target.scrollTop = target.scrollHeight;
  }

  function onDoneClick(e) {
    const item = e.target.closest('.done-item');
    const entry = item && doneById.get(item.dataset.id);
    if (!entry) return;
    if (e.target.closest('.pin')) {
      togglePin('done', entry);
      return;
    }
    goBackTo(item.dataset.prompt, item.dataset.ts === '' ? null : Number(item.dataset.ts));
  }

  // With something open, it is closed first and the message found once the conversation is back.
  function goBackTo(id, ts) {
    if (mode !== 'content') {
      goTo(id, ts);
      return;
    }
    post({ type: 'close_content', pause: false });
    setMode('chat');
    requestAnimationFrame(() => goTo(id, ts));
  }

  // Not on the page: the host puts its day back with CO.earlier.
  function goTo(id, ts) {
    const msg = findMessage(id, ts);
    if (msg) {
      reveal(msg);
      return;
    }
    const first = firstTimed();
    post({ type: 'goto', id: id || null, ts, before: first ? Number(first.dataset.ts) : null });
  }

  // A message: its source's icon, who, when, then its words after the service's name.
  function msgItem(m) {
    const item = make('li', 'item msg' + (m.unread ? ' unread' : '') + (m.pinned ? ' pinned' : ''));
    item.dataset.id = str(m.id);
    const top = make('div', 'msg-top');
    top.append(symbol(SOURCE_ICONS[str(m.source)] || 'i-social'), make('span', 'msg-who', str(m.who)),
      make('span', 'msg-when', timeOfDay(tsOf(m))));
    const text = make('div', 'msg-text');
    text.append(make('span', 'msg-src', `${str(m.label) || str(m.source)}: `), str(m.text));
    item.append(top, text, pinButton(!!m.pinned));
    return item;
  }

  function drawMessages() {
    const target = $('messages-list');
    if (!target) return;
    const atTop = target.scrollTop < NEAR_END_PX;
    $('messages-pinned').replaceChildren(...messageItems.filter((m) => m.pinned).sort(byPin).map(msgItem));
    const rows = [];
    let day = null;
    const newestFirst = messageItems.filter((m) => !m.pinned).sort((a, b) => tsOf(b) - tsOf(a));
    for (const m of newestFirst) {
      if (dayKey(tsOf(m)) !== day) {
        day = dayKey(tsOf(m));
        rows.push(dayItem(tsOf(m)));
      }
      rows.push(msgItem(m));
    }
    target.replaceChildren(...rows);
    labelsFor = today();
    body.classList.toggle('has-messages', messageItems.length > 0 || accounts.length > 0);
    if (atTop) target.scrollTop = 0;
  }

  // Above the limit the oldest unpinned messages go; pinned ones never do.
  function trimMessages() {
    const extra = messageItems.length - MSG_MAX;
    if (extra <= 0) return;
    const oldest = messageItems.filter((m) => !m.pinned).sort((a, b) => tsOf(a) - tsOf(b));
    const going = new Set(oldest.slice(0, extra));
    messageItems = messageItems.filter((m) => !going.has(m));
  }

  function messagesList(items, accountList) {
    messageItems = copies(items);
    accounts = list(accountList);
    trimMessages();
    drawMessages();
  }

  // A pin the item had stays unless the new record says otherwise.
  function messageOne(m) {
    if (!m || typeof m !== 'object') return;
    const at = messageItems.findIndex((old) => str(old.id) === str(m.id));
    const next = Object.assign({}, m);
    if (at >= 0 && !('pinned' in m) && messageItems[at].pinned) next.pinned = messageItems[at].pinned;
    if (at >= 0) messageItems[at] = next;
    else messageItems.push(next);
    trimMessages();
    drawMessages();
  }

  function onMessagesClick(e) {
    const item = e.target.closest('.msg');
    const m = item && messageItems.find((x) => str(x.id) === item.dataset.id);
    if (!m) return;
    if (e.target.closest('.pin')) {
      togglePin('messages', m);
      return;
    }
    m.unread = false;
    hideMessages();
    post({ type: 'open_message', id: str(m.id) });
    drawMessages();
  }

  // Where the panels show, Messages is already there: back to its newest.
  function showMessages() {
    if (body.classList.contains('panel') && !full) {
      const target = $('messages-list');
      if (target) target.scrollTop = 0;
      return;
    }
    body.classList.add('show-messages');
  }

  function hideMessages() {
    body.classList.remove('show-messages');
  }

  function listenPanels() {
    for (const id of ['done-pinned', 'done-list', 'messages-pinned', 'messages-list']) {
      // Pressing on a list never takes the focus from the box.
      listen(id, 'mousedown', (e) => e.preventDefault());
      listen(id, 'click', id.startsWith('done') ? onDoneClick : onMessagesClick);
    }
  }

  // The minute clock: the date and time in Actions, and every row time worded again
  let clockTimer = 0;
  function tick() {
    const now = new Date();
    const date = $('clock-date');
    const time = $('clock-time');
    if (date) {
      date.textContent = now.toLocaleDateString(undefined,
        { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
    }
    if (time) time.textContent = clockTime(now);
    // Past midnight "Today" has become "Yesterday".
    if (labelsFor !== today()) {
      drawDone();
      drawMessages();
    }
    wordTimes();
    clearTimeout(clockTimer);
    clockTimer = setTimeout(tick, 60000 - (now.getSeconds() * 1000 + now.getMilliseconds()) + CLOCK_PAST_MS);
  }

  // Overlays: content mode and the hole, the hold menu, the reader, the toast, the sheet, the lock
  const TOAST_MS = 1400;
  const VIBRATE_MS = 8;
  const PIN_MAX = 12;
  const LOCK_PAST_MS = 20;        // the lock's clock ticks this long after each second
  let openInPageOn = false;
  let toastTimer = 0;
  let lockTimer = 0;
  let lastHole = '';

  function setMode(m, title) {
    const content = m === 'content';
    mode = content ? 'content' : 'chat';
    body.classList.toggle('content', content);
    if (content) {
      setFrameTitle(title);
      reportHole();
    } else {
      lastHole = '';
      jumpDown();
    }
  }

  function setFrameTitle(t) {
    const title = $('frame-title');
    if (title) title.textContent = str(t);
  }

  function frameTitle(t) {
    if (mode === 'content') setFrameTitle(t);
  }

  function openInPage(on) {
    openInPageOn = on === true;
    lastHole = '';
    reportHole();
  }

  function reportHole() {
    const frame = $('frame');
    if (mode !== 'content' || !frame || !composer) return;
    const r = rootPx();
    const gap = Math.round(0.75 * r);
    const half = Math.round(0.5 * r);
    const panelsShow = body.classList.contains('panel') && !full;
    const style = getComputedStyle(body);
    const left = panelsShow ? Math.round(parseFloat(style.paddingLeft) || 0) + half : gap;
    const right = window.innerWidth - (panelsShow ? Math.round(parseFloat(style.paddingRight) || 0) + half : gap);
    let bottom = Math.round(composer.getBoundingClientRect().top
      + (parseFloat(getComputedStyle(composer).paddingTop) || 0)) - gap;
    const results = $('results');
    if (searching && !openInPageOn && results && results.offsetHeight) {
      bottom = Math.min(bottom, Math.round(results.getBoundingClientRect().top) - gap);
    }
    Object.assign(frame.style, {
      left: left + 'px', top: gap + 'px',
      width: Math.max(0, right - left) + 'px', height: Math.max(0, bottom - gap) + 'px',
    });
    const bar = $('frame-bar') ? $('frame-bar').offsetHeight : 0;
    const inset = 2 + Math.round(0.4 * r);
    const hole = {
      x: left + inset, y: gap + 2 + bar,
      w: Math.max(0, right - left - 2 * inset), h: Math.max(0, bottom - gap - 2 - bar - inset),
    };
    const key = [hole.x, hole.y, hole.w, hole.h].join(',');
    if (key === lastHole) return;
    lastHole = key;
    post(Object.assign({ type: 'hole' }, hole));
  }

  function showForm(f) {
    form = f && typeof f === 'object' ? f : null;
    body.classList.toggle('sheet', !!form);
    body.classList.toggle('sheet-busy', !!(form && form.busy));
    if (!form) {
      focusBox(false);
      return;
    }
    $('sheet-title').textContent = str(form.title);
    $('sheet-text').replaceChildren(...list(form.text).map((p) => make('p', '', str(p))));
    $('sheet-fields').replaceChildren(...list(form.fields).map(formField));
    const oldChoices = $('sheet').querySelector('.choices');
    if (oldChoices) oldChoices.remove();
    if (list(form.choices).length) $('sheet-fields').after(choicesRow(list(form.choices)));
    $('sheet-error').textContent = str(form.error);
    const ok = $('sheet-ok');
    ok.textContent = form.ok == null ? 'Connect' : str(form.ok);
    ok.hidden = form.ok === '';
    hideMessages();
    focusSheet();
  }

  // The first empty field, else the first field, else the first button: never the box under the sheet.
  function focusSheet() {
    const fields = Array.from($('sheet-fields').querySelectorAll('input, select'));
    const first = fields.find((field) => !field.value) || fields[0]
      || Array.from($('sheet').querySelectorAll('button')).find((b) => !b.hidden);
    if (first) first.focus({ preventScroll: true });
  }

  // A text input, or for the type "select" a list to choose one of its `options` (texts) from.
  function formField(field) {
    const label = make('label', '', str(field && (field.label || field.name)));
    const select = !!field && field.type === 'select';
    const box = make(select ? 'select' : 'input');
    box.name = str(field && field.name);
    if (select) box.append(...list(field.options).map((o) => Object.assign(make('option', '', str(o)), { value: str(o) })));
    else box.type = str(field && field.type) || 'text';
    box.value = str(field && field.value);
    box.autocomplete = 'off';
    box.spellcheck = false;
    if (field && field.placeholder) box.setAttribute('aria-describedby', 'sheet-text');
    label.append(box);
    return label;
  }

  // A choice asks the host for that provider's form; this one stays until the host answers.
  function choicesRow(choices) {
    const row = make('div', 'choices');
    for (const choice of choices) {
      const btn = make('button', '', str(choice && choice.label));
      btn.type = 'button';
      btn.addEventListener('click', () => post({ type: 'add_account', provider: str(choice && choice.value) }));
      row.append(btn);
    }
    return row;
  }

  function submitForm(e) {
    e.preventDefault();
    if (!form || body.classList.contains('sheet-busy')) return;
    const values = {};
    for (const field of $('sheet-fields').querySelectorAll('input, select')) values[field.name] = field.value;
    body.classList.add('sheet-busy');
    $('sheet-error').textContent = '';
    post({ type: 'account', form: str(form.id), values });
  }

  function cancelForm() {
    if (form) post({ type: 'account_cancel', form: str(form.id) });
    showForm(null);
  }

  // Locking also puts away a held message and the reader, whose layers are above the lock's.
  function showLock(info) {
    const was = locked;
    locked = !!info && typeof info === 'object';
    body.classList.toggle('locked', locked);
    const pinField = $('lock-pin');
    if (pinField) pinField.value = '';
    if ($('lock-error')) $('lock-error').textContent = locked ? str(info.error) : '';
    if (locked && info.note && $('lock-note')) $('lock-note').textContent = str(info.note);
    if (locked && !was) {
      closeHold();
      closeReader();
      hideMessages();
      lockTick();
    }
    if (locked) lockFocus();
    else if (was) focusBox(false);
  }

  function lockFocus() {
    const pinField = $('lock-pin');
    if (pinField) pinField.focus({ preventScroll: true });
  }

  function lockTick() {
    clearTimeout(lockTimer);
    if (!locked) return;
    const now = new Date();
    $('lock-time').textContent = clockTime(now);
    $('lock-date').textContent = now.toLocaleDateString(undefined,
      { weekday: 'long', month: 'long', day: 'numeric' });
    lockTimer = setTimeout(lockTick, 1000 - now.getMilliseconds() + LOCK_PAST_MS);
  }

  // The PIN field keeps digits only, at most twelve of them.
  function keepDigits() {
    const pinField = $('lock-pin');
    const digits = pinField.value.replace(/[^0-9]/g, '').slice(0, PIN_MAX);
    if (digits !== pinField.value) pinField.value = digits;
  }

  // The pad's digits and delete; its OK is the form's submit button.
  function onPad(e) {
    const key = e.target.closest('#lock-pad > button');
    if (!key || key.dataset.key === 'ok') return;
    const pinField = $('lock-pin');
    if (key.dataset.key === 'del') pinField.value = pinField.value.slice(0, -1);
    else if (/^[0-9]$/.test(key.dataset.key) && pinField.value.length < PIN_MAX) pinField.value += key.dataset.key;
    $('lock-error').textContent = '';
  }

  function submitLock(e) {
    e.preventDefault();
    const pinField = $('lock-pin');
    const pinCode = pinField.value.replace(/\D/g, '');
    pinField.value = '';
    if (pinCode) post({ type: 'unlock', pin: pinCode });
  }

  const canShare = () => typeof navigator.share === 'function'
    && (typeof navigator.canShare !== 'function' || navigator.canShare({ text: 'x' }));
  const menuEntry = (what) => document.querySelector(`#hold-menu [data-do="${what}"]`);

  // A message held on a phone: lifted over a shade, with its menu beside it.
  function openHold(msg, y) {
    closeHold();
    const mine = msg.classList.contains('you');
    const offered = { share: canShare(), edit: mine, speak: !mine };
    for (const [what, on] of Object.entries(offered)) menuEntry(what).hidden = !on;
    if (document.activeElement === input) input.blur();
    held = msg;
    msg.classList.add('held');
    body.classList.add('holding');
    try {
      if (navigator.vibrate) navigator.vibrate(VIBRATE_MS);
    } catch (_) { /* no vibration here */ }
    placeMenu(msg, y, mine);
  }

  // Below the message if it fits, else above it, else by the finger; lined up with the bubble's
  // right edge for the user's words and the answer's left edge for answers.
  function placeMenu(msg, y, mine) {
    const menu = $('hold-menu');
    const r = rootPx();
    const m = msg.getBoundingClientRect();
    const w = menu.offsetWidth;
    const h = menu.offsetHeight;
    const pad = 0.75 * r;
    const gap = (mine ? 0.85 : 1.1) * r;
    const H = window.innerHeight;
    const hold = (v, lo, hi) => Math.max(lo, Math.min(v, hi));
    let top = y + gap;
    let grows = 'top';
    if (m.bottom + gap + h <= H - pad) top = m.bottom + gap;
    else if (m.top - gap - h >= pad) [top, grows] = [m.top - gap - h, 'bottom'];
    else top = hold(top, pad, H - pad - h);
    const left = hold(mine ? m.right - w : m.left, pad, window.innerWidth - pad - w);
    Object.assign(menu.style, {
      left: left + 'px', top: top + 'px', transformOrigin: `${mine ? 'right' : 'left'} ${grows}`,
    });
  }

  function closeHold() {
    if (held) held.classList.remove('held');
    held = null;
    body.classList.remove('holding');
    follow();   // the log may have grown under the held message
  }

  function shareText(text) {
    try {
      navigator.share({ text }).catch(() => {});
    } catch (_) { /* refused: nothing to say */ }
  }

  const HOLD_CHOICES = {
    copy: (msg) => { copyText(saidIn(msg)); toast('Copied'); },
    share: (msg) => shareText(saidIn(msg)),
    select: (msg) => openReader(msg),
    edit: (msg) => editText(saidIn(msg)),
    speak: (msg) => post({ type: 'speak', text: saidIn(msg) }),
  };

  function onHoldChoice(e) {
    const entry = e.target.closest('[data-do]');
    const choice = entry && HOLD_CHOICES[entry.dataset.do];
    const msg = held;
    closeHold();
    if (choice && msg) choice(msg);
  }

  const reading = () => body.classList.contains('reading');

  // The reader shows one message alone, selectable with the system's own handles.
  function openReader(msg) {
    const text = $('reader-text');
    const mine = msg.classList.contains('you');
    text.replaceChildren();
    text.className = mine ? 'plain' : '';
    if (mine) {
      text.textContent = saidIn(msg);
    } else {
      const block = make('div', 'md');
      block.append(...renderNodes(saidIn(msg)));
      text.append(block);
    }
    body.classList.add('reading');
    text.scrollTop = 0;
  }

  function closeReader() {
    if (!reading()) return;
    body.classList.remove('reading');
    const selection = window.getSelection();
    if (selection) selection.removeAllRanges();
  }

  function toast(text) {
    const el = $('toast');
    el.textContent = str(text);
    el.classList.add('on');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => el.classList.remove('on'), TOAST_MS);
  }

  function listenOverlays() {
    listen('hold-shade', 'click', closeHold);
    listen('hold-menu', 'click', onHoldChoice);
    listen('reader-close', 'click', closeReader);
    listen('lock-pin', 'input', keepDigits);
    listen('lock-pad', 'click', onPad);
  }

  // Touch gestures: the keyboard, pinching the text size, holding, taps, the caret and swipes
  const HOLD_MS = 500;            // a touch kept still this long is held
  const MOVE_PX = 10;             // |dx| + |dy| beyond this makes a touch a move
  const TAP_MS = 350;             // taps closer in time and place than these run together
  const TAP_PX = 24;
  const SWIPE_PX = 40;            // a panel item swiped this far shows its Pin
  const PINCH_MIN = 0.5;
  const PINCH_MAX = 2.5;
  const PINCH_STEP = 0.05;        // a smaller change of size is put back
  const WORD_CHAR = /[A-Za-z0-9_\u00C0-\uFFFF'-]/;
  const PARAGRAPHS = 'p, li, pre, blockquote, td, th';
  let touch = null;
  let pinch = null;
  let holdTimer = 0;
  let taps = { n: 0, at: 0, x: 0, y: 0 };

  const isPhone = () => body.classList.contains('phone');
  const fingerGap = (a, b) => Math.max(1, Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY));
  const panelItem = (el) => el.closest('.side-pinned > .item, .side-list > .item');
  const takesKeys = (el) => (boxEl && boxEl.contains(el)) || el.matches('#sheet-fields input, #lock-pin');

  // Only once the finger lifts, moves or holds a message: giving the keyboard's room back at the
  // touch's start would move the page under the finger.
  function keyboardAway() {
    post({ type: 'keyboard', show: false });
    if (touchAlone() && document.activeElement === input) input.blur();
  }

  function closeSwipes(except) {
    for (const item of document.querySelectorAll('.item.swiped')) {
      if (item !== except) item.classList.remove('swiped');
    }
  }

  function onTouchStart(e) {
    clearTimeout(holdTimer);
    const fingers = e.touches.length;
    if (fingers === 2 && !pinch) {
      touch = null;
      if (!isPhone()) startPinch(e.touches);
      return;
    }
    if (fingers !== 1) {
      endPinch(false);
      touch = null;
      return;
    }
    const finger = e.touches[0];
    const target = e.target instanceof Element ? e.target : body;
    const keys = takesKeys(target);
    if (keys) post({ type: 'keyboard', show: true });
    touch = {
      x: finger.clientX, y: finger.clientY, target, moved: false, held: false, horiz: null,
      item: panelItem(target), msg: logMessage(target), away: !keys, caret: null,
    };
    touch.wasOpen = !!touch.item && touch.item.classList.contains('swiped');
    if (!touch.wasOpen) closeSwipes();
    if (body.classList.contains('show-messages') && !$('messages').contains(target)) hideMessages();
    holdTimer = setTimeout(onHeld, HOLD_MS);
  }

  // On a phone, holding the box is left to the phone (its magnifier and handles).
  function onHeld() {
    const t = touch;
    if (!t || t.moved || (isPhone() && t.target === input)) return;
    t.held = true;
    if (t.away && t.msg) {
      keyboardAway();
      t.away = false;
    }
    if (t.target === input) startCaret(t);
    else if (t.msg && isPhone()) openHold(t.msg, t.y);
    else if (t.msg) selectWhole(t.msg);
  }

  function onTouchMove(e) {
    if (isPhone() && e.touches.length >= 2) {
      e.preventDefault();
      return;
    }
    if (pinch && e.touches.length === 2) {
      e.preventDefault();
      movePinch(e.touches);
      return;
    }
    const t = touch;
    if (!t || e.touches.length !== 1) return;
    const dx = e.touches[0].clientX - t.x;
    const dy = e.touches[0].clientY - t.y;
    if (!t.moved && Math.abs(dx) + Math.abs(dy) > MOVE_PX) {
      t.moved = true;
      if (!t.held) clearTimeout(holdTimer);
      t.horiz = Math.abs(dx) > Math.abs(dy);
      if (t.away) {
        keyboardAway();
        t.away = false;
      }
    }
    if (t.caret) {
      e.preventDefault();
      moveCaret(t.caret, dx, dy);
    } else if (t.item && t.horiz) {
      e.preventDefault();
      t.item.classList.toggle('swiped', dx < -SWIPE_PX || (t.wasOpen && dx < SWIPE_PX));
    }
  }

  function onTouchEnd(e) {
    clearTimeout(holdTimer);
    if (pinch) {
      if (e.touches.length < 2) endPinch(true);
      return;
    }
    const t = touch;
    touch = null;
    if (!t || e.touches.length) return;
    if (t.held && (t.caret || t.msg)) {
      e.preventDefault();           // the lift is not also a tap
      return;
    }
    if (t.moved) {
      taps.n = 0;
      return;
    }
    if (t.away) keyboardAway();
    countTap(t, e.changedTouches[0] || { clientX: t.x, clientY: t.y });
  }

  function onTouchCancel() {
    clearTimeout(holdTimer);
    touch = null;
    endPinch(false);
  }

  // A second tap selects the word at the finger and a third the paragraph, once the browser has
  // placed the caret for the tap.
  function countTap(t, finger) {
    const now = performance.now();
    const x = finger.clientX;
    const y = finger.clientY;
    const runs = taps.n > 0 && now - taps.at < TAP_MS && Math.hypot(x - taps.x, y - taps.y) < TAP_PX;
    taps = { n: runs ? taps.n + 1 : 1, at: now, x, y };
    if (isPhone() || (taps.n !== 2 && taps.n !== 3)) return;
    const what = taps.n === 2 ? 'word' : 'paragraph';
    setTimeout(() => selectAt(t.target, x, y, what), 0);
  }

  function startPinch(fingers) {
    const rootStyle = document.documentElement.style;
    pinch = {
      gap: fingerGap(fingers[0], fingers[1]), size: rootPx(), factor: 1,
      was: rootStyle.getPropertyValue('--co-size'),
    };
  }

  function movePinch(fingers) {
    pinch.factor = Math.max(PINCH_MIN, Math.min(PINCH_MAX, fingerGap(fingers[0], fingers[1]) / pinch.gap));
    document.documentElement.style.setProperty('--co-size', (pinch.size * pinch.factor).toFixed(1) + 'px');
  }

  // A pinch that lifted having changed the size enough asks the host for it, which answers with
  // CO.layout; anything else puts the size back.
  function endPinch(lifted) {
    if (!pinch) return;
    const p = pinch;
    pinch = null;
    if (lifted && Math.abs(p.factor - 1) > PINCH_STEP) {
      post({ type: 'text_scale', factor: Math.round(p.factor * 100) / 100 });
      return;
    }
    const rootStyle = document.documentElement.style;
    if (p.was) rootStyle.setProperty('--co-size', p.was);
    else rootStyle.removeProperty('--co-size');
  }

  // Moving the caret by whole lines and characters from where it was when the box was held.
  function startCaret(t) {
    const style = getComputedStyle(input);
    const at = input.selectionStart || 0;
    const before = input.value.slice(0, at).split('\n');
    t.caret = {
      line: before.length - 1, column: before[before.length - 1].length,
      lineH: parseFloat(style.lineHeight) || 36, charW: 0.55 * (parseFloat(style.fontSize) || 24),
    };
  }

  function moveCaret(c, dx, dy) {
    const lines = input.value.split('\n');
    const line = Math.max(0, Math.min(lines.length - 1, c.line + Math.round(dy / c.lineH)));
    const column = Math.max(0, Math.min(lines[line].length, c.column + Math.round(dx / c.charW)));
    const at = lines.slice(0, line).reduce((n, l) => n + l.length + 1, 0) + column;
    input.setSelectionRange(at, at);
  }

  // Holding an answer selects its words; the user's message selects itself.
  function selectWhole(msg) {
    const blocks = msg.querySelectorAll(':scope > .md');
    const range = document.createRange();
    if (!blocks.length) range.selectNodeContents(msg);
    else {
      range.setStart(blocks[0], 0);
      const last = blocks[blocks.length - 1];
      range.setEnd(last, last.childNodes.length);
    }
    selectRange(range);
  }

  function selectRange(range) {
    const selection = window.getSelection();
    if (!selection) return;
    selection.removeAllRanges();
    selection.addRange(range);
  }

  // How far word characters reach back and forward from `at` in `text`.
  function wordAround(text, at) {
    let from = at;
    let to = at;
    while (from > 0 && WORD_CHAR.test(text[from - 1])) from -= 1;
    while (to < text.length && WORD_CHAR.test(text[to])) to += 1;
    return [from, to];
  }

  function selectAt(target, x, y, what) {
    if (target === input) selectInBox(what);
    else selectInMessage(target, x, y, what);
  }

  function selectInBox(what) {
    const text = input.value;
    const at = input.selectionStart || 0;
    const [from, to] = what === 'word' ? wordAround(text, at) : lineAround(text, at);
    input.setSelectionRange(from, to);
  }

  function lineAround(text, at) {
    const from = at > 0 ? text.lastIndexOf('\n', at - 1) + 1 : 0;
    const end = text.indexOf('\n', at);
    return [from, end < 0 ? text.length : end];
  }

  function selectInMessage(target, x, y, what) {
    const msg = logMessage(target);
    if (!msg) return;
    const range = document.createRange();
    if (what === 'paragraph') {
      const near = target.closest(PARAGRAPHS);
      range.selectNodeContents(near && msg.contains(near) ? near : msg.querySelector('.md') || msg);
      selectRange(range);
      return;
    }
    const point = caretAt(x, y);
    if (!point || point.node.nodeType !== Node.TEXT_NODE) return;
    const [from, to] = wordAround(point.node.data, point.offset);
    if (from === to) return;
    range.setStart(point.node, from);
    range.setEnd(point.node, to);
    selectRange(range);
  }

  function caretAt(x, y) {
    if (document.caretPositionFromPoint) {
      const p = document.caretPositionFromPoint(x, y);
      return p && { node: p.offsetNode, offset: p.offset };
    }
    const r = document.caretRangeFromPoint && document.caretRangeFromPoint(x, y);
    return r && { node: r.startContainer, offset: r.startOffset };
  }

  // The browser's own pinch and, on a phone, its menu over the log are kept out.
  function listenTouch() {
    document.addEventListener('touchstart', onTouchStart, { capture: true, passive: true });
    document.addEventListener('touchmove', onTouchMove, { capture: true, passive: false });
    document.addEventListener('touchend', onTouchEnd, { capture: true, passive: false });
    document.addEventListener('touchcancel', onTouchCancel, { capture: true });
    for (const type of ['gesturestart', 'gesturechange', 'gestureend']) {
      document.addEventListener(type, (e) => { if (touchAlone()) e.preventDefault(); }, true);
    }
    document.addEventListener('contextmenu', (e) => {
      if (isPhone() && e.target instanceof Element && log.contains(e.target)) e.preventDefault();
    }, true);
  }

  // Listeners
  function listen(id, type, fn) {
    const el = $(id);
    if (el) el.addEventListener(type, fn);
  }

  function installListeners() {
    window.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('resize', () => {
      fitPhone();
      fitPanel();
      closeHold();
      follow();
      reportHole();
    });
    window.addEventListener('focus', () => focusBox(false));
    document.addEventListener('keydown', onPageKey, true);
    log.addEventListener('click', onLogClick);
    log.addEventListener('animationend', settled);
    log.addEventListener('animationcancel', settled);
    if (input) {
      input.addEventListener('input', fitInput);
      input.addEventListener('keydown', onBoxKey);
    }
    listen('send', 'click', sendNow);
    listen('frame-close', 'click', () => post({ type: 'close_content', pause: true }));
    listen('toggle-left', 'click', () => onSwitch('left'));
    listen('toggle-right', 'click', () => onSwitch('right'));
    listen('add-account', 'click', () => post({ type: 'add_account' }));
    listen('connect-first', 'click', () => post({ type: 'add_account' }));
    listen('sheet-form', 'submit', submitForm);
    listen('sheet-cancel', 'click', cancelForm);
    listen('lock-form', 'submit', submitLock);
    if (composer && window.ResizeObserver) new ResizeObserver(fitComposer).observe(composer);
    // A streaming answer grows the log: the room and the scroll follow it once the frame is laid out,
    // rather than by measuring in the middle of drawing, which would lay the page out twice.
    if (window.ResizeObserver) new ResizeObserver(() => follow()).observe(log);
    listenBox();
    listenPanels();
    listenOverlays();
    listenTouch();
  }

  // Start
  fitPhone();
  installListeners();

  window.CO = {
    user: (id, text, final) => showUser(str(id), str(text)),
    partial,
    ai: aiPiece,
    aiStart: (id) => { ensureAI(str(id)); },
    aiDone,
    activity,
    notice,
    state: (name) => STATES.forEach((s) => body.classList.toggle(s, s === name)),
    mic: () => {},
    showMessages,
    searchResults,
    mode: setMode,
    hint,
    title: frameTitle,
    toggleFull: () => toggleFull(),
    openInPage,
    history,
    earlier,
    doneList,
    done: doneOne,
    messagesList,
    message: messageOne,
    accountForm: showForm,
    lock: showLock,
    settings,
    here: setHere,
    greetingsNow: () => {
      const now = new Date();
      return { time: greetings(now), here: hereGreetings(now) };
    },
    panels,
    layout: (sizePx, columnPx) => {
      const rootStyle = document.documentElement.style;
      if (num(sizePx) > 0) rootStyle.setProperty('--co-size', sizePx + 'px');
      if (num(columnPx) > 0) rootStyle.setProperty('--co-column', columnPx + 'px');
      fitPanel();
      fitInput();
      follow();
      reportHole();
    },
    scroll: scrollLog,
    clear: clearLog,
  };

  setLive('');
  toggleFull(true);
  greet();
  fitPanel();
  fitInput();
  tick();
  settings('', '');
  if (!touchAlone()) focusBox(false);
  post({ type: 'ready' });
})();
