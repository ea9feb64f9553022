// The kept conversation in a browser tab: IndexedDB, one record a message. The same calls as the app's store
// (app-store.js). A database that cannot be opened, or is not as this page made it, is left as it is and a new
// one is begun under another name, which local storage remembers; the page is told once.
import { KEEP_AT_MOST } from './as-text.js';
import { recall, remember } from '../../shared/storage.js';
import { str } from '../../shared/text.js';

export { browserStore };

const NAME = 'tolvane-conversation';
const NAME_KEY = 'tolvane-conversation-db';  // the database in use, once the first was set aside
const VERSION = 1;
const MESSAGES = 'messages';
const SETTINGS = 'settings';

const done = (request) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const finished = (tx) => new Promise((resolve, reject) => {
  tx.oncomplete = () => resolve();
  tx.onabort = tx.onerror = () => reject(tx.error || new Error('the write was undone'));
});

function openNamed(name) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      db.createObjectStore(MESSAGES, { keyPath: 'id' }).createIndex('ts', 'ts');
      db.createObjectStore(SETTINGS);
    };
    request.onsuccess = () => {
      const db = request.result;
      const whole = [MESSAGES, SETTINGS].every((s) => db.objectStoreNames.contains(s));
      if (whole) return resolve(db);
      db.close();
      reject(new Error('it is not laid out as Tolvane keeps it'));
    };
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('another tab holds it open'));
  });
}

const why = (e) => str(e && (e.message || e.name)) || 'unknown trouble';

function browserStore() {
  let db = null;
  let notice = null;
  let index = [];  // { id, ts, folded }, oldest first: searches run here, not in the database

  async function open() {
    if (db) return db;
    const name = recall(NAME_KEY) || NAME;
    try {
      db = await openNamed(name);
    } catch (e) {
      // Set aside: the old database stays as it is; a new name takes its place.
      const fresh = NAME + '-' + Date.now().toString(36);
      notice = "Tolvane couldn't read the conversations it kept in this browser (" + why(e) + '), so it set them ' +
        'aside and keeps a new record from now on.';
      db = await openNamed(fresh);
      remember(NAME_KEY, fresh);
    }
    const all = await done(db.transaction(MESSAGES).objectStore(MESSAGES).index('ts').getAll());
    index = all.map((m) => ({ id: m.id, ts: m.ts, folded: m.folded }));
    return db;
  }

  const keeping = async () =>
    (await done((await open()).transaction(SETTINGS).objectStore(SETTINGS).get('keep'))) !== false;

  async function put(item) {
    const d = await open();
    const tx = d.transaction([MESSAGES, SETTINGS], 'readwrite');
    const messages = tx.objectStore(MESSAGES);
    if ((await done(tx.objectStore(SETTINGS).get('keep'))) === false) return null;
    const before = await done(messages.get(item.id));
    const record = { id: item.id, role: item.role, ts: before ? before.ts : item.ts, text: str(item.text),
      folded: str(item.text).toLowerCase(), cut: !!item.cut, extra: item.extra || {} };
    messages.put(record);
    if (!before) index.push({ id: record.id, ts: record.ts, folded: record.folded });
    else index.find((m) => m.id === record.id).folded = record.folded;
    // The oldest go once there are more than the bound.
    const over = index.length - KEEP_AT_MOST;
    if (over > 0) {
      index.sort((a, b) => a.ts - b.ts);
      for (const old of index.splice(0, over)) messages.delete(old.id);
    }
    await finished(tx);
    return null;
  }

  const plain = ({ folded, ...item }) => item;

  // Read from the latest back, so a page of a long stretch reads only the messages it gives.
  async function between(from, to, limit) {
    const d = await open();
    const range = IDBKeyRange.bound(from, to, false, true);
    const request = d.transaction(MESSAGES).objectStore(MESSAGES).index('ts').openCursor(range, 'prev');
    const items = [];
    await new Promise((resolve, reject) => {
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor || items.length >= limit) return resolve();
        items.push(plain(cursor.value));
        cursor.continue();
      };
      request.onerror = () => reject(request.error);
    });
    return items.reverse();
  }

  async function lastBefore(before) {
    const d = await open();
    const range = IDBKeyRange.upperBound(before, true);
    const cursor = await done(d.transaction(MESSAGES).objectStore(MESSAGES).index('ts').openCursor(range, 'prev'));
    return cursor ? cursor.value.ts : null;
  }

  async function find(query, limit) {
    const d = await open();
    const words = str(query).toLowerCase().split(/\s+/).filter(Boolean).slice(0, 8);
    if (!words.length) return [];
    const hits = [];
    for (let i = index.length - 1; i >= 0 && hits.length < limit * 4; i--) {
      if (words.every((w) => index[i].folded.includes(w))) hits.push(index[i]);
    }
    hits.sort((a, b) => b.ts - a.ts);
    const store = d.transaction(MESSAGES).objectStore(MESSAGES);
    const items = await Promise.all(hits.slice(0, limit).map((h) => done(store.get(h.id))));
    return items.filter(Boolean).map(plain);
  }

  // The databases once set aside: every one of this page's but the one in use.
  async function forgetSetAside() {
    const all = typeof indexedDB.databases === 'function' ? await indexedDB.databases() : [];
    const mine = (n) => n === NAME || str(n).startsWith(NAME + '-');
    const aside = all.map((d) => d.name).filter((n) => mine(n) && n !== db.name);
    await Promise.all(aside.map((n) => done(indexedDB.deleteDatabase(n))));
  }

  async function forget(from, to, aside) {
    const d = await open();
    if (aside) await forgetSetAside();
    const tx = d.transaction(MESSAGES, 'readwrite');
    const gone = index.filter((m) => m.ts >= from && m.ts < to);
    gone.forEach((m) => tx.objectStore(MESSAGES).delete(m.id));
    await finished(tx);
    index = index.filter((m) => !(m.ts >= from && m.ts < to));
    return gone.length;
  }

  async function setKeep(keep) {
    const d = await open();
    const tx = d.transaction([MESSAGES, SETTINGS], 'readwrite');
    tx.objectStore(SETTINGS).put(keep, 'keep');
    if (!keep) tx.objectStore(MESSAGES).clear();
    await finished(tx);
    if (!keep) index = [];
    if (!keep) await forgetSetAside();
    return keep;
  }

  async function opened() {
    await open();
    const said = notice;
    notice = null;
    const oldest = index.reduce((first, m) => Math.min(first, m.ts), Infinity);
    return { keep: await keeping(), notice: said, kept: index.length, oldest: index.length ? oldest : null };
  }

  return { open: opened, put, between, lastBefore, find, forget, setKeep };
}
