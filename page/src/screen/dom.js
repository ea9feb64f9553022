// Small helpers for the page: what the device and the user's settings ask for, making elements, the channel to
// the host, Markdown as nodes, the page's own symbols and listening to an element by id.
import { TO_HOST } from '../shared/messages.js';
import { own } from '../shared/text.js';
import { $, body } from './page.js';

export { scroller, reducedMotion, touchAlone, coarsePointer, rootPx, make, fill, post, renderNodes, fitPhone, symbol,
  listen };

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

// An element given its whole content, marked `filled` while it holds any: WebKitGTK does not match :empty again
// once a script fills an element, so the style sheets show what depends on content by this class.
function fill(el, nodes) {
  el.replaceChildren(...nodes);
  el.classList.toggle('filled', nodes.length > 0);
}

// The channel to the host: one JSON string per message; a missing or failing handler loses it. A message
// not declared in shared/messages.js is a fault of the screen's, and fails where it is posted.
function post(msg) {
  if (!own(TO_HOST, msg.type)) throw new Error('The screen posted a message the host does not know: ' + msg.type);
  try {
    window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify(msg));
  } catch (_) { /* the host is not there or refused it: the screen goes on */ }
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

// Device: the phone layout is decided by the screen's narrow side, on load and on resize
function fitPhone() {
  const s = window.screen || {};
  const narrow = Math.min(s.width || window.innerWidth, s.height || window.innerHeight);
  body.classList.toggle('phone', touchAlone() && narrow < 600);
}

const SVG_NS = 'http://www.w3.org/2000/svg';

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

// Listening to an element by id, where the page has it
function listen(id, type, fn) {
  const el = $(id);
  if (el) el.addEventListener(type, fn);
}
