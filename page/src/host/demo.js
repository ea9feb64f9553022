// The made-up life of a browser visit: messages, files, earlier days and their pages. The app makes nothing up.
import { when, whenText } from './when.js';
import { HOSTS, bare } from './hosts.js';
import { show } from './middle.js';
import { NOTE_CSS, doc, page } from './pages.js';
import { pinned, withPin } from './pins.js';
import { call } from './to-screen.js';
import { APP, START } from './where.js';
import { KEYS, store } from '../shared/storage.js';
import { esc, isObject, list, own, str } from '../shared/text.js';

export { MESSAGES, ACCOUNTS, THREADS, EARLIER, FILES, PAGES, actionsList, wordsOf, files, openMessage };

// The made-up life of a browser visit. Times are relative to the page's load; the app makes nothing up.
const DAY = 86400;
const ago = (s) => START - s;
const DEMO = !APP;
const PEOPLE = { handle: 'pip.moonberry', first: 'Zephyrine', full: 'Ottoline Quistwater' };

const MESSAGES = DEMO ? [
  { id: 'm1', source: 'whatsapp', label: 'WhatsApp', who: 'Mum',
    text: 'Dinner at 7 tonight? Bring the photos from the trip!', ts: ago(240), unread: true },
  { id: 'm2', source: 'email', label: 'Gmail', who: 'Vela Tesk',
    text: 'Re: Lunch on Friday? 12:30 at the usual place works for me.', ts: ago(3100), unread: true },
  { id: 'm3', source: 'telegram', label: 'Telegram', who: 'Ziva',
    text: 'Sent you the slides for Monday.', ts: ago(7400), unread: false },
  { id: 'm4', source: 'instagram', label: 'Instagram', who: PEOPLE.handle,
    text: 'Liked your photo', ts: ago(11000), unread: false },
  { id: 'm5', source: 'email', label: 'Outlook', who: 'City Library',
    text: 'Your books are due back on Thursday.', ts: ago(90000), unread: false },
  { id: 'm6', source: 'x', label: 'X', who: PEOPLE.first,
    text: 'Are you coming to the meetup on Saturday?', ts: ago(96000), unread: false },
  { id: 'm7', source: 'linkedin', label: 'LinkedIn', who: PEOPLE.full,
    text: 'Thanks for connecting!', ts: ago(260000), unread: false },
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
    { subject: 'Lunch on Friday?', ts: ago(180000),
      body: "Hi! Are you free for lunch on Friday? There's a new noodle place near the office.\n\nVela" },
    { subject: 'Re: Lunch on Friday?', ts: ago(3100),
      body: '12:30 at the usual place works for me. See you then!\n\nVela', open: true },
  ] },
  m3: { title: 'Ziva', lines: [
    line('Ziva', 7500, 'Do you have the slides?'),
    line('You', 7450, 'Not yet'),
    line('Ziva', 7400, 'Sent you the slides for Monday.'),
  ] },
  m4: { title: PEOPLE.handle, note: "On Tolvane this is Instagram's own page.", lines: [
    line(PEOPLE.handle, 11000, 'Liked your photo'),
  ] },
  m5: { title: 'City Library', mail: 'City Library <no-reply@citylibrary.example>', mails: [
    { subject: 'Your books are due soon', ts: ago(90000), open: true,
      body: 'Your books are due back on Thursday:\n\n- The Lighthouse at Wrenmoor\n- A Short History of Kites\n\n' +
        'Renew them online or at any branch.' },
  ] },
  m6: { title: PEOPLE.first, note: "On Tolvane this is X's own page.", lines: [
    line(PEOPLE.first, 96000, 'Are you coming to the meetup on Saturday?'),
  ] },
  m7: { title: PEOPLE.full, note: "On Tolvane this is LinkedIn's own page.", lines: [
    line(PEOPLE.full, 260000, 'Thanks for connecting!'),
  ] },
} : {};

const EARLIER = DEMO ? [
  { role: 'user', id: 'y1', ts: ago(DAY + 3010), text: 'Play some calm piano music' },
  { role: 'assistant', id: 'ya1', ts: ago(DAY + 3000), text: 'Playing a calm piano mix on YouTube.' },
  { role: 'user', id: 'y2', ts: ago(DAY + 2910), text: 'A bit quieter please' },
  { role: 'assistant', id: 'ya2', ts: ago(DAY + 2900), text: 'Volume is 40%.' },
  { role: 'user', id: 'h1', ts: ago(5410), text: 'How do I get to the airport on Sunday with two big suitcases?' },
  { role: 'assistant', id: 'ha1', ts: ago(5380), text: 'The train means two changes, and one of them has stairs ' +
    'and no lift, so a taxi is easier: about 25 minutes. I put a packing list in your Documents too.' },
] : [];

const DONE = DEMO ? [
  { id: 'd1', ts: ago(DAY + 2995), text: 'Opened ' + bare(HOSTS.youtube), prompt_id: 'y1', prompt_ts: ago(DAY + 3010) },
  { id: 'd2', ts: ago(DAY + 2905), text: 'Set the volume to 40%', prompt_id: 'y2', prompt_ts: ago(DAY + 2910) },
  { id: 'd3', ts: ago(5400), text: 'Searched the web for “trains to the airport on Sunday”',
    prompt_id: 'h1', prompt_ts: ago(5410) },
  { id: 'd4', ts: ago(5390), text: 'Saved Packing list.md', prompt_id: 'h1', prompt_ts: ago(5410) },
] : [];

const FILES = DEMO ? [
  { name: 'Packing list.md', where: '~/Documents', kind: 'document', ts: ago(5390), page: 'packing' },
  { name: 'Beach.jpg', where: '~/Pictures/Bali', kind: 'image', ts: ago(40 * DAY), page: 'beach' },
  { name: 'Budget 2026.xlsx', where: 'C:\\Users\\You\\Documents (Windows)', kind: 'spreadsheet', ts: ago(17 * DAY),
    page: 'budget' },
  { name: 'Taxes 2025.pdf', where: '~/Documents/Taxes', kind: 'document', ts: ago(190 * DAY), page: 'taxes' },
  { name: 'Recipes.txt', where: '~/Documents', kind: 'document', ts: ago(100 * DAY), page: 'recipes' },
  { name: 'Resume.docx', where: '~/Documents/Work', kind: 'document', ts: ago(60 * DAY), page: 'resume' },
] : [];

const BEACH_SVG =
  '<svg viewBox="0 0 1600 1000" role="img" aria-label="A beach at sunset, drawn for the demo" ' +
  'style="width:100vw;height:100vh">' +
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
    '- [x] Passport', '- [x] Charger and adapters', '- [ ] Two big suitcases, under 23 kg each',
    '- [ ] Snacks for the flight', '',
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

// Actions as sent at start-up: the app's own kept list, or the made-up one.
function actionsList() {
  const kept = APP ? list(store(KEYS.appDone)).filter(isObject) : DONE;
  return kept.map((e) => pinned('done', e));
}

const wordsOf = (q) => str(q).toLowerCase().split(/\s+/).filter(Boolean);

// The made-up files whose name and folder hold every word of the query, newest first.
function files(q) {
  const words = wordsOf(q);
  return FILES
    .filter((f) => { const hay = (f.name + ' ' + f.where).toLowerCase(); return words.every((w) => hay.includes(w)); })
    .sort((a, b) => b.ts - a.ts)
    .slice(0, 8)
    .map((f) => ({ name: f.name, path: f.page, kind: f.kind, where: f.where, when: whenText(f.ts) }));
}

// A message's conversation: chat lines, or mails with the one to read scrolled to.
const said = (who, ts) => '<span class="who">' + esc(who) + '</span> ' + esc(when(ts));

function chatLines(t) {
  return t.lines.map((l) =>
    '<div class="said">' + said(l.who, l.ts) + '<div class="plain">' + esc(l.text) + '</div></div>').join('');
}

function mailLines(t) {
  return '<div class="meta"><b>From:</b> ' + esc(t.mail) + '</div>' + t.mails.map((m) =>
    '<section class="said mail"' + (m.open ? ' id="open"' : '') + '>' + said(m.subject, m.ts) +
    '<div class="plain">' + esc(m.body) + '</div></section>').join('');
}

const MAIL_CSS = '.said.mail{padding:0 0 1rem;margin:0 0 1.25rem;border-bottom:2px solid var(--line)}' +
  '.said.mail:last-child{border-bottom:0}';

function thread(id) {
  const t = own(THREADS, id) ? THREADS[id] : null;
  if (!t) return null;
  const body = '<article><h1 class="title">' + esc(t.title) + '</h1>' +
    (t.note ? '<p class="demo-note">' + esc(t.note) + '</p>' : '') +
    (t.mails ? mailLines(t) : chatLines(t)) + '</article>';
  return page(t.title, body, NOTE_CSS + (t.mails ? MAIL_CSS : ''));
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
