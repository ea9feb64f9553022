// The screen's views: the conversation alone (full) or with the side panels, and content mode, where what the
// host opens shows in a hole left in the screen; the hole's place is reported to the host.
import { str } from '../shared/text.js';
import { post, rootPx } from './dom.js';
import { follow, jumpDown, mode, switchMode } from './follow.js';
import { $, body, composer } from './page.js';

export { full, toggleFull, setMode, frameTitle, openInPage, reportHole };

// The full view: the conversation alone, the panels away
let full = false;

function toggleFull(value) {
  full = typeof value === 'boolean' ? value : !full;
  body.classList.toggle('full', full);
  follow();
  reportHole();
}

// Content mode and the hole
let openInPageOn = false;
let lastHole = '';

function setMode(m, title) {
  const content = m === 'content';
  switchMode(content ? 'content' : 'chat');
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
  // The composer's top from its height and lift: just after the conversation is put away, WebKit's client
  // rectangle of the fixed composer can still be moved by the conversation's scroll.
  const lift = parseFloat(composer.style.getPropertyValue('--kb')) || 0;
  const composerTop = window.innerHeight - lift - composer.offsetHeight;
  const drawnTop = composer.getBoundingClientRect().top;
  let bottom = Math.round(composerTop + (parseFloat(getComputedStyle(composer).paddingTop) || 0)) - gap;
  // The "/" list's rows cover the bottom of the hole while the box is a search (the box marks the body so).
  const results = $('results');
  if (body.classList.contains('searching') && !openInPageOn && results && results.offsetHeight) {
    bottom = Math.min(bottom, Math.round(composerTop + results.getBoundingClientRect().top - drawnTop) - gap);
  }
  // Everything is read before the frame is written, so placing it costs one layout, not two.
  const bar = $('frame-bar') ? $('frame-bar').offsetHeight : 0;
  Object.assign(frame.style, {
    left: left + 'px', top: gap + 'px',
    width: Math.max(0, right - left) + 'px', height: Math.max(0, bottom - gap) + 'px',
  });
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
