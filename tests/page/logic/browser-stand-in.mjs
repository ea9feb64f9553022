// Stands in for the few browser globals the page's modules touch as they load (where the page runs, its size,
// listeners, local and session storage), so their pure logic runs in node. Import it before any page module.
import { readFile } from 'node:fs/promises';

class Storage {
  #items = new Map();
  getItem(key) { return this.#items.has(key) ? this.#items.get(key) : null; }
  setItem(key, value) { this.#items.set(key, String(value)); }
  removeItem(key) { this.#items.delete(key); }
  clear() { this.#items.clear(); }
}

const events = new EventTarget();
Object.assign(globalThis, {
  window: globalThis,
  document: Object.assign(new EventTarget(), { hidden: false, visibilityState: 'visible' }),
  location: new URL('http://127.0.0.1:42851/index.html'),
  localStorage: new Storage(),
  sessionStorage: new Storage(),
  matchMedia: () => ({ matches: false, addEventListener() {}, removeEventListener() {} }),
  addEventListener: events.addEventListener.bind(events),
  removeEventListener: events.removeEventListener.bind(events),
  innerWidth: 1280,
  innerHeight: 820,
  screen: { width: 1280, height: 820, availHeight: 820 },
});
Object.defineProperty(globalThis, 'navigator', {
  value: { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) node', platform: 'Linux x86_64', language: 'en-GB' },
  configurable: true,
});

// The page's own files, as its server serves them: a fetch on the page's origin reads the file under page/
// (the intent reader's weights). Anything else is out of reach, as with no network.
const PAGE_FILES = new URL('../../../page/', import.meta.url);
globalThis.fetch = async (address) => {
  const url = new URL(address, location.href);
  if (url.origin !== location.origin) throw new TypeError('Failed to fetch');
  const body = await readFile(new URL('.' + url.pathname, PAGE_FILES)).catch(() => null);
  return body ? new Response(body, { headers: { 'content-type': 'application/json' } }) : new Response('', { status: 404 });
};

// The page as it is once it has painted: the reader's weights are here.
const { loadReader } = await import('../../../page/src/host/written/reading.js');
await loadReader();
