// Links followed in the app, and swipes in from the screen's edges.
import { bare } from './hosts.js';
import { close, show } from './middle.js';
import { call } from './screen.js';

export { followLink, swipeStart, swipeEnd };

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
