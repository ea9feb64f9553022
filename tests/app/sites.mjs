// The local websites the app tests show in the site view, on loopback. Every request is
// logged with the user agent that made it, so a test can tell the views apart.
import http from 'node:http';
import { makeTinyModel } from '../fixtures/tiny-model.mjs';
import { makeTinyMoonshine } from '../fixtures/tiny-moonshine.mjs';

export const MAGENTA = [255, 0, 255];

const pages = {
  '/magenta.html': '<!doctype html><title>Magenta</title><body style="margin:0;background:#ff00ff"></body>',
  '/title.html': `<!doctype html><title>First</title><body>
    <script>setTimeout(() => { document.title = 'Second'; }, 50);</script>`,
  // What a site can reach of the shell: it reports in its title.
  '/probe.html': `<!doctype html><body><script>
    const handlers = window.webkit && window.webkit.messageHandlers;
    document.title = JSON.stringify({ bridge: typeof window.shellBridge,
      handler: typeof (handlers && handlers.tolvaneShell), shared: typeof SharedArrayBuffer });
  </script>`,
  // Two videos and an audio element whose calls and settings are reported in the title.
  '/media.html': `<!doctype html><body style="margin:0">
    <video id="v1"></video><video id="v2"></video><audio id="a1"></audio>
    <div style="height:5000px"></div><script>
    const state = { play: [], pause: [], y: 0 };
    const report = () => {
      const media = [...document.querySelectorAll('video, audio')];
      state.volume = media.map((m) => m.volume);
      state.muted = media.map((m) => m.muted);
      state.y = Math.round(scrollY);
      state.h = innerHeight;  // the view may be resized after the page loads
      document.title = JSON.stringify(state);
    };
    for (const verb of ['play', 'pause']) {
      HTMLMediaElement.prototype[verb] = function () { state[verb].push(this.id); report(); return Promise.resolve(); };
    }
    for (const m of document.querySelectorAll('video, audio')) m.addEventListener('volumechange', report);
    addEventListener('scroll', report);
    report();
  </script>`,
  // A cross-origin frame inside the app's page trying the shell's message handler.
  '/frame.html': `<!doctype html><body><script>
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers.tolvaneShell;
    const tries = [
      JSON.stringify({ command: 'show_site', args: { url: 'https://example.com/', x: 0, y: 0, w: 9, h: 9 } }),
      JSON.stringify({ secret: '0'.repeat(32), command: 'about', args: {} }),
      'about',
    ];
    Promise.all(tries.map((t) => handler ? handler.postMessage(t).then(String, (e) => 'rejected: ' + e) : 'no handler'))
      .then((answers) => parent.postMessage({ bridge: typeof window.shellBridge, answers }, '*'));
  </script>`,
  // Frames of the kinds sites use, each saying it loaded; the title lists those that did.
  '/frames.html': `<!doctype html><body><script>
    const loaded = [];
    addEventListener('message', (e) => { loaded.push(e.data); document.title = 'frames ' + loaded.sort().join(','); });
    const say = (kind) => '<script>parent.postMessage("' + kind + '", "*")</' + 'script>';
    const data = document.createElement('iframe');
    data.src = 'data:text/html,' + encodeURIComponent(say('data'));
    const srcdoc = document.createElement('iframe');
    srcdoc.srcdoc = say('srcdoc');
    const blob = document.createElement('iframe');
    blob.src = URL.createObjectURL(new Blob([say('blob')], { type: 'text/html' }));
    document.body.append(data, srcdoc, blob);
  </script>`,
  // A site's own play() with sound, without a click: the title says how it went.
  '/autoplay.html': `<!doctype html><body><audio src="/tone.wav"></audio><script>
    document.querySelector('audio').play().then(() => { document.title = 'played'; },
      (e) => { document.title = 'refused ' + e.name; });
  </script>`,
  '/popup.html': '<!doctype html><title>Popup</title>',
  // Were it ever shown, its script would ask for /ran.
  '/away.html': '<!doctype html><title>Away</title><script>fetch("/ran")</script>',
  '/opened.html': '<!doctype html><title>Opened</title>',
};

// Two seconds of a quiet 440 Hz tone, 8 kHz mono 16-bit PCM.
function tone() {
  const rate = 8000, samples = rate * 2;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0); wav.writeUInt32LE(36 + samples * 2, 4); wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16); wav.writeUInt16LE(1, 20); wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24); wav.writeUInt32LE(rate * 2, 28); wav.writeUInt16LE(2, 32); wav.writeUInt16LE(16, 34);
  wav.write('data', 36); wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) wav.writeInt16LE(Math.round(3000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + i * 2);
  return wav;
}
// A tiny text-generation model, where Hugging Face would serve it: /models/tiny/resolve/main/...
export const TINY_MODEL = 'models/tiny';
const MODEL_PATH = `/${TINY_MODEL}/resolve/main/`;
const tiny = makeTinyModel();
// A tiny speech model of the better ear's architecture, where Hugging Face serves Moonshine: whatever it hears,
// it writes MOONSHINE_SAYS.
export const MOONSHINE_SAYS = 'write my sister a birthday message';
const MOONSHINE_PATH = '/onnx-community/moonshine-tiny-ONNX/resolve/main/';
const moonshine = makeTinyMoonshine({ says: MOONSHINE_SAYS });

// A model server with an OpenAI-compatible API under /v1, stuck repeating itself: its one model's answers
// stream "and so on " until the page hangs up. `model` counts the answers asked for and those let go.
const CORS = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'authorization, content-type' };
function modelServer(req, res, path, model) {
  if (req.method === 'OPTIONS') return res.writeHead(204, CORS), res.end();
  if (path === '/v1/models') {
    res.writeHead(200, { 'content-type': 'application/json', ...CORS });
    return res.end(JSON.stringify({ object: 'list', data: [{ id: 'looping', object: 'model' }] }));
  }
  model.asked++;
  res.writeHead(200, { 'content-type': 'text/event-stream', ...CORS });
  const piece = (delta) => res.write(`data: ${JSON.stringify({ choices: [{ index: 0, delta, finish_reason: null }] })}\n\n`);
  piece({ role: 'assistant', content: '' });
  const again = setInterval(() => piece({ content: 'and so on ' }), 100);
  res.on('close', () => { clearInterval(again); model.letGo++; });
}

export async function startSites() {
  const log = [];
  const model = { asked: 0, letGo: 0 };
  const server = http.createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    log.push({ path, agent: req.headers['user-agent'] || '' });
    if (path.startsWith('/v1/')) return modelServer(req, res, path, model);
    const modelFile = (path.startsWith(MODEL_PATH) && tiny[path.slice(MODEL_PATH.length)]) ||
      (path.startsWith(MOONSHINE_PATH) && moonshine[path.slice(MOONSHINE_PATH.length)]);
    if (modelFile) {
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'access-control-allow-origin': '*' });
      return res.end(modelFile);
    }
    if (path === '/report.bin') {
      res.writeHead(200, { 'content-type': 'application/octet-stream',
        'content-disposition': 'attachment; filename="report.bin"' });
      return res.end(Buffer.alloc(2048, 7));
    }
    if (path === '/tone.wav') {
      res.writeHead(200, { 'content-type': 'audio/wav' });
      return res.end(tone());
    }
    if (path === '/broken.bin') {
      // Promises more than it sends, then hangs up: the download fails.
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': '100000',
        'content-disposition': 'attachment; filename="broken.bin"' });
      res.write(Buffer.alloc(10));
      return setTimeout(() => res.socket.destroy(), 100);
    }
    const page = pages[path];
    res.writeHead(page ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    res.end(page || 'not here');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;
  return {
    origin: `http://127.0.0.1:${port}`,
    log,
    model,
    // Requests for `path` made by the site view (it names itself a Mac).
    fromSite: (path) => log.filter((e) => e.path === path && e.agent.includes('Macintosh')).length,
    fromMain: (path) => log.filter((e) => e.path === path && !e.agent.includes('Macintosh')).length,
    close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  };
}
