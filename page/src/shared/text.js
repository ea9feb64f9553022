// Small helpers for text and values, shared by the host and the screen. Nothing here touches the page.
export { noop, own, str, list, num, clamp, isObject, isWeb, errText, esc, clip, cut, cleanName, cleanPlace, uid, now,
  title };

const noop = () => {};
const own = (o, k) => o != null && Object.prototype.hasOwnProperty.call(o, k);
const str = (v) => (v == null ? '' : String(v));
const list = (v) => (Array.isArray(v) ? v : []);
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isWeb = (url) => /^https?:\/\//i.test(str(url));
const errText = (e) => (typeof e === 'string' ? e : str(e && e.message) || str(e));

// Text as HTML text: for the few pages the host writes itself.
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const esc = (s) => str(s).replace(/[&<>"']/g, (c) => ESCAPES[c]);

// The first n characters, counted in code points, so an emoji or a letter outside the first plane is never cut in
// half (a lone surrogate would show as a broken glyph).
const cut = (text, n) => Array.from(str(text)).slice(0, n).join('');

// One line of at most n characters, with "…" where it was cut.
function clip(s, n = 80) {
  const chars = Array.from(str(s).replace(/\s+/g, ' ').trim());
  return chars.length > n ? chars.slice(0, n - 1).join('') + '…' : chars.join('');
}

// A person's name as kept and shown: letters, marks, apostrophes, spaces, dots and hyphens; any white space
// (a tab, a new line) is one space; at most 40 characters.
const NAME_DROP = /[^\p{L}\p{M}'’ .-]/gu;
function cleanName(v) {
  const kept = str(v).replace(/\s/g, ' ').replace(NAME_DROP, '').replace(/ +/g, ' ').trim();
  return cut(kept, 40).trim();
}

// A place's name as shown: a name's characters, and digits, commas and brackets; at most 60 characters.
const PLACE_DROP = /[^\p{L}\p{M}\p{Nd}'’ .,()-]/gu;
const cleanPlace = (v) => cut(str(v).replace(/\s/g, ' ').replace(PLACE_DROP, '').trim(), 60).trim();

const uid = (prefix) => prefix + Date.now().toString(36) + Math.random().toString(36).slice(2, 6).padEnd(4, '0');
// Now, in seconds, as the screen's times are kept.
const now = () => Date.now() / 1000;
const title = (s) => str(s).replace(/\b\w/g, (c) => c.toUpperCase());
