// One streamed response of Anthropic's Messages API, read block by block as it comes.
import { did } from '../actions.js';
import { MAX_TOKENS, MODEL, apiError, bodyText, claude, claudeKey, failure, post, sent } from './claude.js';
import { CLAUDE_VOICE, systemPrompt } from './prompt.js';
import { OVERSIZED, sseReader } from './sse.js';
import { overflow, watched } from './streaming.js';
import { tools } from './tools.js';
import { clip, isObject, noop, own, str } from '../../shared/text.js';

export { inputOf, isIndex, readEvents, message };

// One response as it streams in: its blocks by index, the input JSON of its tool uses, its stop reason.
const toolStart = (b) => ({ type: b.type, id: b.id, name: b.name, input: isObject(b.input) ? b.input : {} });
const BLOCK_STARTS = {
  text: (b) => ({ type: 'text', text: str(b.text) }),
  tool_use: toolStart,
  server_tool_use: toolStart,
  thinking: (b) => ({ type: 'thinking', thinking: str(b.thinking), signature: str(b.signature) }),
};

const BLOCK_DELTAS = {
  text_delta(r, b, d) {
    const piece = str(d.text);
    b.text = str(b.text) + piece;
    if (piece) r.onText(piece);
  },
  input_json_delta(r, b, d, i) { if (r.json.has(i)) r.json.set(i, r.json.get(i) + str(d.partial_json)); },
  thinking_delta(r, b, d) { b.thinking = str(b.thinking) + str(d.thinking); },
  signature_delta(r, b, d) { b.signature = str(b.signature) + str(d.signature); },
};

// A tool's input from its JSON text: `input`, an object, and `invalid`, why the text was not one. No
// text at all is an empty input.
function inputOf(json) {
  if (!str(json).trim()) return { input: {} };
  try {
    const input = JSON.parse(json);
    return isObject(input) ? { input: input } : { input: {}, invalid: 'not an object: ' + clip(json, 120) };
  } catch (e) {
    return { input: {}, invalid: str(e && e.message) + ' (' + clip(json, 120) + ')' };
  }
}

const STREAM_EVENTS = {
  content_block_start(r, e) {
    const b = e.content_block;
    if (!isObject(b)) return;
    r.blocks.set(e.index, own(BLOCK_STARTS, b.type) ? BLOCK_STARTS[b.type](b) : b);
    if (b.type === 'tool_use' || b.type === 'server_tool_use') r.json.set(e.index, '');
    if (b.type === 'text' && b.text) r.onText(str(b.text));
  },
  content_block_delta(r, e) {
    const b = r.blocks.get(e.index);
    const d = isObject(e.delta) ? e.delta : {};
    if (b && own(BLOCK_DELTAS, d.type)) BLOCK_DELTAS[d.type](r, b, d, e.index);
  },
  content_block_stop(r, e) {
    const b = r.blocks.get(e.index);
    if (!b || !r.json.has(e.index)) return;
    const json = r.json.get(e.index);
    r.json.delete(e.index);
    if (json) {
      const read = inputOf(json);
      b.input = read.input;
      if (read.invalid) r.invalid[b.id] = read.invalid;
    }
    if (b.type === 'server_tool_use' && b.input.query) {
      did('Searched the web for “' + clip(b.input.query, 60) + '”', r.promptId, r.promptAt);
    }
  },
  message_delta(r, e) {
    if (isObject(e.delta) && e.delta.stop_reason != null) r.stop = e.delta.stop_reason;
  },
  error(r, e) {
    const status = isObject(e.error) && e.error.type !== 'overloaded_error' ? 500 : 529;
    if (!r.failed) r.failed = apiError(status, JSON.stringify(e), r.key);
  },
};

const isIndex = (i) => Number.isInteger(i) && i >= 0;

// A text block of only white space ("\n" before a tool use, or ending a turn) is dropped: Anthropic refuses
// one sent back ("text content blocks must contain non-whitespace text").
function replyContent(r) {
  return Array.from(r.blocks.keys()).filter(isIndex).sort((a, b) => a - b).map((i) => r.blocks.get(i))
    .filter((b) => !(b.type === 'text' && !/\S/.test(str(b.text))));
}

// A response's body through the stream reader, each event to `apply` as it comes; a break fails with status 0,
// an event too large to read with `over` "event".
async function readEvents(response, apply, key) {
  const events = sseReader();
  const each = (e) => {
    if (e === OVERSIZED) throw overflow('event');
    apply(e);
  };
  const reader = response.body.getReader();
  // A connection that broke, and was not aborted, is marked `broke`: what came of the answer may stand.
  const next = () => reader.read().catch((e) => {
    const f = failure(0, (e && e.message) || 'the connection broke', key);
    f.broke = !(e && e.name === 'AbortError');
    throw f;
  });
  let finished = false;
  try {
    for (let part = await next(); !part.done; part = await next()) events.feed(part.value).forEach(each);
    finished = true;
  } finally {
    if (!finished) reader.cancel().catch(noop);
  }
  events.end().forEach(each);
}

// A stream that ends before the message said why it stopped is a cut-off answer: "cut". Tool uses whose
// input was not JSON are named in `invalid`, by id, with why.
async function readReply(response, r) {
  const apply = (e) => {
    if (!isObject(e)) return;
    if (e.type !== 'ping') r.heard();
    if (own(STREAM_EVENTS, e.type)) STREAM_EVENTS[e.type](r, e);
  };
  await readEvents(response, apply, r.key);
  if (r.failed) throw r.failed;
  return { content: replyContent(r), stop: r.stop == null ? 'cut' : r.stop, invalid: r.invalid };
}

// One streamed request: every piece of text to onText as it comes; resolves with the blocks and the stop reason.
// `signal` aborts it, and so does the silence watch, which every event but a ping keeps waiting.
function message(onText, promptId, promptAt, from, signal) {
  const body = {
    model: MODEL,
    max_tokens: MAX_TOKENS,
    stream: true,
    system: [{ type: 'text', text: claude.system || systemPrompt(CLAUDE_VOICE), cache_control: { type: 'ephemeral' } }],
    tools: tools(),
    messages: sent(from),
  };
  return watched(signal, async (watch) => {
    const key = await claudeKey();
    const response = await post(key, body, watch.signal);
    if (!response.ok) throw apiError(response.status, await bodyText(response), key);
    return readReply(response, { onText, promptId, promptAt, key, heard: watch.wait, blocks: new Map(), json: new Map(),
      invalid: {}, stop: null, failed: null });
  });
}
