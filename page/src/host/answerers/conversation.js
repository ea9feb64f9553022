// The conversation engine: a turn goes the same way with every answerer that keeps a conversation (Claude, a
// model server), one at a time; a `way` says what differs.
import { MAX_REQUESTS, clock, trimTalk } from './claude.js';
import { STOPPED_WORDS, answering, cutOffWords, endWords } from './stopping.js';
import { run } from './tools.js';
import { middle, wordsOnly } from '../middle.js';
import { call } from '../screen.js';
import { say } from '../voice/voice.js';
import { errText, noop, own, str } from '../../shared/text.js';

export { conversationTurn, unrun };

// Claude's turn: rounds of requests, tool rounds in between, and what was said on the screen as it comes.
// The first words of a round get one space after earlier words that would otherwise run into them.
function answerWords(id, since) {
  const w = { said: '', roundStart: false, spoke: false, roundFrom: 0 };
  const emit = (s) => { w.said += s; call('ai', id, s); };
  w.newRound = () => {
    w.roundStart = true;
    w.roundFrom = w.said.length;
  };
  w.roundSaid = () => w.said.slice(w.roundFrom);
  // A request tried again after words came: its words begin a block of their own under a line saying so,
  // never run on from the words of the attempt that failed.
  w.anew = (note) => {
    if (!/\S/.test(w.roundSaid())) return;
    call('activity', id, note);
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
  return w;
}

const didNotWork = (e) => "That didn't work: " + errText(e);

// The round's tools all start at once; their results go back in the order of the uses. A use whose
// arguments did not read as JSON is not run: the model is told, and can try again.
function toolResults(uses, you, uts) {
  return Promise.all(uses.map((use) => {
    if (use.invalid) return 'The arguments were not valid JSON: ' + use.invalid;
    try {
      return Promise.resolve(run(use, you, uts)).then(str, didNotWork);
    } catch (e) {
      return didNotWork(e);
    }
  })).then((texts) => uses.map((use, i) => ({ type: 'tool_result', tool_use_id: use.id, content: texts[i] })));
}

// A turn goes the same way with every answerer that keeps a conversation (Claude, a model server); `way`
// says what differs:
//   state             its `talk` (changed in place, replaced on connecting), `system` and `queue` (the
//                     running turn and those waiting for it, so turns go one at a time)
//   on()              whether it still answers (connected, and no other answers in its place)
//   who()             its name in the words that end a turn
//   prompt()          the system prompt of a new conversation
//   request(onText, you, uts, from, attempt)   one streamed request, `from` the index of the turn's question;
//                     `attempt.signal` aborts it, `attempt.anew(note)` marks words of a request tried again
//   step(reply)       what a reply adds: `kept` (the message keeping it), `again` (another request follows
//                     at once), `uses` (the tool uses to run: { id, name, input, invalid }), `stop` (why it
//                     stopped, in Anthropic's words: "end_turn", "max_tokens", "refusal"…, "cut" for a
//                     stream that ended before it said why)
//   results(results)  the messages taking the tools' results ({ tool_use_id, content }) back
//   closing(text)     an answer of the page's own, as the conversation keeps one
//   trouble(e, key)   a failed turn's words
// Resolves with why the turn ended: the last stop reason, "rounds" when the requests ran out, "gone"
// when the conversation was emptied meanwhile (disconnected, or connected anew), or why it was stopped.
async function rounds(way, turn, question, words, you, uts) {
  const talk = () => way.state.talk;
  const attempt = { signal: turn.signal, anew: words.anew };
  for (let requests = 1; requests <= MAX_REQUESTS; requests += 1) {
    const from = talk().indexOf(question);
    if (from < 0) return 'gone';
    words.newRound();
    const reply = await way.request(words.put, you, uts, from, attempt);
    if (turn.why) return turn.why;
    if (!talk().includes(question)) return 'gone';
    const step = way.step(reply);
    talk().push(step.kept);
    if (step.again) continue;
    if (!step.uses.length) return step.stop;
    const results = await toolResults(step.uses, you, uts);
    if (!talk().includes(question)) return 'gone';
    talk().push(...way.results(results));
    if (turn.why) return turn.why;
  }
  // Tool results last: an answer of the page's own keeps the roles taking turns.
  if (talk().at(-1).role !== 'assistant') talk().push(way.closing(ENDINGS.rounds.words()));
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
};
const NORMAL_ENDS = new Set(['end_turn', 'stop_sequence', 'tool_use', 'pause_turn', 'failed']);
const stoppedEarly = (who, end) => 'The answer stopped early: ' + who + ' gave the reason “' + end + '”.';
const nothingCame = (who) => 'Nothing came back from ' + who + '. Try asking again.';

function ending(who, end, words) {
  const e = own(ENDINGS, end) ? ENDINGS[end] : null;
  if (e && (e.always || !words.spoke)) words.put(endWords(words.said, e.words(who, words.spoke)));
  else if (!e && end && !NORMAL_ENDS.has(end)) words.put(endWords(words.said, stoppedEarly(who, end)));
  else if (!words.spoke) words.put(nothingCame(who));
}

// A failed turn leaves the conversation as it was before the question.
function takeBack(talk, question) {
  const at = talk.indexOf(question);
  if (at >= 0) talk.length = at;
}

// Turns one at a time, in the order sent: a message sent during an answer shows at once and waits
// for that turn to end, its tool rounds included, so the conversation sent always takes turns and
// every tool use is followed by its result. A turn stopped while it waits ends at once, in words.
function conversationTurn(way, text, you, uts, id, since) {
  call('aiStart', id);
  const talk = way.state.talk;
  const turn = answering(id, () => way.on() && way.state.talk === talk);
  turn.who = way.who();
  const done = way.state.queue
    .then(() => conversationAnswer(way, turn, text, you, uts, since == null ? null : middle.acted))
    .finally(turn.end);
  way.state.queue = done.catch(noop);
  return done;
}

async function conversationAnswer(way, turn, text, you, uts, since) {
  const state = way.state;
  const key = state.key;
  const words = answerWords(turn.id, since);
  if (turn.why || !turn.current()) return finishTurn(turn, words, turn.why || 'gone');
  const question = { role: 'user', content: '[' + clock() + '] ' + text };
  if (!state.talk.length) state.system = way.prompt();
  state.talk.push(question);
  trimTalk(state.talk);
  try {
    const end = await rounds(way, turn, question, words, you, uts);
    if (turn.why) keepStopped(way, question, words);
    return finishTurn(turn, words, end);
  } catch (e) {
    if (turn.why) {
      keepStopped(way, question, words);
      return finishTurn(turn, words, turn.why);
    }
    takeBack(state.talk, question);
    words.put((words.said ? '\n\n' : '') + way.trouble(e, key));
    return finishTurn(turn, words, 'failed');
  }
}

// A turn the user stopped keeps what was said of it, so that "go on" carries on from there; the
// conversation still ends with an answer.
function keepStopped(way, question, words) {
  const talk = way.state.talk;
  if (!talk.includes(question) || talk.at(-1).role === 'assistant') return;
  talk.push(way.closing(words.roundSaid().trim() || STOPPED_WORDS));
}

// An answer stopped by the user is not read out.
function finishTurn(turn, words, end) {
  ending(turn.who, end, words);
  call('aiDone', turn.id);
  if (end !== 'stopped') say(words.said);
}

// A tool use that is not run (the answer stopped before it was whole) is not kept: every tool use kept
// must be followed by its result.
const unrun = (reply) =>
  (reply.stop === 'tool_use' ? reply.content : reply.content.filter((b) => b.type !== 'tool_use'));
