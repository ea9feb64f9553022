// Answers being written, so that they can be stopped: by the user (the stop control), or because who
// answers changed; and the words an answer that ended early gets.
export { answering, stopAnswer, answererChanged, STOPPED_WORDS, cutOffWords, endWords };

// Every answer from its sending to its end, in the order sent: the first is the one being written, since
// each answerer writes its answers one at a time, in order.
const running = new Set();

// An answer's handle: `signal` aborts its request, `why` says why it was stopped ('' while it goes on),
// `halted` settles once it is. `current()`, for the answers of a connection (Claude, a model server), says
// whether that connection still answers: once a connection is made or ended, the answers of one that no
// longer does are stopped, those still waiting included.
function answering(id, current) {
  const abort = new AbortController();
  let settle;
  const a = { id: id, current: current || null, why: '', signal: abort.signal,
    halted: new Promise((resolve) => { settle = resolve; }) };
  a.halt = (why) => {
    if (a.why) return;
    a.why = why;
    abort.abort();
    settle(why);
  };
  a.end = () => { running.delete(a); };
  running.add(a);
  return a;
}

// The stop control: the answer being written stops; those waiting go on at once.
function stopAnswer() {
  const first = running.values().next().value;
  if (first) first.halt('stopped');
}

function answererChanged() {
  running.forEach((a) => { if (a.current && !a.current()) a.halt('gone'); });
}

const STOPPED_WORDS = 'You stopped this answer.';

const cutOffWords = (who, thinks) => 'The answer was cut off: ' + who + ' reached the length an answer may have' +
  (thinks ? ' (its thinking counts too)' : '') + '. Say “go on” and it carries on.';

// Words that end an answer go after a blank line when something was said.
const endWords = (said, words) => (/\S/.test(said) ? '\n\n' : '') + words;
