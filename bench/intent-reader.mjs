// The intent reader's time per request, as the page runs it (its own modules, in node): every request of the
// corpora read once to warm up, then again timed; and the size of its weights.
//
// usage: node bench/intent-reader.mjs [corpora folder]
import '../tests/page/logic/browser-stand-in.mjs';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const { readIntent } = await import('../page/src/host/written/reading.js');
const folder = process.argv[2] || new URL('../../shared/corpora', import.meta.url).pathname;
const texts = ['everyday-requests.json', 'requests-all-intents.json', 'requests-third-crowd.json']
  .flatMap((file) => JSON.parse(readFileSync(join(folder, file), 'utf8')).cases.map(([text]) => text));

texts.forEach((t) => readIntent(t));
const began = performance.now();
for (const t of texts) readIntent(t);
const each = (performance.now() - began) / texts.length;
const weights = statSync(new URL('../page/demo/reader-weights.json', import.meta.url)).size;
console.log(`${texts.length} requests: ${(each * 1000).toFixed(1)} µs a request (node ${process.version}); ` +
  `weights ${(weights / 1024).toFixed(0)} KB`);
