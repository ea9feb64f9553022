// The conversation kept in a browser tab (IndexedDB), in headless Chromium with the real page: "/find" over
// 10 000 kept messages (from the search posted to the list drawn, the host's whole path), and what keeping
// costs while an answer streams: the page's scripting time for the same written answer with keeping on and
// with "Keep nothing". Goal: a search under 50 ms; keeping's cost lost in the streaming's own.
//
// usage: node bench/page-kept.mjs build/tolvane [runs]
import { serve, median, fmt } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
await serve(binary);
const { open } = await import('../tests/page/host-fixture.mjs');
const { launch } = await import('../tests/page/harness.mjs');
const browser = await launch();
const WORDS = ['piano', 'weather', 'train', 'airport', 'recipe', 'laksa', 'budget', 'calm', 'tomorrow', 'music',
  'suitcase', 'library', 'meeting', 'holiday', 'photos'];

async function seed(page, count) {
  await page.evaluate(([n, words]) => new Promise((resolve, reject) => {
    const request = indexedDB.open('tolvane-conversation');
    request.onsuccess = () => {
      const tx = request.result.transaction('messages', 'readwrite');
      const start = Date.now() / 1000 - 60 * 86400;
      for (let i = 0; i < n; i++) {
        const text = Array.from({ length: 40 }, (_, w) => words[(i * 7 + w * 3) % 15]).join(' ');
        tx.objectStore('messages').put({ id: 'm' + i, role: i % 2 ? 'assistant' : 'user', ts: start + i * 30, text,
          folded: text, cut: false, extra: {} });
      }
      tx.oncomplete = () => { request.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    request.onerror = () => reject(request.error);
  }), [count, WORDS]);
}

// From the search posted to its rows drawn, in the page's own clock.
const searchMs = (page, q, n) => page.evaluate(([words, num]) => new Promise((resolve) => {
  const t0 = performance.now();
  const co = window.CO;
  const drawn = co.searchResults;
  co.searchResults = (...args) => { co.searchResults = drawn; resolve(performance.now() - t0); };
  window.webkit.messageHandlers.tolvaneHost.postMessage(JSON.stringify({ type: 'search', q: words, n: num }));
}), [q, n]);

async function scripting(s) {
  const cdp = await s.page.context().newCDPSession(s.page);
  await cdp.send('Performance.enable');
  const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ScriptDuration').value;
  const before = await metric();
  await s.post({ type: 'send', text: 'Tell me about the moon landing' });
  await s.answer('a1');
  return (await metric()) - before;
}

const s = await open(browser);
await seed(s.page, 10000);
await s.page.reload();
await s.waitFor('doneList');
const times = { one: [], two: [], none: [] };
for (let run = 0; run < RUNS * 5; run++) {
  times.one.push(await searchMs(s.page, 'find laksa', 1000 + run));
  times.two.push(await searchMs(s.page, 'find calm suitcase', 2000 + run));
  times.none.push(await searchMs(s.page, 'find zebra', 3000 + run));
}
console.log('"/find" over 10 000 kept messages (IndexedDB, from the search posted to its rows; goal under 50 ms):');
console.log(`  one word ${fmt(median(times.one))} ms, two words ${fmt(median(times.two))} ms, nothing found ${fmt(median(times.none))} ms`);
await s.close();

const cost = { on: [], off: [] };
for (let run = 0; run < RUNS; run++) {
  for (const keep of ['on', 'off']) {
    const t = await open(browser);
    if (keep === 'off') {
      await t.post({ type: 'account', form: 'kept-off', values: {} });
      await t.waitFor('clear');
    }
    cost[keep].push(await scripting(t));
    await t.close();
  }
}
console.log('A written answer streamed (its pieces every 24 ms), the page\'s scripting time:');
console.log(`  keeping it ${fmt(median(cost.on) * 1000, 1)} ms, keeping nothing ${fmt(median(cost.off) * 1000, 1)} ms`);
await browser.close();
process.exit(0);
