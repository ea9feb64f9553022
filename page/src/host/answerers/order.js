// Who answers: one ordered list, the first answerer that takes a turn answers it. Claude while it is
// connected, else a model server; else the written answers read the request first (`turn.reading`), and the
// model in the page (the browser's own first, else Gemma) takes what they leave to an AI; the written answers
// take the rest. The "/" list reads it too.
//
// Every answerer keeps to one contract:
//   name, kind        its name in words; "connection", "model" or "written"
//   fullName          (the models) its name as the page's own words give it
//   on()              whether it answers now
//   takes(turn)       whether it takes this turn
//   answer(turn)      the turn (turn.js) in: its words, activity and end go out through the turn, and
//                     its request stops when the turn's signal aborts; resolves once the turn is over
//   resume(items)     carry on from a kept conversation: [{ role: "user" | "assistant", text, ts }]
//   forget()          forget all it was told
//   note(asked, said) (the models) a written answer given instead, to keep in mind
import { claudeAnswerer } from './claude-turn.js';
import { gemmaAnswerer } from './gemma.js';
import { builtInAnswerer } from './built-in.js';
import { serverAnswerer } from './server.js';
import { forgetTurns } from './turn.js';
import { writtenAnswers } from './written.js';

export { ANSWERERS, answererFor, connected, pageModel, answersBefore, resumeAll, forgetAll };

// A written answer given is told to the model in the page that answers now, if one does.
const written = writtenAnswers((asked, said) => {
  const model = pageModel();
  if (model) model.note(asked, said);
});

const ANSWERERS = [claudeAnswerer, serverAnswerer, builtInAnswerer, gemmaAnswerer, written];

const answererFor = (turn) => ANSWERERS.find((a) => a.takes(turn)) || null;

// The model in the page that answers now, if one does.
const pageModel = () => ANSWERERS.find((a) => a.kind === 'model' && a.on()) || null;

// The connection answering now, if one is.
const connected = () => ANSWERERS.find((a) => a.kind === 'connection' && a.on()) || null;

// The answerers before this one in the list that answer now, in its place.
const answersBefore = (one) => ANSWERERS.slice(0, ANSWERERS.indexOf(one)).filter((a) => a.on());

function resumeAll(items) {
  ANSWERERS.forEach((a) => a.resume(items));
}

// Forgetting the conversation: the turns under way stop, and nothing of them shows; no answerer keeps any of it.
function forgetAll() {
  forgetTurns();
  ANSWERERS.forEach((a) => a.forget());
}
