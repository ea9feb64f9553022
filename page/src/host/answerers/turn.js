// A turn: what the user said and the answer to it, from its sending to its end, as one object. turns.js makes
// it; only its own methods change its state, and whoever acts on it (the stop control, a forget, the answerer
// that takes it, its answerer gone) calls them:
//   queued ── begin() ──▶ answering ── end('ended' | 'failed') ──▶ over
//   queued | answering ── stop(why) ──▶ stopped (its request aborted; its answerer ends it, in words)
// Everything its answer shows goes through the turn, so a forgotten turn shows nothing more, and so is kept
// nowhere and never sent again. Turns are answered in the order sent: `inTurn` settles once the turns sent before
// this one are over (or this one is stopped), and whoever answers waits for it before acting or showing words.
import { call } from '../to-screen.js';

export { newTurn, stopTurn, answererChanged, forgetTurns, STOPPED_WORDS, endWords };

// The turns not over yet, in the order sent, and when the last one sent is over.
const live = [];
let lastOver = Promise.resolve();

// `t`: { id, promptId (the user's message id), promptAt (its time), words, since (the middle's act when it was sent) }.
// `answerer` is who takes it (answerers/order.js); `controller` aborts its requests, through `signal`. `why`
// says why it was stopped ('' while it goes on): "stopped" by the user, "gone" when its answerer no longer
// answers, "forgotten" with the conversation. `halted` settles once it is stopped. `current()`, set by the
// answerer of a connection (Claude, a model server), says whether that connection still answers it.
function newTurn(t) {
  const controller = new AbortController();
  let settle;
  let finished;
  const halted = new Promise((resolve) => { settle = resolve; });
  const turn = Object.assign({ since: null, answerer: null }, t, {
    state: 'queued', why: '', controller: controller, signal: controller.signal, current: null, closed: false,
    forgotten: false, halted: halted, inTurn: Promise.race([lastOver, halted]).then(() => undefined),
  });
  // Over once this one and every turn sent before it are: one stopped early doesn't let the next overtake.
  lastOver = Promise.all([lastOver, new Promise((resolve) => { finished = resolve; })]);
  const over = () => !live.includes(turn);
  turn.begin = () => {
    if (turn.state === 'queued') turn.state = 'answering';
    return turn.state === 'answering';
  };
  turn.stop = (why) => {
    if (turn.why || over()) return;
    turn.why = why;
    turn.state = 'stopped';
    turn.forgotten = why === 'forgotten';
    controller.abort();
    settle(why);
  };
  turn.end = (state = 'ended') => {
    const at = live.indexOf(turn);
    if (at < 0) return;   // over already
    if (!turn.why) turn.state = state;
    live.splice(at, 1);
    finished();
  };
  // What the answer shows: its start, its words, its activity lines, and its end (once).
  const show = (name, ...args) => { if (!turn.forgotten) call(name, turn.id, ...args); };
  turn.start = () => show('aiStart');
  turn.put = (piece) => { if (!turn.closed) show('ai', piece); };
  turn.note = (words) => { if (!turn.closed) show('activity', words); };
  turn.close = () => {
    if (turn.closed) return false;
    turn.closed = true;
    show('aiDone');
    return true;
  };
  live.push(turn);
  return turn;
}

// The stop control: the turn it was pressed for (by id), else the one being answered; those waiting go on.
function stopTurn(id) {
  const turn = id ? live.find((t) => t.id === id) : live.find((t) => t.state === 'answering');
  if (turn) turn.stop('stopped');
}

// Once a connection is made or ended, the turns of one that no longer answers stop, those waiting included.
function answererChanged() {
  live.slice().forEach((t) => { if (t.current && !t.current()) t.stop('gone'); });
}

// The conversation forgotten: every turn stops, and nothing more of it shows.
function forgetTurns() {
  live.slice().forEach((t) => t.stop('forgotten'));
}

const STOPPED_WORDS = 'You stopped this answer.';

// Words that end an answer go after a blank line when something was said.
const endWords = (said, words) => (/\S/.test(said) ? '\n\n' : '') + words;
