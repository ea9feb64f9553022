// Trains the intent reader that stands behind the written answers' rules: a linear model (softmax regression)
// over hashed word and character n-grams, learned from corpora of crowd-written requests, each labelled with one
// of many intents; the intents are first gathered into the kinds of answer the page gives (`KINDS`).
// Everything is fixed (the seed, the order, the passes), so the same corpora always give the same model.
//
// The everyday corpus's held-out fifth (every 5th request, as bench/page-answers.mjs holds it out) is never
// trained on. A further fifth of what is left, chosen by a hash of its words, checks the model while it is
// tuned and is reported per kind; the model written out is then trained on everything but the held-out fifth.
//
// How well the reader meets a crowd it never met is measured by leaving one corpus out: trained on the other
// two, read on that one, each corpus in turn. The everyday corpus is a part of the one of all intents (the same
// crowd's requests), so each corpus counts only the requests that no corpus before it has.
//
// usage: node tools/train-intents.mjs [corpora folder] [--check] [--leave-out CORPUS --out FILE]
//   (default folder: ../shared/corpora beside the checkout)
//   --check reports the checks and the corpora left out in turn, and writes nothing.
//   --leave-out writes to FILE the weights trained without CORPUS (a file name of the folder), for
//   bench/page-answers.mjs to read that corpus with.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BUCKETS, featuresOf, hashOf } from '../page/src/host/written/features.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const option = (name) => { const at = args.indexOf(name); return at >= 0 ? args.splice(at, 2)[1] : null; };
const leftOut = option('--leave-out');
const outFile = option('--out');
const checkOnly = args.includes('--check');
const folder = args.find((a) => !a.startsWith('--')) || join(root, '..', 'shared', 'corpora');
const OUT = outFile || join(root, 'page', 'demo', 'reader-weights.json');

// Each corpus intent, by the kind of answer the page gives it.
const KINDS = {
  weather: ['weather', 'GetWeather'],
  timer: ['timer'],
  calculator: ['calculator'],
  time: ['time'],
  date: ['date'],
  timezone: ['timezone'],
  joke: ['tell_joke'],
  greeting: ['greeting'],
  goodbye: ['goodbye'],
  thanks: ['thank_you'],
  definition: ['definition'],
  music: ['play_music', 'PlayMusic'],
  volume: ['change_volume'],
  directions: ['directions', 'distance'],
  user_name: ['user_name'],
  change_user_name: ['change_user_name'],
  my_name: ['what_is_your_name', 'change_ai_name'],
  who_made_you: ['who_made_you', 'who_do_you_work_for'],
  help: ['what_can_i_ask_you'],
  bot: ['are_you_a_bot'],
  coin: ['flip_coin'],
  dice: ['roll_dice'],
  conversion: ['measurement_conversion'],
  spelling: ['spelling'],
  translate: ['translate'],
  meaning_of_life: ['meaning_of_life'],
  fun_fact: ['fun_fact'],
  next_song: ['next_song'],
  repeat: ['repeat'],
  reminder: ['reminder', 'reminder_update'],
  alarm: ['alarm'],
  where_am_i: ['current_location'],
  whisper: ['whisper_mode'],
  share_location: ['share_location'],
  traffic: ['traffic'],
  yes: ['yes'],
  no: ['no'],
  maybe: ['maybe'],
  cancel: ['cancel'],
  list: ['shopping_list', 'shopping_list_update', 'todo_list', 'todo_list_update'],
  calendar: ['calendar', 'calendar_update', 'meeting_schedule', 'schedule_meeting', 'next_holiday'],
  home: ['smart_home'],
  order: ['order', 'order_status'],
  booking: ['restaurant_reservation', 'confirm_reservation', 'cancel_reservation', 'accept_reservations',
    'BookRestaurant'],
  rating: ['RateBook'],
  creative_work: ['SearchCreativeWork'],
  screening: ['SearchScreeningEvent'],
  ride: ['uber'],
  travel: ['book_flight', 'book_hotel', 'car_rental', 'flight_status', 'travel_alert', 'travel_notification',
    'travel_suggestion', 'international_visa', 'plug_type', 'vaccines', 'carry_on', 'lost_luggage'],
  message: ['text', 'make_call'],
  what_song: ['what_song'],
  playlist: ['update_playlist', 'AddToPlaylist'],
  bank: ['transfer', 'balance', 'freeze_account', 'transactions', 'pay_bill', 'spending_history', 'credit_score',
    'new_card', 'report_lost_card', 'replacement_card_duration', 'apr', 'credit_limit', 'credit_limit_change',
    'pin_change', 'account_blocked', 'international_fees', 'report_fraud', 'min_payment', 'direct_deposit',
    'interest_rate', 'bill_balance', 'bill_due', 'redeem_rewards', 'rewards_balance', 'order_checks', 'card_declined',
    'expiration_date', 'damaged_card', 'routing', 'improve_credit_score', 'application_status', 'exchange_rate'],
  work: ['pto_request', 'pto_request_status', 'pto_used', 'pto_balance', 'payday', 'w2', 'income', 'taxes',
    'rollover_401k', 'insurance', 'insurance_change'],
  car: ['oil_change_how', 'oil_change_when', 'tire_pressure', 'tire_change', 'mpg', 'gas', 'gas_type', 'jump_start',
    'schedule_maintenance', 'last_maintenance'],
  food: ['recipe', 'ingredients_list', 'cook_time', 'meal_suggestion', 'nutrition_info', 'calories',
    'ingredient_substitution', 'food_last', 'restaurant_suggestion', 'restaurant_reviews', 'how_busy'],
  settings: ['change_language', 'change_accent', 'change_speed', 'reset_settings', 'sync_device', 'find_phone'],
  about_me: ['where_are_you_from', 'what_are_your_hobbies', 'do_you_have_pets', 'how_old_are_you'],
  other: ['out_of_scope'],
};
const NAMES = Object.keys(KINDS);
const KIND_OF = new Map(Object.entries(KINDS).flatMap(([kind, intents]) => intents.map((i) => [i, NAMES.indexOf(kind)])));

// The corpora, in order; the page's reader learns from those in `LEARNED`.
const EVERYDAY = 'everyday-requests.json';
const CORPORA = [EVERYDAY, 'requests-all-intents.json', 'requests-third-crowd.json'];
const LEARNED = CORPORA;
if (leftOut && !CORPORA.includes(leftOut)) throw new Error('no corpus ' + leftOut + ' (one of ' + CORPORA.join(', ') + ')');
if (leftOut && !outFile) throw new Error('--leave-out needs --out');

// Each corpus's requests that no corpus before it has, one entry per distinct request.
const seen = new Set();
const corpora = Object.fromEntries(CORPORA.map((file) => {
  const own = [];
  for (const [text, intent] of JSON.parse(readFileSync(join(folder, file), 'utf8')).cases) {
    if (!KIND_OF.has(intent)) throw new Error('no kind for the intent ' + intent + ' in ' + file);
    if (seen.has(text)) continue;
    seen.add(text);
    own.push({ text, intent, kind: KIND_OF.get(intent), x: featuresOf(text) });
  }
  return [file, own];
}));
const heldOut = new Set(corpora[EVERYDAY].filter((_, i) => i % 5 === 4).map((c) => c.text));
const cases = LEARNED.flatMap((file) => corpora[file]).filter((c) => !heldOut.has(c.text));
const checking = (c) => hashOf(c.text) % 5 === 0;

// A small fixed generator (mulberry32), so the order of the passes is the same on every run.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PASSES = 20;
const RATE = 2;
const DECAY = 1e-6;

// Softmax regression by stochastic gradient descent, the weights of a bucket side by side for every kind.
function train(list) {
  const K = NAMES.length;
  const w = new Float32Array(BUCKETS * K);
  const bias = new Float32Array(K);
  const random = generator(28);
  const order = list.map((_, i) => i);
  const p = new Float64Array(K);
  for (let pass = 0; pass < PASSES; pass += 1) {
    for (let i = order.length - 1; i > 0; i -= 1) {
      const j = Math.floor(random() * (i + 1));
      [order[i], order[j]] = [order[j], order[i]];
    }
    const rate = RATE / (1 + pass);
    for (const at of order) {
      const { x, kind } = list[at];
      scores(w, bias, x, p);
      p[kind] -= 1;
      for (const [b, v] of x) {
        const row = b * K;
        for (let k = 0; k < K; k += 1) w[row + k] -= rate * (p[k] * v + DECAY * w[row + k]);
      }
      for (let k = 0; k < K; k += 1) bias[k] -= rate * p[k];
    }
  }
  return { w, bias };
}

function scores(w, bias, x, p) {
  const K = NAMES.length;
  for (let k = 0; k < K; k += 1) p[k] = bias[k];
  for (const [b, v] of x) for (let k = 0; k < K; k += 1) p[k] += v * w[b * K + k];
  let top = -Infinity;
  for (let k = 0; k < K; k += 1) top = Math.max(top, p[k]);
  let total = 0;
  for (let k = 0; k < K; k += 1) { p[k] = Math.exp(p[k] - top); total += p[k]; }
  for (let k = 0; k < K; k += 1) p[k] /= total;
  return p;
}

// How many of `list` the model reads right, in all and per kind; at the confidence the page asks for, how many
// are read at all and how many of those right.
function tally(model, list, sure) {
  const K = NAMES.length;
  const p = new Float64Array(K);
  const per = NAMES.map(() => ({ n: 0, right: 0 }));
  let taken = 0;
  let takenRight = 0;
  for (const c of list) {
    scores(model.w, model.bias, c.x, p);
    const best = p.indexOf(Math.max(...p));
    per[c.kind].n += 1;
    if (best === c.kind) per[c.kind].right += 1;
    if (p[best] >= sure) { taken += 1; if (best === c.kind) takenRight += 1; }
  }
  const right = per.reduce((s, r) => s + r.right, 0);
  return { per, right, taken, takenRight, n: list.length };
}

const share = (part, whole) => (100 * part / Math.max(1, whole)).toFixed(1) + ' %';
const atSure = (t, sure) => `at confidence ${sure}: ${t.taken} read (${share(t.taken, t.n)}), ` +
  `${share(t.takenRight, t.taken)} of them right`;

// Each kind's share of its checking requests read right, and the whole.
function report(model, list, sure) {
  const t = tally(model, list, sure);
  console.log('kind'.padEnd(18) + 'requests'.padStart(9) + 'right'.padStart(7));
  NAMES.forEach((name, k) => console.log(name.padEnd(18) + String(t.per[k].n).padStart(9) + String(t.per[k].right).padStart(7)));
  console.log(`all: ${t.right} of ${t.n} right (${share(t.right, t.n)}); ${atSure(t, sure)}`);
}

// A corpus read by a model that never saw it: the whole, and the kinds its training had none of apart, for no
// reader can name a kind it never learned; then each kind, four to a line.
function reportLeftOut(file, model, trainedOn, sure) {
  const t = tally(model, corpora[file], sure);
  const learned = new Set(trainedOn.map((c) => c.kind));
  const unknown = t.per.reduce((s, r, k) => s + (learned.has(k) ? 0 : r.n), 0);
  console.log(`\nLeft out: ${file} (${t.n} requests), trained on the other two (${trainedOn.length})`);
  console.log(`all: ${t.right} of ${t.n} right (${share(t.right, t.n)}); ` +
    `of the kinds learned: ${share(t.right, t.n - unknown)} (${unknown} requests of kinds never learned); ${atSure(t, sure)}`);
  const rows = NAMES.map((name, k) => [name, t.per[k]]).filter(([, r]) => r.n);
  for (let at = 0; at < rows.length; at += 4) {
    console.log('  ' + rows.slice(at, at + 4).map(([name, r]) => `${name} ${r.right}/${r.n}`.padEnd(28)).join(''));
  }
}

const trainedWithout = (file) => CORPORA.filter((f) => f !== file).flatMap((f) => corpora[f]);

// The weights, each bucket's row kept only where it says something, as a list of signed bytes and a scale; the
// page fetches them as a file of their own (page/demo/reader-weights.json).
function packed(model) {
  const K = NAMES.length;
  let top = 0;
  for (const v of model.w) top = Math.max(top, Math.abs(v));
  const scale = top / 127;
  const rows = [];
  const bytes = [];
  for (let b = 0; b < BUCKETS; b += 1) {
    const q = Array.from({ length: K }, (_, k) => Math.round(model.w[b * K + k] / scale));
    if (q.every((v) => v === 0)) continue;
    rows.push(b);
    for (const v of q) bytes.push(v & 0xff);
  }
  return {
    kinds: NAMES,
    scale,
    bias: Array.from(model.bias, (v) => Number(v.toFixed(4))),
    rows: Buffer.from(Uint32Array.from(rows).buffer).toString('base64'),
    weights: Buffer.from(Uint8Array.from(bytes)).toString('base64'),
  };
}

const SURE = 0.5;
const about = 'The intent reader\'s weights, made by tools/train-intents.mjs from the corpora of crowd-written ' +
  'requests; made again by that script, never edited by hand.';
const write = (model, file) => {
  const source = JSON.stringify({ about, ...packed(model) }) + '\n';
  writeFileSync(file, source);
  console.log(`wrote ${file} (${(source.length / 1024).toFixed(0)} KB)`);
};

if (leftOut) {
  write(train(trainedWithout(leftOut)), OUT);
} else {
  const tuning = cases.filter((c) => !checking(c));
  console.log(`${cases.length} requests to learn from (${heldOut.size} held out); checking on ${cases.length - tuning.length}`);
  report(train(tuning), cases.filter(checking), SURE);
  if (checkOnly) {
    for (const file of CORPORA) {
      const list = trainedWithout(file);
      reportLeftOut(file, train(list), list, SURE);
    }
  } else {
    write(train(cases), OUT);
  }
}
