// Links followed in the app.
import { bare } from './hosts.js';
import { show } from './middle.js';

export { followLink };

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
