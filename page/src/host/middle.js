// The middle: one thing open at a time, in an inline frame or, in the app, for a site, the site view.
import { did } from './actions.js';
import { hostOf, titleOf } from './pages.js';
import { call } from './to-screen.js';
import { keepScale, measure } from './sizing.js';
import { APP, quietly } from './where.js';
import { clip, errText, isWeb, own, str } from '../shared/text.js';

export {
  layout, setScale, middle, siteView, onOpened, onClosed, countChange, setHole, siteMoved, siteFailed, landing,
  show, close, wordsOnly, scrollOpen, covered, downloaded, couldNotOpen
};

// The screen's sizes worked out anew, and what is open placed in the middle they leave.
function layout() {
  measure();
  place();
}

function setScale(s) {
  keepScale(s);
  layout();
}

// What the middle holds (`view`: the inline frame, when one is open) and how many times it changed (`acted`).
const middle = { view: null, open: false, hole: null, acted: 0 };
// `placed`: the rectangle the site view was last given, as its four numbers.
const siteView = { on: false, hidden: false, url: '', placed: '' };
const rectKey = (h) => [h.x, h.y, h.w, h.h].join(',');

// Whenever what is open changes it gets a new token, so pending work for what was open can tell; and whoever
// follows what is open (the video player) is told, with the video's id when it is one.
let openToken = {};

// How the site shown last came to be, once its first load ends: { ok } or { ok: false, why }. Whoever said it
// would show waits for this before saying it did; a failure nobody waits for the middle says itself.
let arrival = null;

const followers = [];

function onOpened(follow) {
  followers.push(follow);
}

// Whoever keeps something of a page after it is gone (the timer's count) hears when its frame is closed.
const closers = [];

function onClosed(hear) {
  closers.push(hear);
}

function opened(youtubeId) {
  openToken = {};
  if (arrival) settle({ ok: true });  // replaced or closed before its load ended: it was shown
  followers.forEach((follow) => follow(str(youtubeId)));
}

// A change in the middle, counted: a turn's words put away only what the turn did not change.
function countChange() {
  middle.acted += 1;
}

function changed(youtubeId) {
  countChange();
  opened(youtubeId);
}

// Where the screen leaves the middle free, in the page's pixels.
function setHole(hole) {
  middle.hole = hole;
  place();
}

// The address the site view has moved to. The first load's end is the site shown.
function siteMoved(url) {
  if (!siteView.on) return;
  siteView.url = url;
  if (arrival && arrival.token === openToken) settle({ ok: true });
}

// Waits at most `ms`: then { ok: null }, and the outcome, when it comes, is the middle's to say.
function landing(ms) {
  const a = arrival;
  if (!a) return Promise.resolve({ ok: true });
  a.awaited = true;
  return new Promise((resolve) => {
    const late = setTimeout(() => { a.awaited = false; resolve({ ok: null }); }, ms);
    a.outcome.then((how) => { clearTimeout(late); resolve(how); });
  });
}

function awaitArrival(token) {
  let settleWith;
  const outcome = new Promise((resolve) => { settleWith = resolve; });
  arrival = { token, outcome, settleWith, awaited: false };
}

function settle(how) {
  const a = arrival;
  arrival = null;
  a.settleWith(how);
  return a.awaited;
}

// The site view's first load failed before any of the site came: the conversation comes back, saying why.
// A later page of the site that fails shows the engine's own page there, as a browser does.
function siteFailed(m) {
  if (!siteView.on || !arrival || arrival.token !== openToken) return;
  const host = hostOf(siteView.url);
  const why = clip(str(m.why), 160) || 'it didn\'t load';
  const told = settle({ ok: false, why });
  const wasInSight = middle.open;
  middle.acted += 1;
  closeSite();
  if (wasInSight) call('mode', 'chat');
  if (told) return;
  call('notice', couldNotOpen(host, why), 'warn');
  did('Couldn\'t open ' + host + ': ' + why);
}

const FRAME_STYLE = 'position:fixed;border:0;background:var(--ground);display:none;z-index:5';

function removeFrame() {
  if (middle.view) middle.view.remove();
  middle.view = null;
}

// A page the host wrote shares its origin, and so could reach the shell's bridge. Only the host's own
// timer and piano run scripts; every other written page (words from outside among its text) runs
// none at all, while the host can still reach into it for keys and scrolling.
const NO_SCRIPTS = 'allow-same-origin allow-popups allow-popups-to-escape-sandbox';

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
      const doc = f.contentWindow.document;
      if (!doc) return;
      f.contentWindow.addEventListener('keydown', keys, true);
      const opened = doc.getElementById('open');  // the mail to read, in a conversation
      if (opened) opened.scrollIntoView({ block: 'start' });
    } catch (e) { /* another site's page */ }
  });
  middle.view = f;
  return f;
}

// `what` has `src` (an address) or `html` (a document), and maybe `title`, `youtube` (a video's id) and
// `runs` (the document is the host's own, with a script of its own to run).
function show(what) {
  if (APP && isWeb(what.src)) return showSite(what);
  if (siteView.on) closeSite();
  const f = newFrame();
  changed(what.youtube);
  if (what.src) {
    f.src = what.src;
  } else {
    if (!what.runs) f.setAttribute('sandbox', NO_SCRIPTS);
    f.srcdoc = str(what.html);
  }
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
    if (rectKey(h) === siteView.placed) return;
    siteView.placed = rectKey(h);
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
    const f = middle.view;
    changed('');
    middle.open = false;
    removeFrame();
    closers.forEach((hear) => hear(f));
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
  try {
    win = middle.view && middle.view.contentWindow.document ? middle.view.contentWindow : null;
  } catch (e) { return; }
  if (!win) return;
  const by = SCROLLS[how];
  if (Number.isFinite(by)) win.scrollBy({ top: by * win.innerHeight, behavior: 'smooth' });
  else win.scrollTo({ top: by < 0 ? 0 : win.document.documentElement.scrollHeight, behavior: 'smooth' });
}

// The site view (app only): the shell's own browser view, laid over the window at the hole.
function showSite(what) {
  removeFrame();
  changed(what.youtube);
  const token = openToken;
  Object.assign(siteView, { on: true, hidden: false, url: what.src });
  awaitArrival(token);
  middle.open = true;
  call('mode', 'content', what.title || hostOf(what.src));
  const h = middle.hole || { x: 0, y: 0, w: 1, h: 1 };
  siteView.placed = rectKey(h);
  APP.app('show_site', { url: what.src, x: h.x, y: h.y, w: h.w, h: h.h }).then(() => {
    // The hole may have moved, or a sheet come up, while the site was loading.
    place();
    covered();
  }, (e) => {
    if (openToken !== token) return; // something else is open by now
    Object.assign(siteView, { on: false, hidden: false, url: '', placed: '' });
    middle.open = false;
    call('mode', 'chat');
    call('notice', "That didn't open: " + errText(e), 'warn');
    if (arrival && arrival.token === token) settle({ ok: false, why: errText(e) });
  });
}

const couldNotOpen = (host, why) => 'I couldn\'t open ' + host + ': ' + why + '.';

function closeSite() {
  Object.assign(siteView, { on: false, hidden: false, url: '', placed: '' });
  middle.open = false;
  opened('');
  quietly('close_site');
}

// The shell's view lies above the page, so it must step aside while the screen says something covers the middle
// (a sheet, a held message's menu): `on` is what it said last, kept for a site that opens meanwhile.
let screenCovered = false;

function covered(on) {
  if (typeof on === 'boolean') screenCovered = on;
  if (!siteView.on || !middle.open) return;
  const need = screenCovered;
  if (need === siteView.hidden) return;
  siteView.hidden = need;
  quietly(need ? 'hide_site' : 'unhide_site');
}

// The shell's events: a load, a title, a download, or an address to open.
function downloaded(m) {
  const name = clip(m.downloaded, 60);
  const why = typeof m.error === 'string' ? clip(m.error, 160).replace(/\.$/, '') : '';
  did(m.ok === true ? 'Downloaded ' + name + ' to Downloads' : "Couldn't download " + name + (why ? ': ' + why : ''));
}

// Keys, links and swipes.
function keys(e) {
  if (e.key !== 'Escape' || !middle.open || e.isComposing) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  call('toggleFull');
}
