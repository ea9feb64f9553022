// The conversation's log: the words each message was made from, the user's messages and the answers being drawn,
// both by id, and trimming the log with the body marks drawn from it.
import { stick } from './follow.js';
import { HELLO_ID, MAX_ITEMS, body, log } from './page.js';

export { setMarks, trim, setSaid, saidIn, promptFor, userById, keepUser, answerById, keepAnswer, forgetAnswer,
  forgetAll, answering, firstAnswering };

// The user's messages, remembered by id so the same id changes the words
const users = new Map();

// The answers being drawn, by id: each one's drawing state (see streaming.js), whose element is `el` and whose
// next frame is `raf`.
const ai = new Map();

const userById = (id) => users.get(id);
function keepUser(id, el) {
  users.set(id, el);
}

const answerById = (id) => ai.get(id);
function keepAnswer(id, state) {
  ai.set(id, state);
  markAnswering();
}
function forgetAnswer(id) {
  ai.delete(id);
  markAnswering();
}

// The log emptied: no answer is drawn again.
function forgetAll() {
  for (const state of ai.values()) cancelAnimationFrame(state.raf);
  ai.clear();
  users.clear();
  markAnswering();
}

// The host's answers still drawn, in the order they came (the first words are the screen's own): the first is
// the one being written, the rest wait for it.
const answering = () => Array.from(ai.keys()).filter((id) => id !== HELLO_ID);
const firstAnswering = () => answering()[0] || '';

// While an answer of the host's is coming, it can be stopped.
function markAnswering() {
  body.classList.toggle('answering', firstAnswering() !== '');
}

// Trimming the log and the body marks drawn from it
function setMarks() {
  const any = log.firstElementChild !== null;
  body.classList.toggle('has-log', any);
  body.classList.toggle('has-you', log.querySelector(':scope > .you') !== null);
  if (any) body.classList.remove('intro');
}

// Only while following: a reader scrolled up keeps everything above them.
function trim() {
  if (stick) {
    while (log.childElementCount > MAX_ITEMS) log.firstElementChild.remove();
  }
  while (log.firstElementChild && log.firstElementChild.classList.contains('acts')) {
    log.firstElementChild.remove();
  }
  forgetTrimmed();
  setMarks();
}

// The maps by id let go of messages no longer in the log (trimmed away, or replaced by a history).
function forgetTrimmed() {
  for (const [id, el] of users) if (!el.isConnected) users.delete(id);
  for (const [id, state] of ai) {
    if (state.el.isConnected) continue;
    cancelAnimationFrame(state.raf);
    ai.delete(id);
  }
  markAnswering();
}

// Said text: the words a message was made from, used by its actions
const said = new WeakMap();

function setSaid(msg, text) {
  said.set(msg, text);
}

function saidIn(msg) {
  if (said.has(msg)) return said.get(msg).trim();
  const block = msg.classList.contains('ai') ? msg.querySelector('.md') : msg;
  return block ? block.textContent.trim() : '';
}

function promptFor(msg) {
  for (let e = msg.previousElementSibling; e; e = e.previousElementSibling) {
    if (e.classList.contains('you')) return saidIn(e);
  }
  return '';
}
