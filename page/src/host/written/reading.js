// The intent reader: a small learned model that reads a request the rules could not place and says which kind
// of request it is ("weather", "list", "yes"…), with how sure it is: a linear model over the features of
// features.js gives each kind a score. tools/train-intents.mjs trains it. Its weights are a file of their own,
// fetched once the page has painted (or when first needed), so they never hold up the page's start; until they
// are here the reader reads nothing, and the rules' answer or the honest note stands.
import { featuresOf } from './features.js';

export { loadReader, readerReady, readIntent, readKinds };

const WEIGHTS_URL = 'demo/reader-weights.json';
const READY_WAIT_MS = 2000;  // the longest a request waits for the weights before the rules answer alone

let model = null;
let loading = null;

// The packed weights unpacked: each bucket that says anything, with a row of signed bytes, one for each kind.
function unpacked(packed) {
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const rowBytes = bytes(packed.rows);
  const rows = new Uint32Array(rowBytes.buffer, 0, rowBytes.length / 4);
  const weights = new Int8Array(bytes(packed.weights).buffer);
  const at = new Map();
  rows.forEach((b, i) => at.set(b, i * packed.kinds.length));
  return { at, weights, kinds: packed.kinds, scale: packed.scale, bias: packed.bias };
}

// Fetches the weights once; after a failure they are fetched again when the reader is next needed.
function loadReader() {
  loading ??= fetch(WEIGHTS_URL)
    .then((r) => (r.ok ? r.json() : Promise.reject(new Error('HTTP ' + r.status))))
    .then((packed) => { model = unpacked(packed); }, () => { loading = null; });
  return loading;
}

// Settles once the weights are here, or have failed to come, or after a short wait: whichever is first.
function readerReady() {
  if (model) return Promise.resolve();
  return Promise.race([loadReader(), new Promise((done) => { setTimeout(done, READY_WAIT_MS); })]);
}

// Every kind of request with its chance (a softmax over the kinds, less those in `without`), likeliest first; or
// null for a text without words or while the weights are not here yet.
function readKinds(text, without = []) {
  if (!model) {
    loadReader();
    return null;
  }
  const features = featuresOf(text);
  if (!features.length) return null;
  const { at, weights, kinds, scale, bias } = model;
  const score = bias.slice();
  for (const [b, v] of features) {
    const row = at.get(b);
    if (row === undefined) continue;
    for (let k = 0; k < kinds.length; k += 1) score[k] += v * scale * weights[row + k];
  }
  without.forEach((kind) => { if (kinds.includes(kind)) score[kinds.indexOf(kind)] = -Infinity; });
  const top = Math.max(...score);
  const total = score.reduce((s, x) => s + Math.exp(x - top), 0);
  return kinds.map((kind, k) => ({ kind, chance: Math.exp(score[k] - top) / total }))
    .sort((x, y) => y.chance - x.chance);
}

// The likeliest kind of request and its chance, or null as above.
function readIntent(text, without = []) {
  const all = readKinds(text, without);
  return all ? all[0] : null;
}
