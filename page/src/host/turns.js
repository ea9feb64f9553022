// A turn: the user's words show at once, and the answer comes from whoever answers now.
import { claudeTurn } from './answerers/claude-turn.js';
import { claude } from './answerers/claude.js';
import { answeringModel } from './answerers/gemma.js';
import { serverOn, serverTurn } from './answerers/server.js';
import { answer } from './answers/intents.js';
import { readerReady } from './answers/reading.js';
import { fallback, rememberAsked } from './answers/topics.js';
import { address } from './addresses.js';
import { deliver } from './delivery.js';
import { middle } from './middle.js';
import { call } from './screen.js';
import { siteAnswer } from './sites.js';
import { now, str, uid } from '../shared/text.js';

export { send };

// Timing of a turn, in milliseconds.
const THINK_MS = 120;  // from the user's message showing to the answer starting
const ANSWER_MS = 600;  // the least time an answer thinks before it is delivered
const VISIT_MS = 250;  // from a typed address showing to its answer

let turns = 0;

// A turn: the user's words show at once, and an answer streams in.
function beginTurn(words) {
  turns += 1;
  const t = { you: uid('u'), uts: now(), id: 'a' + turns, since: middle.acted };
  call('user', t.you, words, true);
  return t;
}

function ask(words) {
  const t = beginTurn(words);
  if (claude.key) return claudeTurn(words, t.you, t.uts, t.id, t.since);
  if (serverOn()) return serverTurn(words, t.you, t.uts, t.id, t.since);
  // The intent reader's weights come once the page has painted: a request sent before then waits for them (a few
  // milliseconds from the page's own server), so it is read as any later one is.
  readerReady().then(() => answerHere(words, t));
}

// The answer of the page itself, or of the model in the page.
function answerHere(words, t) {
  let r = answer(words) || {};
  const model = answeringModel();
  rememberAsked(words);
  if (model && (r.ai || r.search)) {
    const wants = r.search ? { search: true, query: r.search, news: !!r.news } : null;
    setTimeout(() => model.turn(words, t.you, t.uts, t.id, wants, t.since), THINK_MS);
    return;
  }
  if (r.ai) r = fallback(words);
  setTimeout(() => written(words, r, t), THINK_MS);
}

// A written answer thinks for a moment, however quick its look-up was.
function written(words, r, t) {
  call('aiStart', t.id);
  const began = Date.now();
  Promise.resolve(r.later ? r.later() : r).then((a) => {
    setTimeout(() => {
      deliver(a || {}, t.id, t.you, t.uts, t.since);
      const model = answeringModel();
      if (model) model.note(words, str(a && a.text));
    }, Math.max(0, ANSWER_MS - (Date.now() - began)));
  });
}

// A typed address: its answer is made first, while the key that sent it still lets a new tab open.
function visit(words, u) {
  const a = siteAnswer(u);
  const t = beginTurn(words);
  setTimeout(() => Promise.resolve(a.later ? a.later() : a).then((r) => deliver(r || {}, t.id, t.you, t.uts, t.since)),
    VISIT_MS);
}

// What the user typed or said: a web address alone opens its site; anything else is asked.
function send(words) {
  const u = address(words);
  if (u) visit(words, u);
  else ask(words);
}
