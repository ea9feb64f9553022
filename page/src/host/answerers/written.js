// The answers written in advance: the page's own answer to what it read of the request, after a moment's
// thought, however quick its look-up was, and after the answers to what was said before it.
import { fallback, rememberAsked } from '../written/topics.js';
import { deliver } from '../delivery.js';
import { str } from '../../shared/text.js';

export { writtenAnswers, ANSWER_MS };

const ANSWER_MS = 600;  // the least time an answer thinks before it is delivered

// A request the written answers leave to an AI gets their fall-back here. `tell(asked, said)` tells the model
// in the page, when one answers, what was said, so that what is asked next makes sense to it.
function answer(turn, tell) {
  const r = turn.reading.ai ? fallback(turn.words) : turn.reading;
  turn.start();
  const began = Date.now();
  const made = Promise.resolve(r.later ? r.later() : r);
  return Promise.all([made, turn.inTurn]).then(([a]) => new Promise((resolve) => {
    setTimeout(() => {
      resolve(deliver(a || {}, turn));
      tell(turn.words, str(a && a.text));
    }, Math.max(0, ANSWER_MS - (Date.now() - began)));
  }));
}

// Their memory is what was asked last, for "look it up".
function resume(items) {
  const last = items.filter((m) => m.role === 'user').at(-1);
  if (last) rememberAsked(last.text);
}

const writtenAnswers = (tell) => ({
  name: 'the written answers',
  kind: 'written',
  on: () => true,
  takes: (turn) => !!turn.reading,
  answer: (turn) => answer(turn, tell),
  resume: resume,
  forget: () => rememberAsked(''),
});
