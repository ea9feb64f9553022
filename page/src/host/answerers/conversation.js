// The conversation engine: a turn goes the same way with every answerer that keeps a conversation (Claude, a
// model server), one at a time; a `way` says what differs.
import { MAX_REQUESTS, clock, trimTalk } from './claude.js';
import { ANSWER_MAX, OVERFLOW_ENDS, cutOffWords, overflow } from './streaming.js';
import { STOPPED_WORDS, endWords } from './turn.js';
import { run } from './tools.js';
import { middle, wordsOnly } from '../middle.js';
import { say } from '../voice/voice.js';
import { clip, errText, noop, own, str } from '../../shared/text.js';

export { conversationTurn, resumeTalk, unrun };

// Claude's turn: rounds of requests, tool rounds in between, and what was said on the screen as it comes.
// The first words of a round get one space after earlier words that would otherwise run into them.
function answerWords(turn, since) {
  const w = { said: '', roundStart: false, spoke: false, roundFrom: 0 };
  const emit = (s) => { w.said += s; turn.put(s); };
  w.newRound = () => {
    w.roundStart = true;
    w.roundFrom = w.said.length;
  };
  w.roundSaid = () => w.said.slice(w.roundFrom);
  // The round's words are in the conversation now: what is kept at the end begins after them.
  w.keptRound = () => { w.roundFrom = w.said.length; };
  // A request tried again after words came: its words begin a block of their own under a line saying so,
  // never run on from the words of the attempt that failed.
  w.anew = (note) => {
    if (!/\S/.test(w.roundSaid())) return;
    turn.note(note);
    w.said += '\n\n';
    w.newRound();
    w.roundStart = false;
  };
  w.put = (piece) => {
    if (!piece) return;
    // Set once anything but white space is said, so the growing text isn't searched on every piece.
    if (!w.spoke && /\S/.test(piece)) {
      w.spoke = true;
      if (since != null) wordsOnly(since);
    }
    if (w.roundStart && w.said && !/\s$/.test(w.said) && !/^\s/.test(piece)) emit(' ');
    w.roundStart = false;
    emit(piece);
  };
  // The answerer's own words, up to ANSWER_MAX: past it, what fits shows and the request ends there.
  w.heard = (piece) => {
    const room = Math.max(0, ANSWER_MAX - w.said.length);
    if (piece.length <= room) return w.put(piece);
    w.put(piece.slice(0, room && /[\uD800-\uDBFF]/.test(piece[room - 1]) ? room - 1 : room));
    throw overflow('answer');
  };
  return w;
}

const didNotWork = (e) => "That didn't work: " + errText(e);
// What a tool still running when its turn stopped gives back, so that every tool use kept has its result.
const STOPPED_TOOL = 'The user stopped the answer before this finished.';

// The round's tools all start at once; their results go back in the order of the uses. A use whose
// arguments did not read as JSON is not run: the model is told, and can try again. A tool that never
// answers holds the turn only until it is stopped; its result, if it comes later, is dropped.
function toolResults(uses, turn) {
  const texts = Promise.all(uses.map((use) => {
    if (use.invalid) return 'The arguments were not valid JSON: ' + use.invalid;
    try {
      return Promise.resolve(run(use, turn.promptId, turn.promptAt)).then(str, didNotWork);
    } catch (e) {
      return didNotWork(e);
    }
  }));
  const stopped = turn.halted.then(() => uses.map(() => STOPPED_TOOL));
  return Promise.race([texts, stopped])
    .then((said) => uses.map((use, i) => ({ type: 'tool_result', tool_use_id: use.id, content: said[i] })));
}

// A turn goes the same way with every answerer that keeps a conversation (Claude, a model server); `way`
// says what differs:
//   state             its `talk` (changed in place, replaced on connecting), `system` and `queue` (the
//                     running turn and those waiting for it, so turns go one at a time)
//   on()              whether it still answers (connected, and no other answers in its place)
//   who()             its name in the words that end a turn
//   prompt()          the system prompt of a new conversation
//   request(onText, promptId, promptAt, from, attempt)   one streamed request, `from` the index of the turn's
//                     question;
//                     `attempt.signal` aborts it, `attempt.anew(note)` marks words of a request tried again
//   step(reply)       what a reply adds: `kept` (the message keeping it, or null when it holds nothing to
//                     keep), `again` (another request follows at once), `uses` (the tool uses to run:
//                     { id, name, input, invalid }), `stop` (why it stopped, in Anthropic's words: "end_turn",
//                     "max_tokens", "refusal"…, "cut" for a stream that ended before it said why)
//   results(results)  the messages taking the tools' results ({ tool_use_id, content }) back
//   closing(text)     an answer of the page's own, as the conversation keeps one
//   troubles         a failed turn's words by the error's status: (m, connection, e) => words, `m` its message
//   said              who is quoted when no status of `troubles` matches ("Claude said: …")
// Resolves with why the turn ended: the last stop reason, "rounds" when the requests ran out, "gone"
// when the conversation was emptied meanwhile (disconnected, or connected anew), or why it was stopped.
async function rounds(way, turn, question, words) {
  const talk = () => way.state.talk;
  const attempt = { signal: turn.signal, anew: words.anew };
  for (let requests = 1; requests <= MAX_REQUESTS; requests += 1) {
    const from = talk().indexOf(question);
    if (from < 0) return 'gone';
    words.newRound();
    const reply = await way.request(words.heard, turn.promptId, turn.promptAt, from, attempt);
    if (turn.why) return turn.why;
    if (!talk().includes(question)) return 'gone';
    const step = way.step(reply);
    if (step.kept) {
      talk().push(step.kept);
      words.keptRound();
    }
    if (step.again) continue;
    if (!step.uses.length) return step.stop;
    const results = await toolResults(step.uses, turn);
    if (!talk().includes(question)) return 'gone';
    talk().push(...way.results(results));
    if (turn.why) return turn.why;
  }
  return 'rounds';
}

// Every turn ends in words: why it stopped, where its own words don't say (`always`: even after them).
// A reason not known here is named as the answerer gave it.
const ENDINGS = {
  max_tokens: { always: true, words: (who) => cutOffWords(who, true) },
  refusal: { always: true, words: (who) => who + ' declined to answer that.' },
  model_context_window_exceeded: { always: true, words: (who) =>
    'The answer was cut off: the conversation has grown longer than ' + who + ' can take in at once.' },
  cut: { always: true, words: (who) => 'The answer was cut off: the stream from ' + who +
    ' ended before it finished. Say “go on” and it carries on.' },
  rounds: { words: () => 'I stopped there: that took more steps than one message may. Say “go on” to carry on.' },
  gone: { always: true, words: (who, spoke) =>
    who + (spoke ? ' was disconnected, so the answer ends here.' : ' was disconnected before it answered.') },
  stopped: { always: true, words: () => STOPPED_WORDS },
  over_event: { always: true, words: OVERFLOW_ENDS.event },
  over_answer: { always: true, words: OVERFLOW_ENDS.answer },
};
const NORMAL_ENDS = new Set(['end_turn', 'stop_sequence', 'tool_use', 'pause_turn', 'failed']);
const stoppedEarly = (who, end) => 'The answer stopped early: ' + who + ' gave the reason “' + end + '”.';
const nothingCame = (who) => 'Nothing came back from ' + who + '. Try asking again.';

// The words a turn ends in, after what it said.
function ending(who, end, words) {
  const e = own(ENDINGS, end) ? ENDINGS[end] : null;
  if (e && (e.always || !words.spoke)) return endWords(words.said, e.words(who, words.spoke));
  if (!e && end && !NORMAL_ENDS.has(end)) return endWords(words.said, stoppedEarly(who, end));
  return words.spoke ? '' : nothingCame(who);
}

// A failed turn's words: the answerer's, by its error's status, or what its service said; a keyring that did not
// give the key says so itself.
function troubleWords(way, e, connection) {
  if (e && e.keyring) return errText(e);
  const m = clip(errText(e), 200);
  const status = e && e.status;
  return own(way.troubles, status) ? way.troubles[status](m, connection, e) : way.said + ' said: ' + m;
}

// A failed turn leaves the conversation as it was before the question.
function takeBack(talk, question) {
  const at = talk.indexOf(question);
  if (at >= 0) talk.length = at;
}

// Turns one at a time, in the order sent: a message sent during an answer shows at once and waits
// for that turn to end, its tool rounds included, so the conversation sent always takes turns and
// every tool use is followed by its result. A turn stopped while it waits ends at once, in words.
function conversationTurn(way, turn) {
  turn.start();
  const talk = way.state.talk;
  turn.current = () => way.on() && way.state.talk === talk;
  turn.who = way.who();
  const done = Promise.all([way.state.queue, turn.inTurn])
    .then(() => conversationAnswer(way, turn, turn.since == null ? null : middle.acted))
    .then((state) => turn.end(state), (e) => { turn.end('failed'); throw e; });
  way.state.queue = done.catch(noop);
  return done;
}

// Resolves with the state the turn ends in: "failed", or "ended".
async function conversationAnswer(way, turn, since) {
  const state = way.state;
  const connection = state.connection;
  const words = answerWords(turn, since);
  if (turn.why || !turn.current()) {
    finishTurn(way, turn, null, words, turn.why || 'gone');
    return 'ended';
  }
  turn.begin();
  const question = { role: 'user', content: '[' + clock() + '] ' + turn.words };
  if (!state.talk.length) state.system = way.prompt();
  state.talk.push(question);
  trimTalk(state.talk);
  try {
    finishTurn(way, turn, question, words, await rounds(way, turn, question, words));
    return 'ended';
  } catch (e) {
    // A stream broken once words came is cut off: what was said stays, as when a stream ends without a reason.
    // So does what came of an answer larger than the page takes.
    const cut = e && e.broke && /\S/.test(words.roundSaid());
    const over = e && e.over ? 'over_' + e.over : '';
    if (turn.why || cut || over) {
      finishTurn(way, turn, question, words, turn.why || over || 'cut');
      return 'ended';
    }
    takeBack(state.talk, question);
    words.put((words.said ? '\n\n' : '') + troubleWords(way, e, connection));
    finishTurn(way, turn, null, words, 'failed');
    return 'failed';
  }
}

// The conversation always ends with an answer, never an empty one: the words of the last round not kept
// yet (stopped or cut off there), else the words the turn ended in. So "go on" carries on from there, and no
// server is sent an assistant message with nothing in it.
function keepEnd(way, turn, question, words, end, closing) {
  const talk = way.state.talk;
  if (!question || !talk.includes(question) || talk.at(-1).role === 'assistant') return;
  const itsOwn = own(ENDINGS, end) ? ENDINGS[end].words(turn.who, words.spoke) : '';
  talk.push(way.closing(words.roundSaid().trim() || closing.trim() || itsOwn || nothingCame(turn.who)));
}

// An answer stopped by the user is not read out; nothing more of a forgotten one shows, is kept or is said.
function finishTurn(way, turn, question, words, end) {
  if (turn.forgotten) return void turn.close();
  const closing = ending(turn.who, end, words);
  keepEnd(way, turn, question, words, end, closing);
  if (closing) words.put(closing);
  turn.close();
  if (end !== 'stopped') say(words.said);
}

// A kept conversation carried on, trimmed as a turn trims it, into a conversation not yet begun; `answerOf`
// makes an answer's words a message as the answerer keeps one.
function resumeTalk(state, items, answerOf) {
  const question = (m) => ({ role: 'user', content: '[' + clock(m.ts) + '] ' + str(m.text) });
  const talk = items.map((m) => (m.role === 'user' ? question(m) : answerOf(str(m.text))));
  trimTalk(talk);
  if (!state.talk.length) state.talk = talk;
}

// A tool use that is not run (the answer stopped before it was whole) is not kept: every tool use kept
// must be followed by its result.
const unrun = (reply) =>
  (reply.stop === 'tool_use' ? reply.content : reply.content.filter((b) => b.type !== 'tool_use'));
