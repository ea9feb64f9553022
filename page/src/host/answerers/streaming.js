// What every answerer that streams from a service (Claude, a model server) goes by, written once: the silence
// watch, the retry rules, and the words of an answer cut off at its length limit.
import { isObject } from '../../shared/text.js';

export { SILENT_MS, patient, watched, silentWords, retrying, cutOffWords };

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
