// Web addresses: what a typed text names as a site, and how Google, YouTube and Wikipedia addresses are
// shown in the middle (Google's embeddable forms, a video's id and start).
import { HOSTS, bare } from './hosts.js';
import { APP, TABS } from './where.js';
import { own, str } from '../shared/text.js';

export { directionsMap, BARE, GOOGLE_DOMAIN, siteName, address, VIDEO_ID, videoOf, framed, parseUrl };

function directionsMap(from, to) {
  const u = new URL('https://' + HOSTS.googleMaps + '/maps');
  u.searchParams.set('output', 'embed');
  if (from) { u.searchParams.set('saddr', from); u.searchParams.set('daddr', to); }
  else u.searchParams.set('q', to);
  return u.href;
}

// Sites and typed addresses.
// Top-level domains: the generic ones people type,
const GENERIC_TLD = 'com|org|net|edu|gov|mil|int|info|biz|io|ai|app|dev|co|me|tv|xyz|site|online|store|shop|tech|' +
  'blog|news|cloud|page|live|art|design|studio|agency|world|today|space|website|fun|club|life|email|link|pro|mobi|' +
  'name|museum|travel|jobs|asia|wiki|games|game|music|video|social|network|digital|media|global|group|one|' +
  'top|health|bank|money|finance|law|school|academy|university|college|press|photo|photos|gallery';
// and any two letters (a country's), except those more often a file name's ending (notes.md, main.cc).
const COUNTRY_TLD = '(?!(?:md|py|sh|rs|cc|so|ps)\\b)[a-z]{2}';
const TLD = GENERIC_TLD + '|' + COUNTRY_TLD;
// Every text sent is tried, however long, so each part reads a run one way only: the path is taken whole (a
// lookahead's capture matched again), and the spaces and marks after it by one class.
const ADDRESS = new RegExp('^\\s*(?:(?:please\\s+)?(?:open|go to|goto|visit|load|launch|browse to|take me to)\\s+)?' +
  '((?:https?:\\/\\/)?(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+(?:' + TLD + ')(?::\\d{2,5})?' +
  '(?:[\\/?#](?=(\\S*))\\2)?)' +
  '(?:(?:\\s*,\\s*|\\s+)(?:please|pls|thanks|thank you))?[\\s.!]*$', 'i');

const BARE = Object.freeze({
  google: HOSTS.google,
  youtube: HOSTS.youtube,
  gmail: HOSTS.gmail,
  facebook: HOSTS.facebook,
  instagram: HOSTS.instagram,
  netflix: HOSTS.netflix,
  wikipedia: HOSTS.wikipediaPortal,
});

const GOOGLE_DOMAIN = bare(HOSTS.google);  // google.com
const GOOGLE_NAME = GOOGLE_DOMAIN.split('.')[0];
const WIKIPEDIA_DOMAIN = HOSTS.wikipedia.split('.').slice(-2).join('.');  // wikipedia.org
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
  if (m) return parseWeb(m[1].replace(/(?<![.,!])[.,!]+$/, ''));
  const name = t.replace(/^(?:open|go to|visit)\s+/i, '').replace(/(?<![.!?])[.!?]+$/, '').toLowerCase();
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
