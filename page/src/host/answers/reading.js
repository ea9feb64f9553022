// The intent reader: a small learned model that reads a request the rules could not place and says which kind
// of request it is ("weather", "list", "yes"…), with how sure it is: a linear model over the features of
// features.js gives each kind a score. tools/train-intents.mjs trains it.
import { featuresOf } from './features.js';
import { WEIGHTS } from './reader-weights.js';

export { readIntent };

// The packed weights unpacked once, when first needed: each bucket that says anything, with a row of signed
// bytes, one for each kind.
let model = null;
function unpacked() {
  if (model) return model;
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const rowBytes = bytes(WEIGHTS.rows);
  const rows = new Uint32Array(rowBytes.buffer, 0, rowBytes.length / 4);
  const weights = new Int8Array(bytes(WEIGHTS.weights).buffer);
  const at = new Map();
  rows.forEach((b, i) => at.set(b, i * WEIGHTS.kinds.length));
  model = { at, weights, kinds: WEIGHTS.kinds, scale: WEIGHTS.scale, bias: WEIGHTS.bias };
  return model;
}

// The likeliest kind of request and its chance (a softmax over the kinds), or null for a text without words.
function readIntent(text) {
  const features = featuresOf(text);
  if (!features.length) return null;
  const { at, weights, kinds, scale, bias } = unpacked();
  const score = bias.slice();
  for (const [b, v] of features) {
    const row = at.get(b);
    if (row === undefined) continue;
    for (let k = 0; k < kinds.length; k += 1) score[k] += v * scale * weights[row + k];
  }
  const top = Math.max(...score);
  const total = score.reduce((s, x) => s + Math.exp(x - top), 0);
  const best = score.indexOf(top);
  return { kind: kinds[best], chance: 1 / total };
}
