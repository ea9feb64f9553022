// Delivering an answer: its act, its Actions, its words streamed in small pieces, then read aloud.
import { did } from './actions.js';
import { STOPPED_WORDS, endWords } from './answerers/turn.js';
import { wordsOnly } from './middle.js';
import { say } from './voice/voice.js';
import { list, str } from '../shared/text.js';

export { deliver, stream, endStopped };

const PIECE_MS = 24;  // between streamed pieces
const DONE_MS = 30;  // from the last piece to the answer's end

// A written answer to `turn` (turn.js), which it ends.
function deliver(a, turn) {
  if (typeof a.act === 'function') a.act();
  list(a.done).forEach((d) => did(d, turn.promptId, turn.promptAt));
  const words = str(a.text);
  if (words && turn.since != null) wordsOnly(turn.since);
  return stream(turn, words, () => say(words));
}

// Pieces of 3 to 8 characters, as if typed; an empty answer is one empty piece. Resolves once it is all
// there, or stopped there; the turn is over then.
function stream(turn, words, then) {
  turn.begin();
  const chars = Array.from(str(words));
  let at = 0;
  return new Promise((resolve) => {
    const finish = (end) => {
      turn.end();
      resolve(end());
    };
    const next = () => {
      if (turn.why) return finish(() => endStopped(turn, chars.slice(0, at).join('')));
      const n = 3 + Math.floor(Math.random() * 6);
      turn.put(chars.slice(at, at + n).join(''));
      at += n;
      if (at < chars.length) return void setTimeout(next, PIECE_MS);
      setTimeout(() => finish(() => {
        if (turn.close() && then && !turn.forgotten) then();
      }), DONE_MS);
    };
    next();
  });
}

// An answer stopped by the user: what it said stays, and it ends in words saying so (once).
function endStopped(turn, said) {
  if (turn.closed) return;
  turn.put(endWords(str(said), STOPPED_WORDS));
  turn.close();
}
