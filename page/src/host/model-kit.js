// The model kit (Transformers.js with ONNX Runtime's WebAssembly build), loaded once for every model the page runs:
// in the app from the app's own files; in a browser from the CDN, run only when its bytes are the release's.
import { HOSTS } from './hosts.js';
import { APP } from './where.js';
import { isObject, str } from '../shared/text.js';

export { downloadProgress, loadKit, unreached, unreachedWords };

// The most threads ONNX Runtime gets: more add little for one small model and take the whole machine.
const KIT_MAX_THREADS = 4;

// The kit: in the app from the app's own files; in a browser from the CDN, run only when its bytes
// are the release's (its subresource-integrity digest). The same holds for ONNX Runtime's WebAssembly
// glue and module, at the version this kit pins.
const ORT_CDN = 'https://' + HOSTS.cdn + '/npm/onnxruntime-web@1.31.0-dev.20260914-8d85527a0/dist/';
const KIT = Object.freeze({
  app: 'demo/lm/transformers.min.js',
  wasm: { mjs: 'demo/lm/ort-wasm-simd-threaded.asyncify.mjs', wasm: 'demo/lm/ort-wasm-simd-threaded.asyncify.wasm' },
  cdn: 'https://' + HOSTS.cdn + '/npm/@huggingface/transformers@4.3.1/dist/transformers.min.js',
  integrity: 'sha384-AFNtlNOt2vbygtlRCUX2TDgkE+EyonjbCLxAfqezYwJJDVlozUhg+yKs4cPwyjHR',
  cdnWasm: {
    mjs: {
      url: ORT_CDN + 'ort-wasm-simd-threaded.asyncify.mjs',
      integrity: 'sha384-ik7L7J2uXfXmGuWHh3yOUDPpUslz/dJjcvZgdX5hcItLjxlkEpUF7mpCcATr3Dg8',
    },
    wasm: {
      url: ORT_CDN + 'ort-wasm-simd-threaded.asyncify.wasm',
      integrity: 'sha384-JuzrCV6BUmTUbsgNhgU94qo0vZ4l3w0VqgQAKPm0La2hXL9kmv8P9pGenfsWJY9c',
    },
  },
});

const kit = { lib: null };
const pageUrl = (path) => new URL(path, location.href).href;

// In a browser the kit comes from the CDN: fetched with its digest (a changed file is refused),
// then run from those same bytes.
function checkedBytes(url, integrity) {
  return fetch(url, { integrity: integrity, mode: 'cors', credentials: 'omit' }).then((r) => {
    if (!r.ok) throw new Error('the model kit didn\'t download (' + r.status + ')');
    return r.blob();
  });
}

function checkedImport(url, integrity) {
  return checkedBytes(url, integrity).then((bytes) => {
    const module = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
    return import(module).finally(() => URL.revokeObjectURL(module));
  });
}

// ONNX Runtime gets the checked bytes themselves: the module as bytes, and the glue as a blob of them
// (kept for the page's life: the runtime imports it when the first model is put in memory). With no
// address for the module, neither the runtime nor the kit fetches anything of their own.
function checkedRuntime() {
  const { mjs, wasm } = KIT.cdnWasm;
  return Promise.all([
    checkedBytes(mjs.url, mjs.integrity),
    checkedBytes(wasm.url, wasm.integrity).then((b) => b.arrayBuffer()),
  ]).then(([glue, binary]) => ({
    mjs: URL.createObjectURL(new Blob([glue], { type: 'text/javascript' })),
    binary: binary,
  }));
}

function loadKit() {
  if (kit.lib) return Promise.resolve(kit.lib);
  if (!APP) {
    return checkedImport(KIT.cdn, KIT.integrity).then((lib) => checkedRuntime().then((runtime) => {
      Object.assign(lib.env.backends.onnx.wasm, { wasmPaths: { mjs: runtime.mjs }, wasmBinary: runtime.binary });
      kit.lib = lib;
      return lib;
    }));
  }
  return import(pageUrl(KIT.app)).then((lib) => {
    // In the app nothing that runs comes from elsewhere: the WebAssembly runtime is the app's too.
    Object.assign(lib.env.backends.onnx.wasm, {
      wasmPaths: { mjs: pageUrl(KIT.wasm.mjs), wasm: pageUrl(KIT.wasm.wasm) },
      numThreads: kitThreads(),
    });
    kit.lib = lib;
    return lib;
  });
}

// Threads need SharedArrayBuffer, which the app turns on for its own page only; ONNX Runtime itself would
// count on it only in a cross-origin isolated page, so the number is given. Without it, one thread.
function kitThreads() {
  if (typeof SharedArrayBuffer !== 'function') return 1;
  return Math.max(1, Math.min(KIT_MAX_THREADS, navigator.hardwareConcurrency || 1));
}

// The kit's progress callback for a download: each new whole per cent of every file's bytes, against the size known
// beforehand (`bytes`) until the kit knows them all, goes to `onPercent`; at most 99 (putting it in memory is last).
function downloadProgress(bytes, onPercent) {
  const files = {};
  let last = -1;
  return (p) => {
    if (!isObject(p) || p.status !== 'progress' || !p.file || !p.total) return;
    files[p.file] = { loaded: Number(p.loaded) || 0, total: Number(p.total) || 0 };
    const sum = (k) => Object.values(files).reduce((s, f) => s + f[k], 0);
    const pc = Math.min(99, Math.floor(sum('loaded') / Math.max(sum('total'), bytes) * 100));
    if (pc !== last) onPercent(last = pc);
  };
}

// A download that failed because the network could not be reached, not for want of room or memory: the browser's
// own words for a request that never got an answer (Chromium's, WebKit's, Firefox's), or no network at all.
const NO_ANSWER = new RegExp('^(?:' + ['failed to fetch', 'load failed',
  'networkerror when attempting to fetch resource', 'the network connection was lost',
  'could not connect to the server'].join('|') + ')\\.?$', 'i');

function unreached(e) {
  if (navigator.onLine === false) return true;
  return !!e && e.name === 'TypeError' && NO_ANSWER.test(str(e.message).trim());
}

// The words for it: where the model comes from could not be reached, and what to do.
const unreachedWords = (name) => name + ' couldn\'t be downloaded: Hugging Face, where it comes from, couldn\'t be ' +
  'reached. Check the connection to the internet, and try again.';
