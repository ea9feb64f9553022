// Stands in for the few browser globals the page's modules touch as they load (where the page runs, its size,
// listeners, local storage), so their pure logic runs in node. Import it before any page module.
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
