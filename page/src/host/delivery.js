// Delivering an answer: its act, its Actions, its words streamed in small pieces, then read aloud.
import { did } from './actions.js';
import { STOPPED_WORDS, answering, endWords } from './answerers/stopping.js';
import { wordsOnly } from './middle.js';
import { call } from './screen.js';
import { say } from './voice/voice.js';
import { list, str } from '../shared/text.js';

export { deliver, stream, endStopped };

const PIECE_MS = 24;  // between streamed pieces
const DONE_MS = 30;  // from the last piece to the answer's end

// `turn`, when given, is the answer's handle (stopping.js), which its maker ends.
function deliver(a, id, you, uts, since, turn) {
  if (typeof a.act === 'function') a.act();
  list(a.done).forEach((d) => did(d, you, uts));
  const words = str(a.text);
  if (words && since != null) wordsOnly(since);
  return stream(id, words, () => say(words), turn);
}

// Pieces of 3 to 8 characters, as if typed; an empty answer is one empty piece. Resolves once it is all
// there, or stopped there.
function stream(id, words, then, turn) {
  const own = turn ? null : answering(id);
  const t = turn || own;
  const chars = Array.from(str(words));
  let at = 0;
  return new Promise((resolve) => {
    const finish = (end) => {
      if (own) own.end();
      resolve(end());
    };
    const next = () => {
      if (t.why) return finish(() => endStopped(t, chars.slice(0, at).join('')));
      const n = 3 + Math.floor(Math.random() * 6);
      call('ai', id, chars.slice(at, at + n).join(''));
      at += n;
      if (at < chars.length) return void setTimeout(next, PIECE_MS);
      setTimeout(() => finish(() => {
        if (t.closed) return;
        t.closed = true;
        call('aiDone', id);
        if (then) then();
      }), DONE_MS);
    };
    next();
  });
}

// An answer stopped by the user: what it said stays, and it ends in words saying so (once).
function endStopped(turn, said) {
  if (turn.closed) return;
  turn.closed = true;
  call('ai', turn.id, endWords(str(said), STOPPED_WORDS));
  call('aiDone', turn.id);
}
