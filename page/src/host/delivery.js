// Delivering an answer: its act, its Actions, its words streamed in small pieces, then read aloud.
import { did } from './actions.js';
import { wordsOnly } from './middle.js';
import { call } from './screen.js';
import { say } from './voice/voice.js';
import { list, str } from '../shared/text.js';

export { deliver, stream };

const PIECE_MS = 24;  // between streamed pieces
const DONE_MS = 30;  // from the last piece to the answer's end

function deliver(a, id, you, uts, since) {
  if (typeof a.act === 'function') a.act();
  list(a.done).forEach((d) => did(d, you, uts));
  const words = str(a.text);
  if (words && since != null) wordsOnly(since);
  stream(id, words, () => say(words));
}

// Pieces of 3 to 8 characters, as if typed; an empty answer is one empty piece.
function stream(id, words, then) {
  const chars = Array.from(str(words));
  let at = 0;
  const next = () => {
    const n = 3 + Math.floor(Math.random() * 6);
    call('ai', id, chars.slice(at, at + n).join(''));
    at += n;
    if (at < chars.length) return void setTimeout(next, PIECE_MS);
    setTimeout(() => {
      call('aiDone', id);
      if (then) then();
    }, DONE_MS);
  };
  next();
}
