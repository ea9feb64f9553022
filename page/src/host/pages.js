// Pages the host writes: whole documents, styled like the screen and sized as it is now.
import { bare } from './hosts.js';
import { sizing } from './sizing.js';
import { esc, isWeb, str } from '../shared/text.js';

export { NOTE_CSS, page, heading, doc, link, titleOf, hostOf };

const NOTE_CSS = '.demo-note{margin:0 0 1.25rem;padding:0.5rem 0.75rem;' +
  'border:2px solid var(--line);border-radius:0.6rem}';

function page(title, body, css, script) {
  return '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>' + esc(title) + '</title>' +
    '<link rel="stylesheet" href="demo/theme.css"><link rel="stylesheet" href="demo/doc.css">' +
    '<style>:root{--co-size:' + sizing.size.toFixed(1) + 'px;--co-column:' + sizing.column + 'px}' +
    str(css) + '</style>' +
    '</head><body>' + body + (script ? '<script>' + script + '</' + 'script>' : '') + '</body></html>';
}

function markdown(md) {
  return typeof window.renderMarkdown === 'function' ? window.renderMarkdown(md)
    : '<p class="plain">' + esc(md) + '</p>';
}

const heading = (name, note) =>
  '<h1 class="title">' + esc(name) + '</h1>' + (note ? '<p class="demo-note">' + esc(note) + '</p>' : '');

function doc(title, md, note) {
  return page(title,
    '<article>' + heading(title, note) + '<div class="md">' + markdown(md) + '</div></article>', NOTE_CSS);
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
