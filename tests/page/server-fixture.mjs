// A stand-in for a model server with an OpenAI-compatible API: a real HTTP server on loopback, on a port
// of its own, so the page reaches it across origins as it reaches a local server. It lists its models,
// answers CORS preflights (unless told to refuse the page's origin), asks for a key when given one, and
// streams its `data:` chunks in pieces of the sizes a test asks for. The page opens with Claude's fixture,
// which records every request the page makes.
import http from 'node:http';
import { before, beforeEach, after } from 'node:test';
import { pieces, withBody } from './claude-fixture.mjs';

export const RECORD = 'tolvane-demo-model-server';
export const SERVER_KEY = 'sk-local-Tolvane-Test-Key-41d2';

const pause = (ms) => new Promise((wake) => setTimeout(wake, ms));

// Chunks as the API streams them.
const chunkOf = (delta, finish = null) => ({ id: 'chatcmpl-1', object: 'chat.completion.chunk', model: 'm',
  choices: [{ index: 0, delta, finish_reason: finish }] });
export const chunk = {
  role: () => chunkOf({ role: 'assistant', content: '' }),
  text: (content) => chunkOf({ content }),
  reasoning: (reasoning_content) => chunkOf({ reasoning_content }),
  // Ollama's and OpenRouter's name for the thinking field.
  thought: (reasoning) => chunkOf({ reasoning }),
  // One piece of tool call `index`: any of id, name and arguments.
  call: (index, { id, name, args } = {}) => chunkOf({ tool_calls: [{ index, ...(id ? { id, type: 'function' } : {}),
    function: { ...(name != null ? { name } : {}), ...(args != null ? { arguments: args } : {}) } }] }),
  finish: (reason = 'stop') => chunkOf({}, reason),
};
export const answer = (...texts) => [chunk.role(), ...texts.map(chunk.text), chunk.finish()];
// Whole tool calls, each cut into pieces: [id, name, args] with the args sent in two halves.
export const calling = (...calls) => [chunk.role(), ...calls.flatMap(([id, name, args], i) => {
  const half = Math.ceil(args.length / 2);
  return [chunk.call(i, { id, name: name.slice(0, 3) }), chunk.call(i, { name: name.slice(3), args: args.slice(0, half) }),
    chunk.call(i, { args: args.slice(half) })];
}), chunk.finish('tool_calls')];

// Tool calls as each kind of server streams them, from [id, name, args] each.
export const callsAs = {
  // OpenAI (and vLLM): one index per call, its id and name first, its arguments in pieces after.
  openai: (...calls) => calls.flatMap(([id, name, args], i) => {
    const half = Math.ceil(args.length / 2);
    return [chunk.call(i, { id, name, args: '' }), chunk.call(i, { args: args.slice(0, half) }),
      chunk.call(i, { args: args.slice(half) })];
  }),
  // Ollama: each call whole in a chunk of its own, every one with index 0.
  ollama: (...calls) => calls.map(([id, name, args]) => chunk.call(0, { id, name, args })),
  // llama.cpp: the calls whole, each with its own index, together in one chunk.
  llamacpp: (...calls) => [chunkOf({ tool_calls: calls.map(([id, name, args], index) =>
    ({ index, id, type: 'function', function: { name, arguments: args } })) })],
};

// Thinking as each kind of server streams it before the words: inside the words in <think> tags, cut
// across pieces (Ollama's and llama.cpp's older way), or in a field of its own.
export const thinkingAs = {
  tags: (thought) => ['<th', 'ink>\n' + thought.slice(0, 5), thought.slice(5) + '\n</thi', 'nk>\n\n'].map(chunk.text),
  reasoning_content: (thought) => [chunk.reasoning(thought)],
  reasoning: (thought) => [chunk.thought(thought)],
};

// A stream that never ends: `piece` every `ms` until the connection is closed, with a keep-alive between.
// `sent` counts what it wrote.
export const endless = (piece, ms = 20) => ({ kind: 'endless', piece, ms, sent: 0 });

export const sseText = (chunks) => chunks.map((c) => (typeof c === 'string' ? c : 'data: ' + JSON.stringify(c) + '\n\n')).join('');

// Replies a test scripts, one per POST, in order:
//   stream(chunks, { pieces, delay, gate, gateAt, cut, done })  a 200 stream ending in "[DONE]" (unless
//                        `done` is false); `gate` (a promise) holds the chunks from `gateAt` on back until
//                        it settles; `cut` (a promise): once it settles the connection is cut, nothing more sent
//   status(code, body)   an error answer (body JSON or text)
//   silent()             a request never answered
//   endless(piece, ms)   a 200 stream that never ends: the piece (or, when null, only keep-alives) every `ms`
export const stream = (chunks, options = {}) => ({ kind: 'stream', chunks, ...options });
export const status = (code, body) => ({ kind: 'status', code, body });
export const silent = () => ({ kind: 'silent' });
export const completion = () => status(200, { id: 'c', object: 'chat.completion', choices: [{ index: 0, message: { role: 'assistant', content: 'Hi' }, finish_reason: 'length' }] });
export const apiError = (code, message) => status(code, { error: { message, type: 'invalid_request_error', code: null } });

async function writeStream(res, reply, cors) {
  res.writeHead(200, { ...cors, 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
  const all = reply.done === false ? reply.chunks : [...reply.chunks, 'data: [DONE]\n\n'];
  const at = reply.gate ? reply.gateAt : all.length;
  const send = async (text) => {
    for (const piece of pieces(Buffer.from(text), reply.pieces || 'random')) {
      if (res.destroyed) return;
      res.write(piece);
      await pause(reply.delay ?? 2);
    }
  };
  if (reply.cut) {
    await send(sseText(reply.chunks));
    await reply.cut;
    res.socket.destroy();
    return;
  }
  await send(sseText(all.slice(0, at)));
  if (reply.gate) { await reply.gate; await send(sseText(all.slice(at))); }
  res.end();
}

async function writeEndless(res, reply, cors) {
  res.writeHead(200, { ...cors, 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
  res.write(sseText([chunk.role()]));
  while (!res.destroyed && !res.writableEnded) {
    res.write(reply.piece == null ? ': keep-alive\n\n' : sseText([chunk.text(reply.piece), ': keep-alive\n\n']));
    reply.sent += 1;
    await pause(reply.ms);
  }
}

function write(res, reply, cors) {
  if (reply.kind === 'stream') return writeStream(res, reply, cors);
  if (reply.kind === 'endless') return writeEndless(res, reply, cors);
  if (reply.kind === 'silent') return undefined;
  const text = typeof reply.body === 'string';
  res.writeHead(reply.code, { ...cors, 'content-type': text ? 'text/plain' : 'application/json' });
  res.end(text ? reply.body : JSON.stringify(reply.body));
}

// The server. `settings` may be changed at any time: `cors` (false: no CORS headers, so the browser
// refuses the page's origin), `key` (a key it asks for), `models` (its list's ids) or `list` (a reply
// in place of the list).
export async function fakeServer() {
  const requests = [];
  const replies = [];
  const fresh = () => ({ cors: true, key: '', models: ['library/llama3.2:latest', 'qwen2.5:7b'], list: null });
  const settings = fresh();
  const server = http.createServer(withBody((req, res, body) => {
    const request = { method: req.method, path: req.url, headers: req.headers, body, closed: false };
    requests.push(request);
    res.on('close', () => { request.closed = true; });
    const cors = settings.cors ? { 'access-control-allow-origin': '*' } : {};
    if (req.method === 'OPTIONS') {
      res.writeHead(204, settings.cors ? { ...cors, 'access-control-allow-methods': 'GET, POST, OPTIONS',
        'access-control-allow-headers': req.headers['access-control-request-headers'] || '' } : {});
      return res.end();
    }
    if (settings.key && req.headers.authorization !== 'Bearer ' + settings.key) {
      const given = (req.headers.authorization || '').slice(7);
      return write(res, apiError(401, given ? 'Incorrect API key provided: ' + given : "You didn't provide an API key."), cors);
    }
    if (req.method === 'GET' && req.url === '/v1/models') {
      return write(res, settings.list || status(200, { object: 'list', data: settings.models.map((id) => ({ id, object: 'model', owned_by: 'me' })) }), cors);
    }
    if (req.method === 'POST' && req.url === '/v1/chat/completions') {
      return write(res, replies.shift() || apiError(500, 'nothing scripted'), cors);
    }
    write(res, status(404, '404 page not found'), cors);
  }));
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const address = `http://127.0.0.1:${server.address().port}/v1`;
  return {
    address,
    port: server.address().port,
    settings,
    requests,
    posts: () => requests.filter((r) => r.method === 'POST'),
    reply: (...r) => { replies.push(...r); },
    reset: () => { replies.length = 0; requests.length = 0; Object.assign(settings, fresh()); },
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  };
}

// The server shared by a file's tests: started before the first, reset before each and closed after the
// last. It is filled in once it listens.
export function sharedServer() {
  const server = {};
  before(async () => { Object.assign(server, await fakeServer()); });
  beforeEach(() => server.reset());
  after(() => server.close());
  return server;
}

// The kept record of a server already connected before the page loads.
export const connectedTo = (server, model = 'library/llama3.2:latest', key) => ({ [RECORD]: { address: server.address, model, ...(key ? { key } : {}) } });
