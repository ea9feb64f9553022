// Fakes of the browser features the assistants use and headless Chromium lacks (the Prompt API,
// speech recognition and synthesis, the microphone, the wake lock, WebGPU), installed at their
// published interfaces before the page's scripts run. Each records what the page did with it in a
// window global the tests read and drive.
import { open } from './host-fixture.mjs';

// Opens the page as host-fixture's `open` does (with its options, such as `userAgent` for the pages'
// browser facts), with these init scripts ([fn, arg] pairs) first.
export function openWith(browser, scripts, opts = {}) {
  return open(browser, { ...opts, init: scripts });
}

// LanguageModel: availability, create (with a download monitor), prompt (answers from window.__lm.replies,
// a string as the model's text, an object as its JSON, { error } to fail, { wait } to answer only its
// abort), append and destroy.
export function fakeLanguageModel(opts) {
  const lm = window.__lm = { calls: [], replies: [], sessions: 0 };
  class Session {
    constructor() { this.n = ++lm.sessions; }
    async prompt(input, o) {
      lm.calls.push({ kind: 'prompt', input, schema: o && o.responseConstraint, session: this.n });
      const r = lm.replies.shift();
      if (r == null) throw new Error('no reply left');
      if (r.wait) {
        return new Promise((_, fail) => o.signal && o.signal.addEventListener('abort', () => {
          lm.calls.push({ kind: 'aborted', session: this.n });
          fail(new DOMException('The prompt was aborted.', 'AbortError'));
        }));
      }
      if (r.error) throw Object.assign(new Error(r.error.message), { name: r.error.name || 'Error' });
      return typeof r === 'string' ? r : JSON.stringify(r);
    }
    async append(messages) { lm.calls.push({ kind: 'append', messages, session: this.n }); }
    destroy() { lm.calls.push({ kind: 'destroy', session: this.n }); }
  }
  window.LanguageModel = {
    async availability(options) {
      lm.calls.push({ kind: 'availability', options });
      if (opts.checkFails) throw new Error('no model here');
      return opts.availability;
    },
    async create(options) {
      const { monitor, ...rest } = options;
      lm.calls.push({ kind: 'create', options: rest, monitored: !!monitor });
      if (monitor) {
        const target = new EventTarget();
        monitor(target);
        for (const loaded of opts.progress || []) {
          target.dispatchEvent(Object.assign(new Event('downloadprogress'), { loaded }));
        }
      }
      if (opts.createFails) throw new Error(opts.createFails);
      return new Session();
    },
  };
}

// Speech: recognisers the test drives (result, error, end), a synthesis queue whose utterances end
// only when the test says, the microphone (given with a label, or refused) and the wake lock.
export function fakeSpeech(opts) {
  const ears = window.__ears = { recs: [], spoken: [], cancels: 0, locks: [], mic: [] };
  class Recognition {
    constructor() { ears.recs.push(this); this.aborted = false; this.stopped = false; this.ended = false; }
    start() { this.started = true; setTimeout(() => this.onstart && this.onstart(), 0); }
    stop() { this.stopped = true; setTimeout(() => this.end(), 0); }
    abort() { this.aborted = true; setTimeout(() => this.end(), 0); }
    end() { if (!this.ended) { this.ended = true; if (this.onend) this.onend(); } }
    // list: [[transcript, isFinal], ...]
    result(list, resultIndex = 0) {
      const results = list.map(([transcript, isFinal]) => Object.assign([{ transcript }], { isFinal }));
      if (this.onresult) this.onresult({ resultIndex, results });
    }
    fail(error) { if (this.onerror) this.onerror({ error }); this.end(); }
  }
  delete window.SpeechRecognition;
  delete window.webkitSpeechRecognition;
  if (opts.recognition !== false) window.webkitSpeechRecognition = Recognition;

  const synth = {
    speaking: false, pending: false, queue: [],
    speak(u) {
      ears.spoken.push({ text: u.text, volume: u.volume, lang: u.lang });
      this.queue.push(u);
      this.speaking = true;
    },
    cancel() {
      ears.cancels += 1;
      const q = this.queue;
      this.queue = [];
      this.speaking = false;
      q.forEach((u) => u.onerror && u.onerror({ error: 'canceled' }));
    },
    // Ends every queued utterance, in order, as a browser that reports ends does.
    endAll() {
      const q = this.queue;
      this.queue = [];
      this.speaking = false;
      q.forEach((u) => u.onend && u.onend({}));
    },
  };
  ears.synth = synth;
  Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true });
  window.SpeechSynthesisUtterance = class { constructor(text) { this.text = text; this.volume = 1; this.lang = ''; } };

  const devices = navigator.mediaDevices || {};
  Object.defineProperty(devices, 'getUserMedia', {
    configurable: true,
    value: async (constraints) => {
      ears.mic.push(constraints);
      if (opts.refuse) throw new DOMException('Permission denied', opts.refuse);
      const track = { label: opts.label || '', stopped: false, stop() { this.stopped = true; } };
      ears.track = track;
      return { getAudioTracks: () => [track], getTracks: () => [track] };
    },
  });

  Object.defineProperty(navigator, 'wakeLock', {
    configurable: true,
    value: {
      async request(type) {
        const lock = new EventTarget();
        Object.assign(lock, { type, released: false, async release() { lock.released = true; } });
        ears.locks.push(lock);
        return lock;
      },
    },
  });

  // Hiding and showing the page: window.__hide(true|false).
  let hidden = false;
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState',
    { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  // A browser lets go of the wake lock when the page is hidden.
  window.__hide = (h) => {
    hidden = h;
    if (h) {
      for (const lock of ears.locks.filter((l) => !l.released)) {
        lock.released = true;
        lock.dispatchEvent(new Event('release'));
      }
    }
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

// WebGPU: an adapter with or without "shader-f16", or none; no Prompt API.
export function fakeGpu(opts) {
  delete window.LanguageModel;
  Object.defineProperty(navigator, 'gpu', {
    configurable: true,
    value: {
      requestAdapter: async () => (opts.adapter === false ? null
        : { features: new Set(opts.f16 ? ['shader-f16'] : []) }),
    },
  });
}
