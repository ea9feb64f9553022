// What every answerer that streams from a service (Claude, a model server) goes by, written once: the silence
// watch, the retry rules, the words of an answer cut off at its length limit, and the most an answer may be.
import { EVENT_MAX } from './sse.js';
import { isObject } from '../../shared/text.js';

export { SILENT_MS, ANSWER_MAX, patient, watched, silentWords, retrying, cutOffWords, overflow, OVERFLOW_ENDS };

// A request whose service says nothing of its answer this long is given up (keep-alives are not words).
const SILENT_MS = 120000;

// A wait that gives up: `signal` aborts once `ms` pass without `wait()` being called again, or when `stop`
// (the turn's own signal) aborts.
function patient(ms, stop) {
  const abort = new AbortController();
  const w = { signal: abort.signal, late: false, timer: 0 };
  if (stop) {
    if (stop.aborted) abort.abort();
    else stop.addEventListener('abort', () => abort.abort(), { once: true });
  }
  w.wait = () => {
    clearTimeout(w.timer);
    w.timer = setTimeout(() => { w.late = true; abort.abort(); }, ms);
  };
  w.stop = () => clearTimeout(w.timer);
  w.wait();
  return w;
}

// One request under the silence watch: `ask(watch)` makes it with `watch.signal`, and calls `watch.wait()` at
// every part of the answer that comes. A request given up fails marked `late`.
async function watched(signal, ask) {
  const watch = patient(SILENT_MS, signal);
  try {
    return await ask(watch);
  } catch (e) {
    if (watch.late && isObject(e)) e.late = true;
    throw e;
  } finally {
    watch.stop();
  }
}

const silentWords = (who) => who + ' said nothing for ' + SILENT_MS / 60000 + ' minutes, so I stopped waiting.';

// A request refused is asked again, by each rule at most once: `when(e)` the error is the rule's, `change(e)`
// what changes before asking again, `note` the line over the words of the new attempt (which then begin a
// block of their own), `says()` words said first. A stopped turn is never asked again.
async function retrying(ask, rules, onText, attempt) {
  const tried = new Set();
  for (;;) {
    try {
      return await ask();
    } catch (e) {
      const rule = rules.find((r) => !tried.has(r) && r.when(e));
      if (!rule || (attempt && attempt.signal && attempt.signal.aborted)) throw e;
      tried.add(rule);
      if (rule.note && attempt) attempt.anew(rule.note);
      if (rule.change) rule.change(e);
      if (rule.says) onText(rule.says());
    }
  }
}

const cutOffWords = (who, thinks) => 'The answer was cut off: ' + who + ' reached the length an answer may have' +
  (thinks ? ' (its thinking counts too)' : '') + '. Say “go on” and it carries on.';

// The most characters one answer may have: the page draws no more, and the request ends there.
const ANSWER_MAX = 100000;

// An answer that came larger than the page takes: `over` is "event" (one event of the stream larger than
// EVENT_MAX) or "answer" (words beyond ANSWER_MAX). What came before it stands.
function overflow(over) {
  const e = new Error(over === 'event' ? 'an event of the stream was too large' : 'the answer was too long');
  e.over = over;
  return e;
}

// The words a turn ends in, by what was too large.
const OVERFLOW_ENDS = {
  event: (who) => 'The answer was cut off: ' + who + ' sent a piece of it larger than ' + EVENT_MAX / (1 << 20) +
    ' MB, more than I read.',
  answer: () => 'The answer was cut off: it grew longer than ' + ANSWER_MAX.toLocaleString('en-GB') +
    ' characters, the most one answer may have here.',
};
