// The host: the computer behind the conversation screen. It tells where the page runs, handles every
// message the screen posts, answers, shows things in the middle, and keeps the little that is remembered.
// It loads before the screen, so the channel exists when the screen posts "ready".
(function () {
  'use strict';

  // Outside services: the public hosts of everything the page may reach or show.
  const HOSTS = Object.freeze({
    google: 'www.google.com',                  // Google's main web host (search, home, embedded maps)
    googleMaps: 'maps.google.com',             // Google Maps (embedded directions)
    gmail: 'mail.google.com',
    youtube: 'www.youtube.com',                // watch and results pages
    youtubeEmbed: 'www.youtube-nocookie.com',  // the privacy-enhanced player
    youtubeShort: 'youtu.be',
    wikipedia: 'en.wikipedia.org',             // English Wikipedia: articles and its action API
    wikipediaPortal: 'www.wikipedia.org',      // the portal of languages
    openStreetMap: 'www.openstreetmap.org',
    geocoding: 'geocoding-api.open-meteo.com',
    forecast: 'api.open-meteo.com',
    airQuality: 'air-quality-api.open-meteo.com',
    openMeteo: 'open-meteo.com',
    anthropic: 'api.anthropic.com',
    claudeConsole: 'console.anthropic.com',
    huggingFace: 'huggingface.co',
    cdn: 'cdn.jsdelivr.net',                   // npm packages for the page-side model kit
    website: 'tolvane.app',                    // this product's own website
    facebook: 'www.facebook.com',
    instagram: 'www.instagram.com',
    netflix: 'www.netflix.com',
  });

  // A host name as people say it: without the "www." in front.
  const bare = (host) => host.replace(/^www\./, '');

  // Timing of a turn, in milliseconds.
  const THINK_MS = 120;    // from the user's message showing to the answer starting
  const ANSWER_MS = 600;   // the least time an answer thinks before it is delivered
  const VISIT_MS = 250;    // from a typed address showing to its answer
  const PIECE_MS = 24;     // between streamed pieces
  const DONE_MS = 30;      // from the last piece to the answer's end

  // Small helpers shared by every section.
  const noop = () => {};
  const own = (o, k) => o != null && Object.prototype.hasOwnProperty.call(o, k);
  const str = (v) => (v == null ? '' : String(v));
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const listOr = (v) => (Array.isArray(v) ? v : []);
  const isWeb = (url) => /^https?:\/\//i.test(str(url));
  const errText = (e) => (typeof e === 'string' ? e : str(e && e.message) || str(e));

  // Every call into the screen goes through here, so a screen without the function is no error.
  function call(name, ...args) {
    const co = window.CO;
    if (co && typeof co[name] === 'function') co[name](...args);
  }

  // JSON in local storage. Reads give null when nothing (readable) is kept; writes give null.
  function store(key, value) {
    try {
      if (arguments.length < 2) {
        const s = localStorage.getItem(key);
        return s == null ? null : JSON.parse(s);
      }
      if (value == null) localStorage.removeItem(key);
      else localStorage.setItem(key, JSON.stringify(value));
    } catch (e) { /* storage blocked, full or holding something unreadable: as if nothing were kept */ }
    return null;
  }

  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const esc = (s) => str(s).replace(/[&<>"']/g, (c) => ESCAPES[c]);

  // One line of at most n characters. Counted in code points, so an emoji is never cut in half.
  function clip(s, n = 80) {
    const chars = Array.from(str(s).replace(/\s+/g, ' ').trim());
    return chars.length > n ? chars.slice(0, n - 1).join('') + '…' : chars.join('');
  }

  const uid = (prefix) => prefix + Date.now().toString(36) + Math.random().toString(36).slice(2, 6).padEnd(4, '0');
  const now = () => Date.now() / 1000;
  const title = (s) => str(s).replace(/\b\w/g, (c) => c.toUpperCase());

  // Where the page runs: a browser tab (SHELL null), a browser's side panel, or the desktop app.
  const SYSTEMS = [
    { test: () => /mac/i.test(navigator.platform || '') || /Macintosh/.test(navigator.userAgent || ''), name: 'Mac', computer: 'Mac' },
    { test: () => /linux/i.test(navigator.platform || '') && !/android/i.test(navigator.userAgent || ''), name: 'Linux computer', computer: 'PC' },
    { test: () => true, name: 'Windows PC', computer: 'PC' },
  ];

  function queryApp() {
    try { return new URLSearchParams(location.search).get('app') || ''; } catch (e) { return ''; }
  }

  function inFrame() {
    try { return window.parent !== window; } catch (e) { return true; }
  }

  function detectShell() {
    if (queryApp() === 'chrome' && inFrame()) {
      return {
        kind: 'chrome',
        textPx: 16,
        name: "Chrome's side panel",
        // The extension holding the panel opens the tab; the page cannot know its origin.
        openTab: (url) => window.parent.postMessage({ tolvane: 'open_tab', url: url }, '*'),
      };
    }
    const bridge = window.shellBridge;
    if (bridge && typeof bridge.invoke === 'function') {
      const system = SYSTEMS.find((s) => s.test());
      return {
        kind: 'app',
        name: 'the Tolvane app on their ' + system.name,
        computer: system.computer,
        // A bridge that throws at once rejects like one that fails later.
        app: (command, args) => new Promise((resolve) => resolve(bridge.invoke(command, args || {}))),
      };
    }
    return null;
  }

  const SHELL = detectShell();
  const TABS = !!(SHELL && SHELL.openTab);
  const APP = SHELL && SHELL.kind === 'app' ? SHELL : null;
  const START = now();

  // A shell command whose failure changes nothing for the user.
  const quietly = (command, args) => APP.app(command, args).catch(noop);

  // What the page keeps in local storage.
  const KEYS = Object.freeze({
    scale: 'tolvane-demo-scale',
    phoneScale: 'tolvane-demo-phone-scale',
    name: 'tolvane-demo-name',
    place: 'tolvane-demo-place',
    here: 'tolvane-demo-here',
    pins: 'tolvane-demo-pins',
    panels: 'tolvane-demo-panels',
    feedback: 'tolvane-demo-feedback',
    appDone: 'tolvane-app-done',
    claudeKey: 'tolvane-demo-claude-key',
    gemmaStarting: 'tolvane-demo-gemma-starting',
  });
  const KEEP_FEEDBACK = 100;
  const KEEP_APP_DONE = 200;

  let turns = 0;
  let computerName = '';
  let started = false;

  // The made-up life of a browser visit. Times are relative to the page's load; the app makes nothing up.
  const DAY = 86400;
  const ago = (s) => START - s;
  const DEMO = !APP;
  const PEOPLE = { handle: 'pip.moonberry', first: 'Zephyrine', full: 'Ottoline Quistwater' };

  const MESSAGES = DEMO ? [
    { id: 'm1', source: 'whatsapp', label: 'WhatsApp', who: 'Mum', text: 'Dinner at 7 tonight? Bring the photos from the trip!', ts: ago(240), unread: true },
    { id: 'm2', source: 'email', label: 'Gmail', who: 'Vela Tesk', text: 'Re: Lunch on Friday? 12:30 at the usual place works for me.', ts: ago(3100), unread: true },
    { id: 'm3', source: 'telegram', label: 'Telegram', who: 'Ziva', text: 'Sent you the slides for Monday.', ts: ago(7400), unread: false },
    { id: 'm4', source: 'instagram', label: 'Instagram', who: PEOPLE.handle, text: 'Liked your photo', ts: ago(11000), unread: false },
    { id: 'm5', source: 'email', label: 'Outlook', who: 'City Library', text: 'Your books are due back on Thursday.', ts: ago(90000), unread: false },
    { id: 'm6', source: 'x', label: 'X', who: PEOPLE.first, text: 'Are you coming to the meetup on Saturday?', ts: ago(96000), unread: false },
    { id: 'm7', source: 'linkedin', label: 'LinkedIn', who: PEOPLE.full, text: 'Thanks for connecting!', ts: ago(260000), unread: false },
  ] : [];

  const ACCOUNTS = DEMO ? ['Gmail', 'Outlook', 'Telegram', 'WhatsApp', 'Instagram', 'X', 'LinkedIn']
    .map((label, i) => ({ id: 'a' + (i + 1), label: label })) : [];

  const line = (who, s, text) => ({ who: who, ts: ago(s), text: text });
  const THREADS = DEMO ? {
    m1: { title: 'Mum', note: "On Tolvane this is WhatsApp's own page, between the sidebars.", lines: [
      line('Mum', 90000, 'How was the trip?'),
      line('You', 89000, 'Amazing! So many photos.'),
      line('Mum', 240, 'Dinner at 7 tonight? Bring the photos from the trip!'),
    ] },
    m2: { title: 'Vela Tesk', mail: 'Vela Tesk <vela@tesk.example>', mails: [
      { subject: 'Lunch on Friday?', ts: ago(180000), body: "Hi! Are you free for lunch on Friday? There's a new noodle place near the office.\n\nVela" },
      { subject: 'Re: Lunch on Friday?', ts: ago(3100), body: '12:30 at the usual place works for me. See you then!\n\nVela', open: true },
    ] },
    m3: { title: 'Ziva', lines: [
      line('Ziva', 7500, 'Do you have the slides?'),
      line('You', 7450, 'Not yet'),
      line('Ziva', 7400, 'Sent you the slides for Monday.'),
    ] },
    m4: { title: PEOPLE.handle, note: "On Tolvane this is Instagram's own page.", lines: [line(PEOPLE.handle, 11000, 'Liked your photo')] },
    m5: { title: 'City Library', mail: 'City Library <no-reply@citylibrary.example>', mails: [
      { subject: 'Your books are due soon', ts: ago(90000), open: true,
        body: 'Your books are due back on Thursday:\n\n- The Lighthouse at Wrenmoor\n- A Short History of Kites\n\nRenew them online or at any branch.' },
    ] },
    m6: { title: PEOPLE.first, note: "On Tolvane this is X's own page.", lines: [line(PEOPLE.first, 96000, 'Are you coming to the meetup on Saturday?')] },
    m7: { title: PEOPLE.full, note: "On Tolvane this is LinkedIn's own page.", lines: [line(PEOPLE.full, 260000, 'Thanks for connecting!')] },
  } : {};

  const EARLIER = DEMO ? [
    { role: 'user', id: 'y1', ts: ago(DAY + 3010), text: 'Play some calm piano music' },
    { role: 'assistant', id: 'ya1', ts: ago(DAY + 3000), text: 'Playing a calm piano mix on YouTube.' },
    { role: 'user', id: 'y2', ts: ago(DAY + 2910), text: 'A bit quieter please' },
    { role: 'assistant', id: 'ya2', ts: ago(DAY + 2900), text: 'Volume is 40%.' },
    { role: 'user', id: 'h1', ts: ago(5410), text: 'How do I get to the airport on Sunday with two big suitcases?' },
    { role: 'assistant', id: 'ha1', ts: ago(5380), text: 'The train means two changes, and one of them has stairs and no lift, so a taxi is easier: about 25 minutes. I put a packing list in your Documents too.' },
  ] : [];

  const DONE = DEMO ? [
    { id: 'd1', ts: ago(DAY + 2995), text: 'Opened ' + bare(HOSTS.youtube), prompt_id: 'y1', prompt_ts: ago(DAY + 3010) },
    { id: 'd2', ts: ago(DAY + 2905), text: 'Set the volume to 40%', prompt_id: 'y2', prompt_ts: ago(DAY + 2910) },
    { id: 'd3', ts: ago(5400), text: 'Searched the web for “trains to the airport on Sunday”', prompt_id: 'h1', prompt_ts: ago(5410) },
    { id: 'd4', ts: ago(5390), text: 'Saved Packing list.md', prompt_id: 'h1', prompt_ts: ago(5410) },
  ] : [];

  const FILES = DEMO ? [
    { name: 'Packing list.md', where: '~/Documents', kind: 'document', ts: ago(5390), page: 'packing' },
    { name: 'Beach.jpg', where: '~/Pictures/Bali', kind: 'image', ts: ago(40 * DAY), page: 'beach' },
    { name: 'Budget 2026.xlsx', where: 'C:\\Users\\You\\Documents (Windows)', kind: 'spreadsheet', ts: ago(17 * DAY), page: 'budget' },
    { name: 'Taxes 2025.pdf', where: '~/Documents/Taxes', kind: 'document', ts: ago(190 * DAY), page: 'taxes' },
    { name: 'Recipes.txt', where: '~/Documents', kind: 'document', ts: ago(100 * DAY), page: 'recipes' },
    { name: 'Resume.docx', where: '~/Documents/Work', kind: 'document', ts: ago(60 * DAY), page: 'resume' },
  ] : [];

  const BEACH_SVG = '<svg viewBox="0 0 1600 1000" role="img" aria-label="A beach at sunset, drawn for the demo" style="width:100vw;height:100vh">' +
    '<rect width="1600" height="1000" fill="#fff"/>' +
    '<circle cx="800" cy="520" r="150" fill="none" stroke="#000" stroke-width="6"/>' +
    '<path d="M0 560 H1600" stroke="#000" stroke-width="6"/>' +
    '<path d="M0 640 Q200 610 400 640 T800 640 T1200 640 T1600 640" fill="none" stroke="#000" stroke-width="4"/>' +
    '<path d="M0 720 Q200 690 400 720 T800 720 T1200 720 T1600 720" fill="none" stroke="#000" stroke-width="4"/>' +
    '<path d="M0 820 Q400 760 800 820 T1600 820 V1000 H0Z" fill="#EDEDED"/>' +
    '</svg>';

  // The file pages exist in every setting; each is built when shown, at that moment's text size.
  const PAGES = Object.freeze({
    packing: () => doc('Packing list', [
      '## Sunday, to the airport', '',
      '- [x] Passport', '- [x] Charger and adapters', '- [ ] Two big suitcases, under 23 kg each', '- [ ] Snacks for the flight', '',
      '## Getting there', '',
      'A taxi is easier than the train with two big suitcases: about 25 minutes. Leave by 1 pm.',
    ].join('\n')),
    beach: () => page('Beach.jpg', '<div class="image">' + BEACH_SVG + '</div>'),
    budget: () => doc('Budget 2026.xlsx', [
      '| Month | Income | Spent | Saved |', '|---|---|---|---|',
      '| July | 5,200 | 3,900 | 1,300 |', '| August | 5,200 | 4,450 | 750 |', '| September | 5,400 | 3,700 | 1,700 |', '',
      'Saved so far this year: **11,850**.',
    ].join('\n'), 'A made-up spreadsheet. On Tolvane, files on Windows\' drive open too.'),
    taxes: () => doc('Taxes 2025.pdf', '## Notice of assessment, 2025\n\nThe pages of a PDF show here as they are.',
      'A made-up document. On Tolvane, a PDF shows as its real pages.'),
    recipes: () => doc('Recipes.txt', [
      '## Laksa for four', '',
      '1. Fry the laksa paste in a little oil for two minutes.',
      '2. Add the coconut milk and stock; simmer for ten minutes.',
      '3. Add the prawns and tofu puffs; cook for three minutes.',
      '4. Pour over the noodles, with bean sprouts, a boiled egg and laksa leaves.',
    ].join('\n')),
    resume: () => doc('Resume.docx', [
      '## Experience', '', '- **Product designer**, 2022 to now', '- **Designer**, 2019 to 2022', '',
      '## Skills', '', 'Research, prototyping, writing.',
    ].join('\n'), 'A made-up document. On Tolvane, Word files show as written.'),
  });

  // Pins are kept by list ("done", "messages"), each mapping an item's id to when it was pinned.
  function pinsIn(list) {
    const pins = store(KEYS.pins);
    return isObject(pins) && own(pins, list) && isObject(pins[list]) ? pins[list] : {};
  }

  function pin(list, id, on) {
    const pins = isObject(store(KEYS.pins)) ? store(KEYS.pins) : {};
    if (!own(pins, list) || !isObject(pins[list])) pins[list] = {};
    if (on) pins[list][id] = now();
    else delete pins[list][id];
    store(KEYS.pins, pins);
  }

  // A copy of an item with its pin time, when the user pinned it.
  function pinned(list, item) {
    const pins = pinsIn(list);
    const copy = Object.assign({}, item);
    if (own(pins, item.id)) copy.pinned = pins[item.id];
    return copy;
  }

  const withPin = (m) => pinned('messages', m);

  // Actions as sent at start-up: the app's own kept list, or the made-up one.
  function actionsList() {
    const list = APP ? listOr(store(KEYS.appDone)).filter(isObject) : DONE;
    return list.map((e) => pinned('done', e));
  }

  // A time as the conversation pages show it.
  function when(ts) {
    const d = new Date(ts * 1000);
    const time = d.toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
    if (d.toDateString() === new Date().toDateString()) return 'Today, ' + time;
    return d.toLocaleDateString([], { weekday: 'short', day: 'numeric', month: 'short' }) + ', ' + time;
  }

  // A file's time in the "/" list: the time of day when it changed today, else its month and day.
  function fileWhen(ts) {
    const d = new Date(ts * 1000);
    if (d.toDateString() === new Date().toDateString()) return d.toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
    return d.toLocaleDateString([], { month: 'short', day: 'numeric' });
  }

  const wordsOf = (q) => str(q).toLowerCase().split(/\s+/).filter(Boolean);

  // The made-up files whose name and folder hold every word of the query, newest first.
  function files(q) {
    const words = wordsOf(q);
    return FILES
      .filter((f) => { const hay = (f.name + ' ' + f.where).toLowerCase(); return words.every((w) => hay.includes(w)); })
      .sort((a, b) => b.ts - a.ts)
      .slice(0, 8)
      .map((f) => ({ name: f.name, path: f.page, kind: f.kind, where: f.where, when: fileWhen(f.ts) }));
  }

  // A message's conversation: chat lines, or mails with the one to read scrolled to.
  const said = (who, ts) => '<span class="who">' + esc(who) + '</span> ' + esc(when(ts));

  function chatLines(t) {
    return t.lines.map((l) => '<div class="said">' + said(l.who, l.ts) + '<div class="plain">' + esc(l.text) + '</div></div>').join('');
  }

  function mailLines(t) {
    return '<div class="meta"><b>From:</b> ' + esc(t.mail) + '</div>' + t.mails.map((m) =>
      '<section class="said mail"' + (m.open ? ' id="open"' : '') + '>' + said(m.subject, m.ts) +
      '<div class="plain">' + esc(m.body) + '</div></section>').join('');
  }

  const MAIL_CSS = '.said.mail{padding:0 0 1rem;margin:0 0 1.25rem;border-bottom:2px solid var(--line)}.said.mail:last-child{border-bottom:0}';
  const SCROLL_TO_OPEN = "var o=document.getElementById('open');if(o)o.scrollIntoView({block:'start'});";

  function thread(id) {
    const t = own(THREADS, id) ? THREADS[id] : null;
    if (!t) return null;
    const body = '<article><h1 class="title">' + esc(t.title) + '</h1>' +
      (t.note ? '<p class="demo-note">' + esc(t.note) + '</p>' : '') +
      (t.mails ? mailLines(t) : chatLines(t)) + '</article>';
    return page(t.title, body, NOTE_CSS + (t.mails ? MAIL_CSS : ''), SCROLL_TO_OPEN);
  }

  function openMessage(id) {
    const m = MESSAGES.find((x) => x.id === id);
    if (!m) return null;
    if (m.unread) {
      m.unread = false;
      call('message', withPin(m));
    }
    const html = thread(id);
    if (html) show({ html: html, title: THREADS[id].title });
    return m;
  }

  // The text size of the screen and of every page the host writes. It follows the screen, not the window.
  const TOUCH_ONLY = window.matchMedia ? window.matchMedia('(hover: none) and (pointer: coarse)') : { matches: false };
  const sizing = { scale: 1, size: 20, column: 600 };

  function screenSize() {
    const s = window.screen || {};
    const w = s.width || window.innerWidth;
    const h = s.height || window.innerHeight;
    return { w: w, h: h, across: Math.min(w, h), avail: s.availHeight || h };
  }

  const isPhone = () => TOUCH_ONLY.matches && screenSize().across < 600;
  const scaleKey = () => (isPhone() ? KEYS.phoneScale : KEYS.scale);

  function baseSize() {
    if (SHELL && SHELL.textPx) return SHELL.textPx;
    const s = screenSize();
    if (isPhone()) return clamp(s.across / 18, 16, 24);
    if (TOUCH_ONLY.matches) return clamp(s.across / 46, 16, 20);
    return Math.max(15, Math.min(26, s.w * 0.0125, (s.avail - 90) * 0.022));
  }

  // Phones zoom in on a box whose text is under 16 px, so a touch-only device never goes below it.
  function sizeAt(k) {
    const size = baseSize() * k;
    return TOUCH_ONLY.matches ? Math.max(16, size) : size;
  }

  function readScale() {
    const kept = store(scaleKey());
    return typeof kept === 'number' && Number.isFinite(kept) ? clamp(kept, 0.6, 2.2) : 1;
  }

  function layout() {
    sizing.scale = readScale();
    sizing.size = sizeAt(sizing.scale);
    const margin = (isPhone() ? 1.54 : 2) * sizing.size;
    sizing.column = Math.round(Math.min(30 * sizing.size, window.innerWidth - margin));
    call('layout', Math.round(sizing.size * 10) / 10, sizing.column);
    place();
  }

  function setScale(s) {
    sizing.scale = clamp(s, 0.6, 2.2);
    store(scaleKey(), sizing.scale);
    layout();
  }

  // Pages the host writes: whole documents, styled like the screen and sized as it is now.
  const NOTE_CSS = '.demo-note{margin:0 0 1.25rem;padding:0.5rem 0.75rem;border:2px solid var(--line);border-radius:0.6rem}';

  function page(title, body, css, script) {
    return '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>' + esc(title) + '</title>' +
      '<link rel="stylesheet" href="demo/theme.css"><link rel="stylesheet" href="demo/doc.css">' +
      '<style>:root{--co-size:' + sizing.size.toFixed(1) + 'px;--co-column:' + sizing.column + 'px}' + str(css) + '</style>' +
      '</head><body>' + body + (script ? '<script>' + script + '</' + 'script>' : '') + '</body></html>';
  }

  function markdown(md) {
    return typeof window.renderMarkdown === 'function' ? window.renderMarkdown(md) : '<p class="plain">' + esc(md) + '</p>';
  }

  const heading = (name, note) => '<h1 class="title">' + esc(name) + '</h1>' + (note ? '<p class="demo-note">' + esc(note) + '</p>' : '');

  function doc(title, md, note) {
    return page(title, '<article>' + heading(title, note) + '<div class="md">' + markdown(md) + '</div></article>', NOTE_CSS);
  }

  // A page with a link for a site that cannot show inside this one. Only web addresses become links:
  // anything else (a script address from a model, say) is shown as text.
  function link(url, name, note) {
    const label = 'Open ' + esc(name) + ' in a new tab';
    const out = isWeb(url)
      ? '<a href="' + esc(url) + '" target="_blank" rel="noopener noreferrer">' + label + '</a>'
      : esc(url);
    return page(name, '<article>' + heading(name, note) + '<p>' + out + '</p></article>', NOTE_CSS);
  }

  function titleOf(html) {
    try { return new DOMParser().parseFromString(str(html), 'text/html').title; } catch (e) { return ''; }
  }

  function hostOf(url) {
    try { return bare(new URL(url).hostname); } catch (e) { return ''; }
  }

  // The middle: one thing open at a time, in an inline frame or, in the app, for a site, the site view.
  const middle = { view: null, open: false, hole: null, acted: 0 };
  const siteView = { on: false, hidden: false, url: '' };

  // The player's token changes whenever what is open changes, so pending work for a video can tell.
  const player = { token: {}, id: '', heard: false, state: -2, armed: false, volume: 100 };

  function newToken(youtubeId) {
    player.token = {};
    player.id = str(youtubeId);
  }

  function changed(youtubeId) {
    middle.acted += 1;
    newToken(youtubeId);
  }

  const FRAME_STYLE = 'position:fixed;border:0;background:var(--ground);display:none;z-index:5';

  function removeFrame() {
    if (middle.view) middle.view.remove();
    middle.view = null;
  }

  // A fresh frame each time. Pages the host wrote hand it their keys; other sites' pages cannot.
  function newFrame() {
    removeFrame();
    const f = document.createElement('iframe');
    f.id = 'demo-view';
    f.title = "What's open";
    f.allow = 'autoplay; encrypted-media; picture-in-picture; fullscreen';
    f.setAttribute('style', FRAME_STYLE);
    f.addEventListener('load', () => {
      try {
        if (f.contentWindow.document) f.contentWindow.addEventListener('keydown', keys, true);
      } catch (e) { /* another site's page */ }
    });
    middle.view = f;
    return f;
  }

  // `what` has `src` (an address) or `html` (a document), and maybe `title` and `youtube` (a video's id).
  function show(what) {
    if (APP && isWeb(what.src)) return showSite(what);
    if (siteView.on) closeSite();
    const f = newFrame();
    changed(what.youtube);
    if (what.src) f.src = what.src;
    else f.srcdoc = str(what.html);
    document.body.appendChild(f);
    middle.open = true;
    f.style.display = 'block';
    call('mode', 'content', what.title || titleOf(what.html));
    place();
  }

  function place() {
    const h = middle.hole;
    if (!h || !middle.open) return;
    if (siteView.on) {
      quietly('place_site', { x: h.x, y: h.y, w: h.w, h: h.h });
    } else if (middle.view) {
      Object.assign(middle.view.style, { left: h.x + 'px', top: h.y + 'px', width: h.w + 'px', height: h.h + 'px' });
    }
  }

  function close() {
    const wasInSight = middle.open;
    if (siteView.on) {
      middle.acted += 1;
      closeSite();
    } else if (middle.view) {
      changed('');
      middle.open = false;
      removeFrame();
    } else {
      return;
    }
    if (wasInSight) call('mode', 'chat');
  }

  // Out of sight but still loaded, so music goes on playing; "close" then unloads it.
  function putAway() {
    if (!middle.open) return;
    middle.open = false;
    if (siteView.on) quietly('hide_site');
    else if (middle.view) middle.view.style.display = 'none';
    call('mode', 'chat');
  }

  // A turn that changed nothing in the middle but has words puts what is open away, so they can be read.
  function wordsOnly(since) {
    if (middle.open && middle.acted === since) putAway();
  }

  const SCROLLS = { page_up: -0.85, page_down: 0.85, up: -0.15, down: 0.15, top: -Infinity, bottom: Infinity };

  function scrollOpen(how) {
    if (!own(SCROLLS, how)) return;
    if (siteView.on) return void quietly('site_media', { action: 'scroll_' + how });
    let win = null;
    try { win = middle.view && middle.view.contentWindow.document ? middle.view.contentWindow : null; } catch (e) { return; }
    if (!win) return;
    const by = SCROLLS[how];
    if (Number.isFinite(by)) win.scrollBy({ top: by * win.innerHeight, behavior: 'smooth' });
    else win.scrollTo({ top: by < 0 ? 0 : win.document.documentElement.scrollHeight, behavior: 'smooth' });
  }

  // The site view (app only): the shell's own browser view, laid over the window at the hole.
  function showSite(what) {
    removeFrame();
    changed(what.youtube);
    const token = player.token;
    Object.assign(siteView, { on: true, hidden: false, url: what.src });
    middle.open = true;
    call('mode', 'content', what.title || hostOf(what.src));
    const h = middle.hole || { x: 0, y: 0, w: 1, h: 1 };
    APP.app('show_site', { url: what.src, x: h.x, y: h.y, w: h.w, h: h.h }).then(() => {
      // The hole may have moved, or a sheet come up, while the site was loading.
      place();
      covered();
    }, (e) => {
      if (player.token !== token) return; // something else is open by now
      Object.assign(siteView, { on: false, hidden: false, url: '' });
      middle.open = false;
      call('mode', 'chat');
      call('notice', "That didn't open: " + errText(e), 'warn');
    });
  }

  function closeSite() {
    Object.assign(siteView, { on: false, hidden: false, url: '' });
    middle.open = false;
    newToken('');
    quietly('close_site');
  }

  // The shell's view lies above the page, so it must step aside while a sheet or a held message shows.
  const COVERS = ['sheet', 'holding'];

  function covered() {
    if (!siteView.on || !middle.open || !document.body) return;
    const need = COVERS.some((c) => document.body.classList.contains(c));
    if (need === siteView.hidden) return;
    siteView.hidden = need;
    quietly(need ? 'hide_site' : 'unhide_site');
  }

  // The shell's events: a load, a title, a download, or an address to open.
  function downloaded(m) {
    const name = clip(m.downloaded, 60);
    did(m.ok === true ? 'Downloaded ' + name + ' to Downloads' : "Couldn't download " + name);
  }

  window.tolvaneApp = function (m) {
    if (!APP || !isObject(m)) return;
    const inSight = siteView.on && middle.open;
    if (typeof m.title === 'string' && m.title.trim() && inSight) call('mode', 'content', clip(m.title, 80));
    if (typeof m.url === 'string' && siteView.on) siteView.url = m.url;
    if (typeof m.downloaded === 'string') downloaded(m);
    if (typeof m.open === 'string' && isWeb(m.open)) show({ src: m.open, title: hostOf(m.open) });
  };

  // Keys, links and swipes.
  function keys(e) {
    if (e.key !== 'Escape' || !middle.open || e.isComposing) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    call('toggleFull');
  }

  // In the app a followed link would replace the page itself: web links open in the middle instead.
  function followLink(e) {
    const el = e.target && e.target.closest ? e.target.closest('[href]') : null;
    if (!el) return;
    let url;
    try { url = new URL(el.getAttribute('href'), document.baseURI); } catch (err) { return; }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    e.preventDefault();
    show({ src: url.href, title: bare(url.hostname) });
  }

  const EDGE_PX = 28;
  const SWIPE_PX = 48;
  let swipe = null;

  function swipeStart(e) {
    swipe = null;
    if (e.touches.length !== 1) return;
    const y = e.touches[0].clientY;
    if (y >= window.innerHeight - EDGE_PX) swipe = { from: 'bottom', y: y };
    else if (y <= EDGE_PX) swipe = { from: 'top', y: y };
  }

  function swipeEnd(e) {
    const s = swipe;
    swipe = null;
    const t = e.changedTouches[0];
    if (!s || !t) return;
    if (s.from === 'bottom' && t.clientY < s.y - SWIPE_PX) close();
    else if (s.from === 'top' && t.clientY > s.y + SWIPE_PX) call('showMessages');
  }

  // Music and video: the player record above; playing a video. The sound's handling comes with the player.
  function youtube(id, start, name) {
    const from = Math.max(0, Math.round(Number(start) || 0));
    const label = name || 'YouTube';
    if (APP) {
      const watch = new URL('https://' + HOSTS.youtube + '/watch');
      watch.searchParams.set('v', id);
      if (from > 0) watch.searchParams.set('t', from + 's');
      return show({ src: watch.href, youtube: id, title: label });
    }
    const embed = new URL('https://' + HOSTS.youtubeEmbed + '/embed/' + encodeURIComponent(id));
    const query = { autoplay: '1', playsinline: '1', rel: '0', enablejsapi: '1', start: String(from) };
    Object.keys(query).forEach((k) => embed.searchParams.set(k, query[k]));
    if (/^https?:$/.test(location.protocol)) embed.searchParams.set('origin', location.origin);
    show({ src: embed.href, youtube: id, title: label });
  }

  // Web look-ups: what to show from Google, and the greeting's place (its weather comes with the look-ups).
  function directionsMap(from, to) {
    const u = new URL('https://' + HOSTS.googleMaps + '/maps');
    u.searchParams.set('output', 'embed');
    if (from) { u.searchParams.set('saddr', from); u.searchParams.set('daddr', to); }
    else u.searchParams.set('q', to);
    return u.href;
  }

  function googleSearch(q) {
    const u = new URL('https://' + HOSTS.google + '/search');
    u.searchParams.set('igu', '1');
    u.searchParams.set('q', q);
    return u.href;
  }

  function sayHere() {
    const here = store(KEYS.here);
    call('here', isObject(here) && here.place ? { place: here.place, code: here.code, temp: here.temp, day: here.day } : null);
  }

  // Written answers. The intents table is not written yet: every text is for an AI, and without one
  // the honest note answers.
  const LOOK_IT_UP = /^\s*(?:please\s+)?(?:(?:can|could|would) you\s+)?(?:look (?:it|that|this|them) up|search (?:for )?(?:it|that|this)|google (?:it|that|this)|search (?:the web|online|the internet)|check (?:online|the web|the internet)|find out)(?:\s+(?:for me|please|online|on the web|on the internet|on wikipedia|now))*\s*[?.!]*\s*$/i;
  let lastAsked = '';

  const AI = /\bEdg\//.test(navigator.userAgent || '')
    ? { browser: 'Edge', model: 'Phi-4-mini', short: 'Phi-4-mini', maker: 'Microsoft' }
    : { browser: 'Chrome', model: 'Gemini Nano', short: 'Gemini', maker: 'Google' };

  const NEWS_SITE = 'bbc.com/news'; // an example of a site to open, in words
  const TRY = APP
    ? 'Try “play some piano music”, “show me a map of Tokyo”, “weather”, “open ' + NEWS_SITE + '” or “set a timer for 5 minutes”. Type / and a name to find a file on this computer.'
    : 'Try “play some piano music”, “show me a map of Tokyo”, “weather in London”, “set a timer for 5 minutes” or “what did Vela say?”. Type / to search the files.';
  const REAL = 'Type / and choose Connect Claude, and Claude answers for real, with your own API key.';

  const WANTS = [
    [/recipe|cook|bake/i, 'write a recipe'],
    [/poem/i, 'write a poem'],
    [/story/i, 'write a story'],
    [/email|letter/i, 'write an email'],
    [/python|javascript|code|function/i, 'write code'],
    [/translate|how do you say|in (japanese|french|spanish|german|chinese|korean|italian)/i, 'translate'],
    [/explain|summari/i, 'explain that'],
    [/plan|itinerary|trip/i, 'plan that'],
    [/advice|tips/i, 'give advice'],
  ];

  const deviceWord = () => (isPhone() ? 'phone' : 'device');

  // What could answer instead, each said only when it holds.
  const MODEL_NOTES = [
    () => (['downloadable', 'downloading'].includes(nano.state)
      ? 'Your ' + AI.browser + ' has a free AI built in that can answer on your device: type / and choose “Download ' + AI.short + '”. ' : ''),
    () => (gemma.state === 'downloadable'
      ? 'A free AI from Google, Gemma, can answer here on your ' + deviceWord() + ': type / and choose “' + (gemma.cached ? 'Start' : 'Download') + ' Gemma”. ' : ''),
    () => (gemma.state === 'downloading'
      ? 'Gemma is still downloading' + (gemma.progress > 0 ? ' (' + gemma.progress + '%)' : '') + ': it answers once it\'s here. ' : ''),
    () => (gemma.checked && gemma.state === 'none'
      ? 'This browser can\'t run a free AI on this ' + deviceWord() + ' (that needs WebGPU: Safari on iOS 26 or later, or Chrome on Android or a computer). ' : ''),
  ];

  function honestNote(text) {
    const want = WANTS.find((w) => w[0].test(text));
    return 'I can\'t ' + (want ? want[1] : 'answer that') + ' on this page without an AI: my answers here are written in advance. ' +
      MODEL_NOTES.map((note) => note()).join('') + REAL + ' On a Tolvane, Claude answers anything, and does it. ' + TRY;
  }

  function answer(text) {
    return { ai: true };
  }

  function fallback(text) {
    if (/^[\W\d_]*[a-z]{0,6}[\W\d_]*$/i.test(text) && !/\b(hi|ok)\b/i.test(text)) return { text: 'I didn\'t catch that. ' + TRY };
    return { text: honestNote(text) };
  }

  // The name the user goes by; in the app, the computer account's first name stands in for it.
  const cleanName = (s) => str(s).replace(/[^\p{L}\p{M}'’ .-]/gu, '').replace(/\s+/g, ' ').trim().slice(0, 40);
  const person = () => cleanName(store(KEYS.name));

  function greetWith() {
    call('settings', person() || computerName || '', claude.key ? MODEL_NAME : '');
  }

  // Sites and typed addresses.
  const TLD = 'com|org|net|edu|gov|mil|int|info|biz|io|ai|app|dev|co|me|tv|xyz|site|online|store|shop|tech|blog|news|cloud|page|live|art|design|studio|agency|world|today|space|website|fun|club|life|email|link|pro|mobi|name|museum|travel|jobs|asia|wiki|games|game|music|video|social|network|digital|media|global|group|one|top|health|bank|money|finance|law|school|academy|university|college|press|photo|photos|gallery|(?!(?:md|py|sh|rs|cc|so|ps)\\b)[a-z]{2}';
  const ADDRESS = new RegExp('^\\s*(?:(?:please\\s+)?(?:open|go to|goto|visit|load|launch|browse to|take me to)\\s+)?' +
    '((?:https?:\\/\\/)?(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+(?:' + TLD + ')(?::\\d{2,5})?(?:[\\/?#]\\S*)?)' +
    '(?:,?\\s+(?:please|pls|thanks|thank you))?\\s*[.!]*\\s*$', 'i');

  const BARE = Object.freeze({
    google: HOSTS.google,
    youtube: HOSTS.youtube,
    gmail: HOSTS.gmail,
    facebook: HOSTS.facebook,
    instagram: HOSTS.instagram,
    netflix: HOSTS.netflix,
    wikipedia: HOSTS.wikipediaPortal,
  });

  const GOOGLE_DOMAIN = bare(HOSTS.google);                        // google.com
  const GOOGLE_NAME = GOOGLE_DOMAIN.split('.')[0];                  // google
  const WIKIPEDIA_DOMAIN = HOSTS.wikipedia.split('.').slice(-2).join('.'); // wikipedia.org
  const YOUTUBE_DOMAIN = bare(HOSTS.youtube);

  const SITE_NAMES = Object.freeze({
    [GOOGLE_DOMAIN]: 'Google',
    [bare(HOSTS.googleMaps)]: 'Google Maps',
    [YOUTUBE_DOMAIN]: 'YouTube',
    [WIKIPEDIA_DOMAIN]: 'Wikipedia',
  });

  const isWikipedia = (host) => host === WIKIPEDIA_DOMAIN || host.endsWith('.' + WIKIPEDIA_DOMAIN);
  // Google under any country ending: google.com, google.de, google.co.uk, maps.google.com.
  const GOOGLE_HOST = new RegExp('^(?:maps\\.)?' + GOOGLE_NAME + '\\.[a-z]{2,3}(?:\\.[a-z]{2})?$');

  const siteName = (host) => (own(SITE_NAMES, host) ? SITE_NAMES[host] : isWikipedia(host) ? 'Wikipedia' : host);

  function parseWeb(a) {
    try {
      const u = new URL(/^https?:\/\//i.test(a) ? a : 'https://' + a);
      return u.protocol === 'http:' || u.protocol === 'https:' ? u : null;
    } catch (e) { return null; }
  }

  function address(text) {
    const t = str(text).trim();
    const m = ADDRESS.exec(t);
    if (m) return parseWeb(m[1].replace(/[.,!]+$/, ''));
    const name = t.replace(/^(?:open|go to|visit)\s+/i, '').replace(/[.!?]+$/, '').toLowerCase();
    return own(BARE, name) ? parseWeb(BARE[name]) : null;
  }

  const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
  const VIDEO_PATH = /^\/(?:embed|shorts|live)\/([^/?#]+)/;
  const VIDEO_START = /^(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s?)?$/;
  const YOUTUBE_HOSTS = [YOUTUBE_DOMAIN, bare(HOSTS.youtubeEmbed)];

  function videoIdOf(u, host) {
    if (host === bare(HOSTS.youtubeShort)) return u.pathname.split('/')[1] || '';
    if (!YOUTUBE_HOSTS.includes(host)) return '';
    const m = VIDEO_PATH.exec(u.pathname);
    return u.searchParams.get('v') || (m ? m[1] : '');
  }

  function startOf(u) {
    const t = u.searchParams.get('t') ?? u.searchParams.get('start') ?? '';
    const m = VIDEO_START.exec(t);
    return m ? (Number(m[1] || 0) * 3600) + (Number(m[2] || 0) * 60) + Number(m[3] || 0) : 0;
  }

  function videoOf(u) {
    const host = u.hostname.toLowerCase().replace(/^(?:www|m|music)\./, '');
    const id = videoIdOf(u, host);
    return VIDEO_ID.test(id) ? { id: id, start: startOf(u) } : null;
  }

  // A place named in a Google Maps path: "/maps/place/Eiffel+Tower".
  function mapsPathPlace(path) {
    const m = /^\/maps\/(?:place|search)\/([^/]+)/.exec(path);
    if (!m) return '';
    const name = m[1].replace(/\+/g, ' ');
    try { return decodeURIComponent(name); } catch (e) { return name; }
  }

  function googleMaps(u) {
    const q = (k) => u.searchParams.get(k) || '';
    const from = q('origin') || q('saddr');
    const to = q('destination') || q('daddr');
    const place = q('query') || q('q') || mapsPathPlace(u.pathname);
    if (to) return directionsMap(from, to);
    if (!place) return null;
    const embed = new URL('https://' + HOSTS.google + '/maps');
    embed.searchParams.set('output', 'embed');
    embed.searchParams.set('q', place);
    return embed.href;
  }

  // Google's own pages that let another page frame them (igu=1).
  function googleFramed(u, host) {
    if (host.startsWith('maps.') || /^\/maps\b/.test(u.pathname)) return googleMaps(u);
    if (u.pathname === '/' || u.pathname === '/webhp') return 'https://' + HOSTS.google + '/webhp?igu=1';
    if (u.pathname === '/search' && u.searchParams.get('q')) {
      const s = new URL('https://' + HOSTS.google + '/search' + u.search);
      s.searchParams.set('igu', '1');
      return s.href;
    }
    return null;
  }

  function framed(url) {
    if (TABS) return null;
    const u = parseUrl(url);
    if (!u) return null;
    if (APP) return u.href;
    const host = bare(u.hostname.toLowerCase());
    if (isWikipedia(host)) {
      const w = new URL(u.href);
      w.protocol = 'https:';
      w.port = '';
      return w.href;
    }
    return GOOGLE_HOST.test(host) ? googleFramed(u, host) : null;
  }

  function parseUrl(url) {
    try {
      const u = new URL(str(url));
      return u.protocol === 'http:' || u.protocol === 'https:' ? u : null;
    } catch (e) { return null; }
  }

  // A tab opened now, while the user's key or tap still counts; nothing when the browser refuses.
  function newTab(url) {
    if (TABS) { SHELL.openTab(url); return true; }
    if (navigator.userActivation && !navigator.userActivation.isActive) return null;
    try {
      const tab = window.open('', '_blank');
      if (!tab) return null;
      tab.opener = null;
      tab.location.href = url;
      return tab;
    } catch (e) { return null; }
  }

  function siteAnswer(u) {
    const host = bare(u.hostname.toLowerCase());
    const name = siteName(host);
    const video = videoOf(u);
    if (video) {
      return { text: 'Here\'s the video, in YouTube\'s player.', done: ['Played a video on YouTube'],
        act: () => youtube(video.id, video.start, 'YouTube') };
    }
    const inPage = framed(u.href);
    if (inPage) {
      return { text: 'Here\'s ' + name + '. Click in it to type, and scroll it as you\'d scroll any page.', done: ['Opened ' + host],
        act: () => show({ src: inPage, title: name }) };
    }
    if (newTab(u.href)) {
      return { text: TABS ? 'Opened ' + name + ' in a new tab.'
        : 'Opened ' + name + ' in a new tab. Most sites, ' + name + ' among them, don\'t let another page show them, so here they open beside this one; on a Tolvane they open right here.',
      done: ['Opened ' + host + ' in a new tab'] };
    }
    const note = 'On Tolvane, ' + name + ' opens right here. Most sites can\'t show inside this page.';
    return { text: 'Your browser stopped the new tab, so ' + name + ' is a click away, on the screen. (Most sites can\'t show inside this page; on a Tolvane they open right here.)',
      done: ['Showed a link to ' + host], act: () => show({ html: link(u.href, name, note), title: name }) };
  }

  function site(url, name, note) {
    const inPage = framed(url);
    return inPage ? { src: inPage, title: name } : { html: link(url, name, note) };
  }

  // Claude: answers every turn once the user connects a key. Until then the key stays empty.
  const MODEL_NAME = 'Opus 5.5';
  const claude = { key: '' };
  function claudeTurn(text, you, uts, id, since) {}
  function claudeButton() {}
  function connectClaude(key) { closeSheet(); }
  function forget() { claude.key = ''; store(KEYS.claudeKey, null); greetWith(); }

  // The browser's built-in model and the on-device model: not offered until they are checked for.
  const nano = { state: 'none', progress: 0 };
  const gemma = { state: 'none', checked: false, cached: false, progress: 0 };
  function nanoCheck() { return Promise.resolve(); }
  function nanoButton() {}
  function nanoDownload() { closeSheet(); }
  function nanoTurn(text, you, uts, id, wants, since) {}
  function nanoNote(asked, said) {}
  function gemmaCheck() { return Promise.resolve(); }
  function gemmaButton() {}
  function gemmaRemoveButton() {}
  function gemmaStart(asked) { return Promise.resolve(null); }
  function gemmaRemove() {}
  function gemmaTurn(text, you, uts, id, wants, since) {}
  function gemmaNote(asked, said) {}

  // The model that answers when Claude does not: the browser's own first, else the on-device one.
  function answeringModel() {
    if (nano.state === 'available') return { turn: nanoTurn, note: nanoNote };
    if (['ready', 'starting', 'available'].includes(gemma.state)) return { turn: gemmaTurn, note: gemmaNote };
    return null;
  }

  // Talking and reading aloud: every answer ends in `say`, which speaks only while the user talks.
  function say(words) {}
  function readAloud(words) {}
  function talkButton() {}
  function startTalking() {}

  // The "/" list: entries for what can be connected, then files.
  function commands() { return []; }

  function matching(list, q) {
    const words = wordsOf(q);
    return list.filter((c) => { const hay = [c.name, c.where, c.command].join(' ').toLowerCase(); return words.every((w) => hay.includes(w)); });
  }

  function search(q) {
    return matching(commands(), q).concat(files(q));
  }

  // When a file on this computer changed, as a person says it.
  function whenText(ts) {
    const d = new Date(ts * 1000);
    const today = new Date();
    if (d.toDateString() === today.toDateString()) return d.toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
    const date = { month: 'short', day: 'numeric' };
    if (d.getFullYear() !== today.getFullYear()) date.year = 'numeric';
    return d.toLocaleDateString([], date);
  }

  function appSearch(n, q) {
    const entries = matching(commands(), q);
    call('searchResults', n, q, entries, '');
    APP.app('search_files', { query: q }).then((hits) => {
      const rows = entries.concat(listOr(hits).filter(isObject).map((h) =>
        ({ name: h.name, path: h.path, kind: h.kind, where: h.where, when: whenText(h.ts) })));
      const none = q ? 'Nothing on this computer matches “' + q + '”.' : 'No files yet.';
      call('searchResults', n, q, rows, rows.length ? '' : none);
    }, (e) => call('searchResults', n, q, entries, entries.length ? '' : errText(e)));
  }

  const SLASH = { claude: () => claudeButton(), airpods: () => talkButton(), gemini: () => nanoButton(),
    gemma: () => gemmaButton(), 'gemma-remove': () => gemmaRemoveButton() };

  function slashCommand(id) {
    if (own(SLASH, id)) SLASH[id]();
  }

  // The empty box's hint: nothing is going on yet that it should tell.
  function status() {
    call('hint', '');
  }

  // A turn: the user's words show at once, and an answer streams in.
  function beginTurn(words) {
    turns += 1;
    const t = { you: uid('u'), uts: now(), id: 'a' + turns, since: middle.acted };
    call('user', t.you, words, true);
    return t;
  }

  function ask(words) {
    const t = beginTurn(words);
    if (claude.key) return claudeTurn(words, t.you, t.uts, t.id, t.since);
    let r = answer(words) || {};
    const model = answeringModel();
    if (!LOOK_IT_UP.test(words)) lastAsked = words;
    if (model && (r.ai || r.search)) {
      const wants = r.search ? { search: true, query: r.search, news: !!r.news } : null;
      setTimeout(() => model.turn(words, t.you, t.uts, t.id, wants, t.since), THINK_MS);
      return;
    }
    if (r.ai) r = fallback(words);
    setTimeout(() => written(words, r, t), THINK_MS);
  }

  // A written answer thinks for a moment, however quick its look-up was.
  function written(words, r, t) {
    call('aiStart', t.id);
    const began = Date.now();
    Promise.resolve(r.later ? r.later() : r).then((a) => {
      setTimeout(() => {
        deliver(a || {}, t.id, t.you, t.uts, t.since);
        const model = answeringModel();
        if (model) model.note(words, str(a && a.text));
      }, Math.max(0, ANSWER_MS - (Date.now() - began)));
    });
  }

  // A typed address: its answer is made first, while the key that sent it still lets a new tab open.
  function visit(words, u) {
    const a = siteAnswer(u);
    const t = beginTurn(words);
    setTimeout(() => deliver(a, t.id, t.you, t.uts, t.since), VISIT_MS);
  }

  function deliver(a, id, you, uts, since) {
    if (typeof a.act === 'function') a.act();
    listOr(a.done).forEach((d) => did(d, you, uts));
    const words = str(a.text);
    if (words && since != null) wordsOnly(since);
    stream(id, words, () => say(words));
  }

  function did(what, you, uts) {
    const ts = now();
    const entry = { id: uid('d'), ts: ts, text: what, prompt_id: you || '', prompt_ts: uts == null ? ts : uts };
    call('done', entry);
    if (APP) store(KEYS.appDone, listOr(store(KEYS.appDone)).concat([entry]).slice(-KEEP_APP_DONE));
  }

  // Pieces of 3 to 8 characters, as if typed; an empty answer is one empty piece.
  function stream(id, words, then) {
    const chars = Array.from(str(words));
    let at = 0;
    const next = () => {
      const n = 3 + Math.floor(Math.random() * 6);
      call('ai', id, chars.slice(at, at + n).join(''));
      at += n;
      if (at < chars.length) return void setTimeout(next, PIECE_MS);
      setTimeout(() => {
        call('aiDone', id);
        if (then) then();
      }, DONE_MS);
    };
    next();
  }

  // The sheets the host shows and what submitting each does.
  const closeSheet = () => call('accountForm', null);

  function accountsSheet() {
    const text = APP ? [
      'On Tolvane itself (installed in place of a desktop), Gmail, Outlook, iCloud Mail, Telegram, WhatsApp, X, Instagram, Facebook, TikTok and LinkedIn connect here, and their messages come into Messages, newest first.',
      'The app doesn\'t connect accounts yet: open them as sites, right here (say “open ' + bare(HOSTS.gmail) + '”).',
    ] : [
      'On Tolvane, Gmail, Outlook, iCloud Mail, Telegram, WhatsApp, X, Instagram, Facebook, TikTok and LinkedIn connect here, and their messages come into Messages, newest first. Sign-ins stay on your computer.',
      'The demo can\'t connect accounts.',
    ];
    return { id: 'accounts', title: 'Connect an account', ok: 'OK', text: text };
  }

  const SHEETS = {
    claude: (values) => connectClaude(str(values.key).trim()),
    'claude-off': () => { forget(); closeSheet(); did('Disconnected Claude'); },
    talk: () => { closeSheet(); startTalking(); },
    nano: () => nanoDownload(),
    gemma: () => { closeSheet(); Promise.resolve().then(() => gemmaStart(true)).catch(noop); },
    'gemma-remove': () => { closeSheet(); gemmaRemove(); },
  };

  function submitSheet(form, values) {
    if (own(SHEETS, form)) SHEETS[form](isObject(values) ? values : {});
    else closeSheet();
  }

  // Screen messages, by type.
  function keepFeedback(m) {
    const record = { ts: now(), good: !!m.good, on: !!m.on, prompt: clip(m.prompt, 300), answer: clip(m.text, 600) };
    store(KEYS.feedback, listOr(store(KEYS.feedback)).concat([record]).slice(-KEEP_FEEDBACK));
  }

  function searchFor(m) {
    const q = str(m.q);
    if (APP) return appSearch(m.n, q);
    const results = search(q);
    call('searchResults', m.n, q, results, results.length ? '' : 'Nothing here matches “' + q + '”.');
  }

  function openFile(m) {
    const path = str(m.path);
    if (APP) {
      return APP.app('open_file', { path: path }).then((name) => did('Opened ' + str(name)), (e) => call('notice', errText(e), 'warn'));
    }
    if (own(PAGES, path)) show({ html: PAGES[path]() });
  }

  function send(m) {
    const words = str(m.text);
    const u = address(words);
    if (u) visit(words, u);
    else ask(words);
  }

  const HANDLERS = {
    ready: () => start(),
    send: send,
    hole: (m) => { middle.hole = { x: Number(m.x) || 0, y: Number(m.y) || 0, w: Number(m.w) || 0, h: Number(m.h) || 0 }; place(); },
    close_content: () => close(),
    scroll_open: (m) => scrollOpen(str(m.how)),
    open_message: (m) => openMessage(str(m.id)),
    pin: (m) => pin(str(m.list), str(m.id), !!m.on),
    goto: (m) => call('earlier', EARLIER, m.id, m.ts),
    speak: (m) => readAloud(str(m.text)),
    feedback: keepFeedback,
    search: searchFor,
    open_file: openFile,
    command: (m) => slashCommand(str(m.id)),
    text_scale: (m) => setScale(sizing.scale * (Number(m.factor) || 1)),
    panels: (m) => store(KEYS.panels, { left: !!m.left, right: !!m.right }),
    add_account: () => call('accountForm', accountsSheet()),
    account: (m) => submitSheet(str(m.form), m.values),
    account_cancel: () => closeSheet(),
  };

  function handle(msg) {
    if (isObject(msg) && own(HANDLERS, msg.type)) HANDLERS[msg.type](msg);
  }

  // Start-up, when the screen is ready: everything it shows from the host, in this order.
  function askComputerName() {
    APP.app('about').then((about) => {
      computerName = cleanName(about && about.name).split(' ')[0];
      if (computerName && !person()) greetWith();
    }, noop);
  }

  function start() {
    started = true;
    call('openInPage', !APP);
    layout();
    greetWith();
    sayHere();
    if (APP) askComputerName();
    const panels = store(KEYS.panels);
    if (panels != null) call('panels', panels);
    call('doneList', actionsList());
    call('messagesList', MESSAGES.map(withPin), ACCOUNTS);
    status();
    Promise.resolve().then(nanoCheck).catch(noop).then(gemmaCheck).catch(noop);
  }

  // Listeners, installed before the screen's own so the host sees these events first.
  window.addEventListener('resize', () => { if (started) layout(); });
  window.addEventListener('touchstart', swipeStart, { capture: true, passive: true });
  window.addEventListener('touchend', swipeEnd, { capture: true, passive: true });
  if (APP) {
    window.addEventListener('click', followLink, true);
    new MutationObserver(covered).observe(document.documentElement, { attributes: true, attributeFilter: ['class'], subtree: true });
  }

  // The channel from the screen: JSON texts, each handled on its own turn of the event loop, in order.
  const channel = {
    messageHandlers: {
      tolvane: {
        postMessage(s) {
          let msg;
          try { msg = JSON.parse(s); } catch (e) { return; }
          setTimeout(() => handle(msg), 0);
        },
      },
    },
  };
  try {
    Object.defineProperty(window, 'webkit', { value: channel, configurable: true, writable: true });
  } catch (e) {
    window.webkit = channel;
  }
})();
