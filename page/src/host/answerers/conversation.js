// The conversation engine: a turn goes the same way with every answerer that keeps a conversation (Claude, a
// model server), one at a time; a `way` says what differs.
import { MAX_REQUESTS, clock, trimTalk } from './claude.js';
import { run } from './tools.js';
import { middle, wordsOnly } from '../middle.js';
import { call } from '../screen.js';
import { say } from '../voice/voice.js';
import { errText, noop, own, str } from '../../shared/text.js';

export { conversationTurn, unrun };

// Claude's turn: rounds of requests, tool rounds in between, and what was said on the screen as it comes.
// The first words of a round get one space after earlier words that would otherwise run into them.
function answerWords(id, since) {
  const w = { said: '', roundStart: false, spoke: false };
  const emit = (s) => { w.said += s; call('ai', id, s); };
  w.newRound = () => { w.roundStart = true; };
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

// The round's tools all start at once; their results go back in the order of the uses.
function toolResults(uses, you, uts) {
  return Promise.all(uses.map((use) => {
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
//   on()              whether it is still connected
//   who()             its name in the words that end a turn
//   prompt()          the system prompt of a new conversation
//   request(onText, you, uts, from)   one streamed request, `from` the index of the turn's question
//   step(reply)       what a reply adds: `kept` (the message keeping it), `again` (another request follows
//                     at once), `uses` (the tool uses to run: { id, name, input }), `stop` (why it stopped,
//                     in Anthropic's words: "end_turn", "max_tokens", "refusal"…)
//   results(results)  the messages taking the tools' results ({ tool_use_id, content }) back
//   closing(text)     an answer of the page's own, as the conversation keeps one
//   trouble(e, key)   a failed turn's words
// Resolves with why the turn ended: the last stop reason, "rounds" when the requests ran out, or "gone"
// when the conversation was emptied meanwhile (disconnected, or connected anew).
async function rounds(way, question, words, you, uts) {
  const talk = () => way.state.talk;
  for (let requests = 1; requests <= MAX_REQUESTS; requests += 1) {
    const from = talk().indexOf(question);
    if (from < 0) return 'gone';
    words.newRound();
    const reply = await way.request(words.put, you, uts, from);
    if (!talk().includes(question)) return 'gone';
    const step = way.step(reply);
    talk().push(step.kept);
    if (step.again) continue;
    if (!step.uses.length) return step.stop;
    const results = await toolResults(step.uses, you, uts);
    if (!talk().includes(question)) return 'gone';
    talk().push(...way.results(results));
  }
  // Tool results last: an answer of the page's own keeps the roles taking turns.
  if (talk().at(-1).role !== 'assistant') talk().push(way.closing(ENDINGS.rounds.words()));
  return 'rounds';
}

// Every turn ends in words: why it stopped, where its own words don't say (`always`: even after them).
const ENDINGS = {
  max_tokens: { always: true, words: (who) => 'The answer was cut off: ' + who +
    ' reached the length an answer may have (its thinking counts too). Say “go on” and it carries on.' },
  refusal: { always: true, words: (who) => who + ' declined to answer that.' },
  rounds: { words: () => 'I stopped there: that took more steps than one message may. Say “go on” to carry on.' },
  gone: { words: (who) => who + ' was disconnected before it answered.' },
};
const nothingCame = (who) => 'Nothing came back from ' + who + '. Try asking again.';

function ending(way, end, words) {
  const e = own(ENDINGS, end) ? ENDINGS[end] : null;
  if (e && (e.always || !words.spoke)) words.put((words.spoke ? '\n\n' : '') + e.words(way.who()));
  else if (!words.spoke) words.put(nothingCame(way.who()));
}

// A failed turn leaves the conversation as it was before the question.
function takeBack(talk, question) {
  const at = talk.indexOf(question);
  if (at >= 0) talk.length = at;
}

// Turns one at a time, in the order sent: a message sent during an answer shows at once and waits
// for that turn to end, its tool rounds included, so the conversation sent always takes turns and
// every tool use is followed by its result.
function conversationTurn(way, text, you, uts, id, since) {
  call('aiStart', id);
  const turn = way.state.queue
    .then(() => conversationAnswer(way, text, you, uts, id, since == null ? null : middle.acted));
  way.state.queue = turn.catch(noop);
  return turn;
}

async function conversationAnswer(way, text, you, uts, id, since) {
  const state = way.state;
  const key = state.key;
  const words = answerWords(id, since);
  if (!way.on()) return finishTurn(way, id, words, 'gone');
  const question = { role: 'user', content: '[' + clock() + '] ' + text };
  if (!state.talk.length) state.system = way.prompt();
  state.talk.push(question);
  trimTalk(state.talk);
  try {
    return finishTurn(way, id, words, await rounds(way, question, words, you, uts));
  } catch (e) {
    takeBack(state.talk, question);
    words.put((words.said ? '\n\n' : '') + way.trouble(e, key));
    return finishTurn(way, id, words, 'failed');
  }
}

function finishTurn(way, id, words, end) {
  ending(way, end, words);
  call('aiDone', id);
  say(words.said);
}

// A tool use that is not run (the answer stopped before it was whole) is not kept: every tool use kept
// must be followed by its result.
const unrun = (reply) =>
  (reply.stop === 'tool_use' ? reply.content : reply.content.filter((b) => b.type !== 'tool_use'));
