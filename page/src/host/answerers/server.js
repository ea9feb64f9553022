// A model server of the user's own, speaking the OpenAI-compatible Chat Completions API: its streamed turns.
import { parseUrl } from '../addresses.js';
import { inputOf, readEvents } from './claude-stream.js';
import { bodyText, bodyWords, claudeOn, failure } from './claude.js';
import { conversationTurn, resumeTalk } from './conversation.js';
import { systemPrompt } from './prompt.js';
import { patient, retrying, silentWords, watched } from './streaming.js';
import { answererChanged } from './turn.js';
import { THINKS_UNOPENED, thinkingFilter } from './thinking.js';
import { pageTools } from './tools.js';
import { KEYS, keyFor, store } from '../../shared/storage.js';
import { isObject, list, own, str, uid } from '../../shared/text.js';

export {
  connecting, keepServer, recallServer,
  SERVER_ADDRESS, LIST_MS, TEST_MS, server, serverOn, modelName, serverHost, serverCall, answersAt, originWords,
  noCreditWords, serverError, serverAnswerer, serverForget
};

// A model server of the user's own: any server with an OpenAI-compatible Chat Completions API, on this
// computer, on their network or hosted. Its turns go as Claude's do, with the same conversation, prompt
// and tools (given as functions), its answer streamed in the API's `data:` chunks. Its key, when it needs
// one, goes only to that server.
const SERVER_ADDRESS = 'http://127.0.0.1:11434/v1';
const LIST_MS = 10000;  // for the server's list of models
const TEST_MS = 60000;  // for the test request, which may first have to load the model
// The most a reply may be, thinking included: a model that goes on and on stops there, unless its server
// allows less.
const MAX_TOKENS = 8192;

// The server as kept, without its key, which each request reads from where it is kept. `connection` marks the one
// connected (null while none is), so an answer refused after another was connected leaves that one be.
function keptServer(was) {
  const s = store(KEYS.modelServer);
  const fine = isObject(s) && typeof s.address === 'string' && typeof s.model === 'string' && s.address && s.model;
  return fine ? { address: s.address, model: s.model, connection: was || {} }
    : { address: '', model: '', connection: null };
}

// `tools` turns false for a server that refuses them; `unopened` turns true once its model's answer closed a
// thinking it never opened (its template opens it), so later answers begin inside their thinking; `limit` is
// the name its API gives the length limit (newer OpenAI models want max_completion_tokens) and `maxTokens` the
// limit asked for (null: none of the page's own, for a server that stops where its context ends); `pending`
// is a connection being made (its address, key and models, between the two sheets), kept nowhere.
const FRESH = () => ({ talk: [], system: '', tools: true, unopened: false, limit: 'max_tokens', maxTokens: MAX_TOKENS,
  pending: null });
const server = Object.assign(FRESH(), { queue: Promise.resolve() }, keptServer(null));
const serverOn = () => !!server.model;

// The server as kept, read again once the app's settings are in (the page may load before them).
function recallServer() { Object.assign(server, keptServer(server.connection)); }

// A connection being made (its address, key and models), or none.
const connecting = (pending) => { server.pending = pending; };

// A server connected: a new conversation, with the page's tools until it refuses them, and the limit's
// name its test request was taken with. Kept, with its key (which the page then holds no more).
function keepServer(p) {
  Object.assign(server, FRESH(),
    { address: p.address, model: p.model, connection: {}, limit: p.limit || 'max_tokens' });
  store(KEYS.modelServer, Object.assign({ address: p.address, model: p.model }, p.key ? { key: p.key } : {}));
  answererChanged();
}

// A model's id as people say it: without a publisher's folder in front or a ":latest" tag.
const modelName = (id) => str(id).split('/').pop().replace(/:latest$/, '') || str(id);
const serverHost = (address) => { const u = parseUrl(address); return u ? u.host : str(address); };
const serverVoice = () =>
  ({ name: modelName(server.model), means: 'model server', search: false, tools: server.tools });

// The page's tools as the API's functions.
const functions = () => pageTools().map((t) =>
  ({ type: 'function', function: { name: t.name, description: t.description, parameters: t.input_schema } }));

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

// Whether anything answers at the address, when the page may not read what: a request the browser refused
// (the server does not let this page's origin in) against nothing there at all.
async function answersAt(address) {
  const watch = patient(LIST_MS);
  const there = await fetch(address + '/models', { mode: 'no-cors', signal: watch.signal })
    .then(() => true, () => false);
  watch.stop();
  return there;
}

const originWords = (host) => {
  const origin = location.origin;
  return 'The server at ' + host + " is there, but it doesn't let this page (" + origin + ') use it. ' +
    'Allow this origin in its settings: for Ollama, start it with OLLAMA_ORIGINS=' + origin +
    '; other servers call it CORS or allowed origins.';
};

// OpenAI's account with nothing left to spend: a 429 that no wait mends.
const noCreditWords = (m) => 'The account of that key has no credit left (' + m + '). ' +
  'Add credit to it, or connect the server again with another key.';

// An error body as such servers write it: the API's error.message, else a plain `error`, `message` or
// `detail` text, else the body itself.
const ERROR_WORDS = [(j) => isObject(j.error) && j.error.message, (j) => j.error, (j) => j.message, (j) => j.detail];

// How servers say that a model has no tools (Ollama, OpenAI-compatible servers, vLLM, llama.cpp). Any other
// error that names a tool call is about that one call, which the model can make again.
const NO_TOOLS = [
  /\bdoes ?n[o']t support tools\b/i,
  /\btools?(?: use| calling| calls)? (?:is|are) not (?:supported|enabled|available)/i,
  /\bunsupported (?:parameter|field|argument)s?\W+tools\b/i,
  /\btool.?choice\b.*\brequires?\b/i,
  /\btools\b.*\brequires?\b.*--jinja\b/i,
];
const TOOL_CALL = /\b(?:tool|function).?calls?\b/i;

// How servers say the length limit goes by another name (OpenAI's reasoning models: "Unsupported parameter:
// 'max_tokens' is not supported with this model. Use 'max_completion_tokens' instead.").
const OTHER_NAME = /\bnot supported\b.*\bmax_completion_tokens\b|\bunsupported parameter\W+max_tokens\b/i;
// How servers say the reply limit is more than they allow, and what they allow: a number, or null for no
// limit of the page's own where the server stops at what its context leaves (vLLM).
const TOO_LARGE = [
  { says: /\bsupports at most (\d+) completion tokens\b/i, allows: (m) => Number(m[1]) },
  { says: /\bmax(?:imum)?[_ ](?:model_len|context length)\b/i, allows: () => null },
  { says: /\bmax_(?:completion_)?tokens\b.*\b(?:too large|greater than|exceeds?)\b/i, allows: () => null },
];

function allowedTokens(message) {
  for (const t of TOO_LARGE) {
    const m = t.says.exec(message);
    if (m) return { allows: t.allows(m) };
  }
  return null;
}

function serverError(status, body, key) {
  let said = '';
  try {
    const j = JSON.parse(body);
    if (isObject(j)) said = ERROR_WORDS.map((f) => f(j)).find((w) => typeof w === 'string' && w) || '';
  } catch (e) { /* not JSON: the text itself */ }
  const e = failure(status, said || bodyWords(status, body), key);
  const refused = [400, 422, 500].includes(status);
  e.noCredit = status === 429 && /"(?:code|type)"\s*:\s*"insufficient_quota"/.test(str(body));
  e.noTools = refused && NO_TOOLS.some((p) => p.test(e.message));
  e.badCall = refused && !e.noTools && TOOL_CALL.test(e.message);
  e.limitName = status === 400 && OTHER_NAME.test(e.message) ? 'max_completion_tokens' : '';
  e.tooLarge = [400, 422].includes(status) && !e.limitName ? allowedTokens(e.message) : null;
  return e;
}

// One response as it streams in: its words, its tool calls (the id, the name and the arguments each may
// come in pieces), why it stopped. Thinking, in its own field or inside <think> tags, is not the answer.
// A piece equal to all there is so far (servers that repeat a name in every chunk) adds nothing.
const grown = (so, piece) => (typeof piece !== 'string' || !piece || piece === so ? so : so + piece);
const argsText = (a) => (typeof a === 'string' ? a : isObject(a) ? JSON.stringify(a) : '');
const wholeCall = (f, args) => !!(typeof f.name === 'string' && f.name && args.trim() && !inputOf(args).invalid);

// OpenAI sends a call in pieces under one index (the id and the name first, the arguments after) and llama.cpp
// does too; Ollama sends each call whole, all of them with index 0. So a piece with an id other than its
// index's call, or a whole call after a named one, starts a new call whatever its index.
function callPiece(r, t, at) {
  if (!isObject(t)) return;
  const i = Number.isInteger(t.index) ? t.index : at;
  const f = isObject(t.function) ? t.function : {};
  const args = argsText(f.arguments);
  let c = r.open.get(i);
  const id = typeof t.id === 'string' ? t.id : '';
  if (!c || (id && c.id && id !== c.id) || (c.name && wholeCall(f, args))) {
    c = { id: '', name: '', args: '' };
    r.calls.push(c);
    r.open.set(i, c);
  }
  c.id = c.id || id;
  c.name = grown(c.name, f.name);
  c.args += args;
}

function said(r, words) {
  if (!words) return;
  r.text += words;
  r.onText(words);
}

// A chunk's parts; whether it held anything of the answer (words, thinking, calls, the end), which is what
// keeps the silence watch waiting, as keep-alives do not.
function chunkIn(r, chunk) {
  if (!isObject(chunk)) return false;
  if (chunk.error != null) {
    const code = Number(isObject(chunk.error) && chunk.error.code);
    if (!r.failed) r.failed = serverError(code >= 400 && code < 600 ? code : 500, JSON.stringify(chunk), r.key);
    return true;
  }
  const choice = list(chunk.choices).find(isObject);
  if (!choice) return false;
  const d = isObject(choice.delta) ? choice.delta : isObject(choice.message) ? choice.message : {};
  const part = r.think(typeof d.content === 'string' ? d.content : '');
  const thought = part.thought + str(d.reasoning_content) + str(d.reasoning);
  said(r, part.said);
  const calls = list(d.tool_calls);
  calls.forEach((t, at) => callPiece(r, t, at));
  if (choice.finish_reason) r.stop = str(choice.finish_reason);
  return !!(part.said || thought || calls.length || choice.finish_reason);
}

const jsonOf = (text) => { try { return JSON.parse(text); } catch (e) { return null; } };

function serverReply(r) {
  const calls = r.calls.filter((c) => c.name).map((c) => {
    const read = inputOf(c.args);
    return Object.assign({ id: c.id || uid('call_'), name: c.name, input: read.input },
      read.invalid ? { invalid: read.invalid } : {});
  });
  return { text: r.text, calls: calls, stop: r.stop };
}

// A request that got no answer the page may read is told apart: marked `origin` when the server is there but
// refuses this page's origin.
async function unreached(e, address, watch) {
  if (!e.late && !watch.signal.aborted) e.origin = await answersAt(address);
  throw e;
}

// One streamed request; a server silent for too long, before or during its answer, is given up, and
// `signal` aborts it.
async function serverMessage(onText, signal) {
  const { address, model } = server;
  const key = await keyFor(KEYS.modelServer);
  const body = { model: model, stream: true,
    messages: [{ role: 'system', content: server.system || systemPrompt(serverVoice()) }].concat(server.talk) };
  if (server.maxTokens) body[server.limit] = server.maxTokens;
  if (server.tools) body.tools = functions();
  return watched(signal, async (watch) => {
    const response = await serverCall(address, key, '/chat/completions',
      { method: 'POST', body: JSON.stringify(body) }, watch).catch((e) => unreached(e, address, watch));
    if (!response.ok) throw serverError(response.status, await bodyText(response), key);
    const r = { onText, key, text: '', calls: [], open: new Map(), stop: null, failed: null,
      think: thinkingFilter(server.unopened || THINKS_UNOPENED.test(server.model)) };
    const apply = (chunk) => { if (chunkIn(r, chunk)) watch.wait(); };
    if (/json/i.test(response.headers.get('content-type') || '')) {
      apply(jsonOf(await bodyText(response)));   // not streamed after all
    } else {
      await readEvents(response, apply, key);
    }
    if (r.failed) throw r.failed;
    said(r, r.think.end().said);
    if (r.think.unopened) server.unopened = true;
    return serverReply(r);
  });
}

// A request a server refused is asked again, each way at most once: without tools when the model has none (said once,
// and so from then on, its prompt then saying what it can't do); with the length limit under the name its API wants, or
// with what the server allows when the limit was more (both kept for the connection); tools and all when it could not
// read a tool call of the model's own. The words of a failed attempt stay where they are, and the next attempt's begin
// a block of their own.
const RETRIES = [
  { when: (e) => e.noTools && server.tools, note: 'Asked again, without tools',
    change: () => { Object.assign(server, { tools: false }).system = systemPrompt(serverVoice()); },
    says: () => '(' + modelName(server.model) + " can't use tools on this server, so it answers in words only.)\n\n" },
  { when: (e) => e.limitName && e.limitName !== server.limit, note: 'Asked again',
    change: (e) => { server.limit = e.limitName; } },
  { when: (e) => e.tooLarge && e.tooLarge.allows !== server.maxTokens, note: 'Asked again',
    change: (e) => { server.maxTokens = e.tooLarge.allows; } },
  { when: (e) => e.badCall, note: 'A tool call came back garbled, so I asked again' },
];

function serverRequest(onText, promptId, promptAt, from, attempt) {
  return retrying(() => serverMessage(onText, attempt && attempt.signal), RETRIES, onText, attempt);
}

// Chat Completions' finish reasons, in the words a turn's ending is chosen by. A stream that ended without
// one was cut off.
const SERVER_STOPS = { stop: 'end_turn', length: 'max_tokens', content_filter: 'refusal', tool_calls: 'tool_use',
  eos: 'end_turn' };
const stopOf = (reason) => (reason == null ? 'cut' : own(SERVER_STOPS, reason) ? SERVER_STOPS[reason] : reason);

// The kept reply: its words and the calls it made, or none when it was cut off by the length limit, as such
// calls are not run.
const runnable = (reply) => (reply.stop === 'length' ? [] : reply.calls);

// The kept reply: its words and the calls it runs. One with neither is not kept, as servers refuse an
// assistant message with nothing in it (vLLM: "Assistant message must have either content or tool_calls").
function keptOf(reply) {
  const calls = runnable(reply);
  if (!calls.length && !/\S/.test(reply.text)) return null;
  return Object.assign({ role: 'assistant', content: reply.text }, calls.length ? {
    tool_calls: calls.map((c) => ({
      id: c.id, type: 'function', function: { name: c.name, arguments: JSON.stringify(c.input) },
    })),
  } : {});
}

// A turn's errors in words, by status. A refused key disconnects the server (unless it changed meanwhile).
const SERVER_TROUBLE = {
  401: (m, connection) => serverRefused(m, connection),
  403: (m, connection) => serverRefused(m, connection),
  404: (m) => 'The model server has no model called “' + server.model + '” any more (' + m + ').',
  429: (m, connection, e) => (e.noCredit ? noCreditWords(m)
    : 'The model server takes no more for now (' + m + '). Try again in a minute.'),
  502: (m) => 'The proxy in front of the model server got no answer from it (' + m + '). Is the server running?',
  503: () => 'The model server is busy right now. Try again in a moment.',
  504: (m) => 'The proxy in front of the model server got no answer from it in time (' + m + '). ' +
    'Try again in a moment.',
  0: (m, connection, e) => (e.late ? silentWords('The model server')
    : e.origin ? originWords(serverHost(server.address))
      : "I couldn't reach the model server (" + m + ').'),
};

function serverRefused(m, connection) {
  if (serverOn() && server.connection === connection) serverForget();
  return "The model server didn't accept the request (" + m + "), so I've disconnected it. " +
    'Type / and choose Connect a model server to connect it again, with a working key.';
}

const SERVER_TURNS = {
  state: server,
  on: () => serverOn() && !claudeOn(),
  who: () => modelName(server.model) || 'The model',
  prompt: () => systemPrompt(serverVoice()),
  request: serverRequest,
  step: (reply) => ({
    kept: keptOf(reply),
    again: false,
    uses: runnable(reply),
    stop: stopOf(reply.stop),
  }),
  results: (results) => results.map((r) => ({ role: 'tool', tool_call_id: r.tool_use_id, content: r.content })),
  closing: (text) => ({ role: 'assistant', content: text }),
  troubles: SERVER_TROUBLE,
  said: 'The model server',
};

const serverAnswerer = {
  name: 'a model server',
  kind: 'connection',
  on: serverOn,
  takes: serverOn,
  answer: (turn) => conversationTurn(SERVER_TURNS, turn),
  resume: (items) => resumeTalk(server, items, SERVER_TURNS.closing),
  forget: () => { server.talk = []; },
};

function serverForget() {
  Object.assign(server, FRESH(), { address: '', model: '', connection: null });
  store(KEYS.modelServer, null);
  answererChanged();
}
