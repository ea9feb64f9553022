// A turn: the user's words show at once, and the answer comes from whoever answers now.
import { answererFor } from './answerers/order.js';
import { endWords, newTurn } from './answerers/turn.js';
import { answer } from './written/intents.js';
import { readerReady } from './written/reading.js';
import { rememberAsked } from './written/topics.js';
import { address } from './addresses.js';
import { deliver } from './delivery.js';
import { middle } from './middle.js';
import { call } from './to-screen.js';
import { siteAnswer } from './sites.js';
import { errText, now, uid } from '../shared/text.js';

export { send };

// Timing of a turn, in milliseconds.
const READING_MS = 120;  // from the user's message showing to the answer starting (read, then answered)
const VISIT_MS = 250;  // from a typed address showing to its answer

let turns = 0;

// A turn (answerers/turn.js) is made here and only here: the user's words show at once, and an answer
// streams in.
function beginTurn(words) {
  turns += 1;
  const t = newTurn({ promptId: uid('u'), promptAt: now(), id: 'a' + turns, words: words, since: middle.acted });
  call('user', t.promptId, words, true);
  return t;
}

// A connection takes the turn as it is; else the written answers read it first, and the answerer that takes
// what they read (answerers/order.js) answers after a moment's thought.
function ask(words) {
  const t = beginTurn(words);
  if (answererFor(t)) return answerBy(t);
  // The intent reader's weights come once the page has painted: a request sent before then waits for them (a few
  // milliseconds from the page's own server), so it is read as any later one is.
  answered(t, () => readerReady().then(() => {
    t.reading = answer(words) || {};
    rememberAsked(words);
    return new Promise((resolve) => setTimeout(resolve, READING_MS));
  }).then(() => answerBy(t)));
}

function answerBy(t) {
  t.answerer = answererFor(t);
  return answered(t, () => t.answerer.answer(t));
}

// Whatever becomes of an answer, its turn is over after it, so the turns sent later are never held up: one that
// throws ends in words instead.
function answered(t, work) {
  return Promise.resolve().then(work).catch((e) => {
    t.put(endWords(t.said ? t.said() : '', 'I couldn\'t finish this answer: ' + errText(e).replace(/\.$/, '') + '.'));
    t.close();
    t.end('failed');
  }).finally(() => t.end());
}

// A typed address: its answer is made first, while the key that sent it still lets a new tab open.
function visit(words, u) {
  const a = siteAnswer(u);
  const t = beginTurn(words);
  const made = Promise.resolve(a.later ? a.later() : a);
  setTimeout(() => answered(t, () => Promise.all([made, t.inTurn]).then(([r]) => deliver(r || {}, t))), VISIT_MS);
}

// What the user typed or said: a web address alone opens its site; anything else is asked.
function send(words) {
  const u = address(words);
  if (u) visit(words, u);
  else ask(words);
}
