// A model server of the user's own, speaking the OpenAI-compatible Chat Completions API: its streamed turns.
import { parseUrl } from '../addresses.js';
import { inputOf, isIndex, readEvents } from './claude-stream.js';
import { bodyText, claude, failure } from './claude.js';
import { conversationTurn } from './conversation.js';
import { systemPrompt } from './prompt.js';
import { answererChanged } from './stopping.js';
import { pageTools } from './tools.js';
import { KEYS, store } from '../../shared/storage.js';
import { clip, errText, isObject, list, own, str, uid } from '../../shared/text.js';

export {
  connecting, keepServer,
  SERVER_ADDRESS, LIST_MS, TEST_MS, server, serverOn, connectedAI, modelName, serverHost, patient, serverCall,
  serverError, serverTurn, serverForget
};

// A model server of the user's own: any server with an OpenAI-compatible Chat Completions API, on this
// computer, on their network or hosted. Its turns go as Claude's do, with the same conversation, prompt
// and tools (given as functions), its answer streamed in the API's `data:` chunks. Its key, when it needs
// one, goes only to that server.
const SERVER_ADDRESS = 'http://127.0.0.1:11434/v1';
const LIST_MS = 10000;  // for the server's list of models
const TEST_MS = 60000;  // for the test request, which may first have to load the model
const SILENT_MS = 120000;  // a turn whose server stays silent this long is given up

function keptServer() {
  const s = store(KEYS.modelServer);
  const fine = isObject(s) && typeof s.address === 'string' && typeof s.model === 'string' && s.address && s.model;
  return fine ? { address: s.address, model: s.model, key: str(s.key) } : { address: '', model: '', key: '' };
}

// `tools` turns false for a server that refuses them; `pending` is a connection being made (its address,
// key and models, between the two sheets), kept nowhere.
const server = Object.assign({ talk: [], system: '', tools: true, pending: null, queue: Promise.resolve() },
  keptServer());
const serverOn = () => !!server.model;

// A connection being made (its address, key and models), or none.
const connecting = (pending) => { server.pending = pending; };

// A server connected: a new conversation, with the page's tools until it refuses them. Kept, with its key.
function keepServer(p) {
  Object.assign(server, { address: p.address, key: p.key, model: p.model, talk: [], system: '', tools: true,
    pending: null });
  store(KEYS.modelServer, Object.assign({ address: p.address, model: p.model }, p.key ? { key: p.key } : {}));
  answererChanged();
}
const connectedAI = () => !!claude.key || serverOn();

// A model's id as people say it: without a publisher's folder in front or a ":latest" tag.
const modelName = (id) => str(id).split('/').pop().replace(/:latest$/, '') || str(id);
const serverHost = (address) => { const u = parseUrl(address); return u ? u.host : str(address); };
const serverVoice = () => ({ name: modelName(server.model), means: 'model server', search: false });

// The page's tools as the API's functions.
const functions = () => pageTools().map((t) =>
  ({ type: 'function', function: { name: t.name, description: t.description, parameters: t.input_schema } }));

// A wait that gives up: `signal` aborts once `ms` pass without `wait()` being called again.
function patient(ms) {
  const abort = new AbortController();
  const w = { signal: abort.signal, late: false, timer: 0 };
  w.wait = () => {
    clearTimeout(w.timer);
    w.timer = setTimeout(() => { w.late = true; abort.abort(); }, ms);
  };
  w.stop = () => clearTimeout(w.timer);
  w.wait();
  return w;
}

// The key goes in this header, to this server only. A request that cannot be made fails with status 0.
function serverCall(address, key, path, init, watch) {
  const headers = init.body ? { 'content-type': 'application/json' } : {};
  if (key) headers.authorization = 'Bearer ' + key;
  return fetch(address + path, Object.assign({ headers: headers, signal: watch.signal }, init)).catch((e) => {
    const f = failure(0, (e && e.message) || 'no connection', key);
    f.late = watch.late;
    throw f;
  });
}

// An error body as such servers write it: the API's error.message, else a plain `error`, `message` or
// `detail` text, else the body itself. A refusal that names the tools means the model goes without.
const ERROR_WORDS = [(j) => isObject(j.error) && j.error.message, (j) => j.error, (j) => j.message, (j) => j.detail];

function serverError(status, body, key) {
  let said = '';
  try {
    const j = JSON.parse(body);
    if (isObject(j)) said = ERROR_WORDS.map((f) => f(j)).find((w) => typeof w === 'string' && w) || '';
  } catch (e) { /* not JSON: the text itself */ }
  const e = failure(status, said || body, key);
  e.noTools = [400, 422, 500].includes(status) && /tool/i.test(e.message);
  return e;
}

// One response as it streams in: its words, its tool calls gathered by index (the id, the name and the
// arguments each come in pieces), why it stopped. Reasoning some servers send apart is not the answer.
// A piece equal to all there is so far (servers that repeat an id or a name in every chunk) adds nothing.
const grown = (so, piece) => (typeof piece !== 'string' || !piece || piece === so ? so : so + piece);

function callPiece(r, t, at) {
  if (!isObject(t)) return;
  const i = Number.isInteger(t.index) ? t.index : at;
  const f = isObject(t.function) ? t.function : {};
  const c = r.calls.get(i) || { id: '', name: '', args: '' };
  r.calls.set(i, c);
  c.id = grown(c.id, t.id);
  c.name = grown(c.name, f.name);
  c.args += typeof f.arguments === 'string' ? f.arguments : isObject(f.arguments) ? JSON.stringify(f.arguments) : '';
}

function chunkIn(r, chunk) {
  if (!isObject(chunk)) return;
  if (chunk.error != null) {
    const code = Number(isObject(chunk.error) && chunk.error.code);
    if (!r.failed) r.failed = serverError(code >= 400 && code < 600 ? code : 500, JSON.stringify(chunk), r.key);
    return;
  }
  const choice = list(chunk.choices).find(isObject);
  if (!choice) return;
  const d = isObject(choice.delta) ? choice.delta : isObject(choice.message) ? choice.message : {};
  if (typeof d.content === 'string' && d.content) {
    r.text += d.content;
    r.onText(d.content);
  }
  list(d.tool_calls).forEach((t, at) => callPiece(r, t, at));
  if (choice.finish_reason) r.stop = str(choice.finish_reason);
}

const jsonOf = (text) => { try { return JSON.parse(text); } catch (e) { return null; } };

function serverReply(r) {
  const calls = Array.from(r.calls.keys()).filter(isIndex).sort((a, b) => a - b).map((i) => r.calls.get(i))
    .filter((c) => c.name).map((c) => ({ id: c.id || uid('call_'), name: c.name, input: inputOf(c.args).input }));
  return { text: r.text, calls: calls, stop: r.stop };
}

// One streamed request; a server silent for too long, before or during its answer, is given up.
async function serverMessage(onText) {
  const { address, key, model } = server;
  const body = { model: model, stream: true,
    messages: [{ role: 'system', content: server.system || systemPrompt(serverVoice()) }].concat(server.talk) };
  if (server.tools) body.tools = functions();
  const watch = patient(SILENT_MS);
  try {
    const response = await serverCall(address, key, '/chat/completions',
      { method: 'POST', body: JSON.stringify(body) }, watch);
    if (!response.ok) throw serverError(response.status, await bodyText(response), key);
    const r = { onText, key, text: '', calls: new Map(), stop: null, failed: null };
    const apply = (chunk) => { watch.wait(); chunkIn(r, chunk); };
    if (/json/i.test(response.headers.get('content-type') || '')) {
      apply(jsonOf(await bodyText(response)));   // not streamed after all
    } else {
      await readEvents(response, apply, key);
    }
    if (r.failed) throw r.failed;
    return serverReply(r);
  } catch (e) {
    if (watch.late && isObject(e)) e.late = true;
    throw e;
  } finally {
    watch.stop();
  }
}

// A server that refuses the tools is asked again without them, and goes without from then on, said once.
function serverRequest(onText) {
  return serverMessage(onText).catch((e) => {
    if (!e.noTools || !server.tools) throw e;
    server.tools = false;
    onText('(' + modelName(server.model) + " can't use tools on this server, so it answers in words only.)\n\n");
    return serverMessage(onText);
  });
}

// Chat Completions' finish reasons, in the words a turn's ending is chosen by.
const SERVER_STOPS = { stop: 'end_turn', length: 'max_tokens', content_filter: 'refusal', tool_calls: 'tool_use' };

const SERVER_TURNS = {
  state: server,
  on: () => serverOn() && !claude.key,
  who: () => modelName(server.model) || 'The model',
  prompt: () => systemPrompt(serverVoice()),
  request: serverRequest,
  step: (reply) => ({
    kept: Object.assign({ role: 'assistant', content: reply.text }, reply.calls.length ? {
      tool_calls: reply.calls.map((c) => ({
        id: c.id, type: 'function', function: { name: c.name, arguments: JSON.stringify(c.input) },
      })),
    } : {}),
    again: false,
    uses: reply.calls,
    stop: own(SERVER_STOPS, reply.stop) ? SERVER_STOPS[reply.stop] : reply.stop,
  }),
  results: (results) => results.map((r) => ({ role: 'tool', tool_call_id: r.tool_use_id, content: r.content })),
  closing: (text) => ({ role: 'assistant', content: text }),
  trouble: (e, key) => serverTrouble(e, key),
};

function serverTurn(text, you, uts, id, since) {
  return conversationTurn(SERVER_TURNS, text, you, uts, id, since);
}

// A turn's errors in words, by status. A refused key disconnects the server (unless it changed meanwhile).
const SERVER_TROUBLE = {
  401: (m, key) => serverRefused(m, key),
  403: (m, key) => serverRefused(m, key),
  404: (m) => 'The model server has no model called “' + server.model + '” any more (' + m + ').',
  429: (m) => 'The model server takes no more for now (' + m + '). Try again in a minute.',
  503: () => 'The model server is busy right now. Try again in a moment.',
  0: (m, key, e) => (e.late
    ? 'The model server said nothing for ' + SILENT_MS / 60000 + ' minutes, so I stopped waiting.'
    : "I couldn't reach the model server (" + m + ').'),
};

function serverRefused(m, key) {
  if (serverOn() && server.key === key) serverForget();
  return "The model server didn't accept the request (" + m + "), so I've disconnected it. " +
    'Type / and choose Connect a model server to connect it again, with a working key.';
}

function serverTrouble(e, key) {
  const m = clip(errText(e), 200);
  const status = e && e.status;
  return own(SERVER_TROUBLE, status) ? SERVER_TROUBLE[status](m, key, e) : 'The model server said: ' + m;
}

function serverForget() {
  Object.assign(server, { address: '', model: '', key: '', talk: [], system: '', tools: true, pending: null });
  store(KEYS.modelServer, null);
  answererChanged();
}
