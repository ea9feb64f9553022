// Model servers and Claude as they really answer, with the very bodies each sends: the shapes of their streams
// and lists, how the page connects to them, what it asks again when a request is refused, and what it says of
// a failure. The stand-in services refuse any request that breaks their API's rules.
import './bridge-stand-in.mjs';
import './browser-stand-in.mjs';
import {
  answer, anthropic, ask, chunk, clear, events, notes, refusals, replies, requests, said, screen, shown, talkOf,
} from './services-stand-in.mjs';
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';

const { claudeAnswerer } = await import('../../../page/src/host/answerers/claude-turn.js');
const { claude } = await import('../../../page/src/host/answerers/claude.js');
const { connecting, server, serverAnswerer } = await import('../../../page/src/host/answerers/server.js');
const { modelChosen, serverChosen } = await import('../../../page/src/host/answerers/server-connect.js');
const { ANSWER_MAX } = await import('../../../page/src/host/answerers/streaming.js');

const ADDRESS = 'http://127.0.0.1:11434/v1';

beforeEach(() => {
  clear();
  claude.connection = null;
  claude.talk = [];
  connecting(null);
  Object.assign(server, { address: ADDRESS, model: 'llama3.2', connection: {}, talk: [], tools: true, limit: 'max_tokens',
    maxTokens: 8192, unopened: false });
});
afterEach(() => assert.deepEqual(refusals, [], 'every request kept to its API\'s rules'));

// The last sheet shown: its id and its error.
const lastSheet = () => {
  const form = screen.filter(([name]) => name === 'accountForm').at(-1);
  return form && form[1] ? [form[1].id, form[1].error] : null;
};

// A turn asked and over; its words as shown.
async function answered(answerer, words) {
  const a = ask(answerer, words);
  await a.over;
  return shown(a.id);
}

// Chunks as each server writes them, around a delta.
const WRITES = {
  ollama: (delta, finish = null) => ({ id: 'chatcmpl-417', object: 'chat.completion.chunk', created: 1767225600,
    model: 'llama3.2', system_fingerprint: 'fp_ollama', choices: [{ index: 0, delta, finish_reason: finish }] }),
  llamacpp: (delta, finish = null) => ({ choices: [{ finish_reason: finish, index: 0, delta }], created: 1767225600,
    id: 'chatcmpl-Xq2', model: 'gpt-3.5-turbo', system_fingerprint: 'b6402-3c3635d2', object: 'chat.completion.chunk' }),
  vllm: (delta, finish = null) => ({ id: 'chatcmpl-9f1', object: 'chat.completion.chunk', created: 1767225600,
    model: 'Qwen/Qwen3-8B', choices: [{ index: 0, delta, logprobs: null, finish_reason: finish }] }),
};

test('the shapes servers stream: Ollama\'s whole calls at index 0, llama.cpp\'s reasoning and timings, vLLM\'s reasoning', async (t) => {
  const { ollama, llamacpp, vllm } = WRITES;
  const whole = (id, name, args) => ({ id, index: 0, type: 'function', function: { name, arguments: args } });
  await t.test('Ollama: each call whole, all at index 0', async () => {
    replies.push(events([ollama({ role: 'assistant', content: '' }),
      ollama({ role: 'assistant', content: '', tool_calls: [whole('call_7h2', 'set_name', '{"name":"Robin"}')] }),
      ollama({ role: 'assistant', content: '', tool_calls: [whole('call_k9x', 'close', '{}')] }),
      ollama({ role: 'assistant', content: '' }, 'stop'), 'data: [DONE]\n\n']),
    events([ollama({ role: 'assistant', content: 'Done, Robin.' }), ollama({ role: 'assistant', content: '' }, 'stop')]));
    assert.equal(await answered(serverAnswerer, 'I am Robin, close that'), 'Done, Robin.');
    assert.deepEqual(talkOf(requests[1]).slice(1).map((m) => [m.role, m.tool_call_id || m.tool_calls?.map((c) => c.id)]),
      [['assistant', ['call_7h2', 'call_k9x']], ['tool', 'call_7h2'], ['tool', 'call_k9x']]);
  });
  await t.test('llama.cpp: reasoning_content, then words, the last chunk with usage and timings', async () => {
    replies.push(events([llamacpp({ role: 'assistant', content: null }), llamacpp({ reasoning_content: 'The user greets me.' }),
      llamacpp({ content: 'Hello' }), llamacpp({ content: ' there.' }),
      Object.assign(llamacpp({}, 'stop'), { usage: { completion_tokens: 9, prompt_tokens: 40, total_tokens: 49 },
        timings: { prompt_n: 40, prompt_ms: 31.2, predicted_n: 9, predicted_ms: 88.4, predicted_per_second: 101.8 } }),
      'data: [DONE]\n\n']));
    assert.equal(await answered(serverAnswerer, 'hi'), 'Hello there.');
  });
  await t.test('vLLM: reasoning in its own field', async () => {
    replies.push(events([vllm({ role: 'assistant', content: '' }), vllm({ reasoning: 'Short answer.' }),
      vllm({ content: 'Four.' }), vllm({}, 'stop'), 'data: [DONE]\n\n']));
    assert.equal(await answered(serverAnswerer, 'two and two?'), 'Four.');
    assert.deepEqual(server.talk.at(-1), { role: 'assistant', content: 'Four.' });
  });
});

test('Anthropic\'s whole event sequence: thinking signed, a tool use, and the next request carries both back', async () => {
  claude.connection = {};
  const thinking = [
    { type: 'content_block_start', index: 0, content_block: { type: 'thinking', thinking: '', signature: '' } },
    { type: 'content_block_delta', index: 0, delta: { type: 'thinking_delta', thinking: 'They want a timer.' } },
    { type: 'content_block_delta', index: 0, delta: { type: 'signature_delta', signature: 'EqQBCkYIBxgCKkA' } },
    { type: 'content_block_stop', index: 0 },
  ];
  replies.push(
    events([anthropic.start(), ...thinking, { type: 'ping' }, ...anthropic.text(1, 'Setting it.'),
      ...anthropic.tool(2, 'toolu_01', 'close', '{}'), ...anthropic.end('tool_use')]),
    events([anthropic.start(), ...anthropic.text(0, 'Done.'), ...anthropic.end('end_turn')]));
  assert.equal(await answered(claudeAnswerer, 'close it'), 'Setting it. Done.');
  const [, reply, results] = requests[1].body.messages;
  assert.deepEqual(reply.content.map((b) => b.type), ['thinking', 'text', 'tool_use']);
  assert.equal(reply.content[0].signature, 'EqQBCkYIBxgCKkA');
  assert.deepEqual(results.content.map((b) => [b.type, b.tool_use_id]), [['tool_result', 'toolu_01']]);
});

test('every way an answer stops ends in its own words', async (t) => {
  const cut = 'Say “go on” and it carries on.';
  const claudeEnds = [
    ['end_turn', 'Half'],
    ['stop_sequence', 'Half'],
    ['max_tokens', 'Half\n\nThe answer was cut off: Claude reached the length an answer may have (its thinking counts too). ' + cut],
    ['refusal', 'Half\n\nClaude declined to answer that.'],
    ['model_context_window_exceeded', 'Half\n\nThe answer was cut off: the conversation has grown longer than Claude can take in at once.'],
    ['something_new', 'Half\n\nThe answer stopped early: Claude gave the reason “something_new”.'],
  ];
  for (const [reason, words] of claudeEnds) {
    await t.test('Claude: ' + reason, async () => {
      claude.connection = {};
      claude.talk = [];
      replies.push(events([anthropic.start(), ...anthropic.text(0, 'Half'), ...anthropic.end(reason)]));
      assert.equal(await answered(claudeAnswerer, 'go'), words);
    });
  }
  const serverEnds = [
    ['stop', 'Half'],
    ['eos', 'Half'],
    ['length', 'Half\n\nThe answer was cut off: llama3.2 reached the length an answer may have (its thinking counts too). ' + cut],
    ['content_filter', 'Half\n\nllama3.2 declined to answer that.'],
    [null, 'Half\n\nThe answer was cut off: the stream from llama3.2 ended before it finished. ' + cut],
  ];
  for (const [reason, words] of serverEnds) {
    await t.test('a model server: ' + reason, async () => {
      claude.connection = null;
      server.talk = [];
      replies.push(events([chunk({ role: 'assistant', content: 'Half' }), ...(reason ? [chunk({}, reason)] : [])]));
      assert.equal(await answered(serverAnswerer, 'go'), words);
    });
  }
});

test('connecting LM Studio: its list of models, then the test request', async () => {
  Object.assign(server, { address: '', model: '' });
  replies.push(answer(200, { data: [
    { id: 'qwen2.5-7b-instruct', object: 'model', owned_by: 'organization_owner' },
    { id: 'text-embedding-nomic-embed-text-v1.5', object: 'model', owned_by: 'organization_owner' },
  ], object: 'list' }));
  await serverChosen({ address: 'localhost:1234/v1', key: '' });
  assert.deepEqual(server.pending.models, ['qwen2.5-7b-instruct', 'text-embedding-nomic-embed-text-v1.5']);
  replies.push(answer(200, { id: 'chatcmpl-1', object: 'chat.completion', model: 'qwen2.5-7b-instruct',
    choices: [{ index: 0, message: { role: 'assistant', content: 'Hello' }, finish_reason: 'length' }] }));
  await modelChosen({ model: 'qwen2.5-7b-instruct' });
  assert.deepEqual([server.address, server.model], ['http://localhost:1234/v1', 'qwen2.5-7b-instruct']);
  assert.equal(lastSheet(), null, 'the sheet closed');
});

// The length limit a request body asks for, by its name.
const limitOf = (body) => Object.fromEntries(['max_tokens', 'max_completion_tokens'].filter((k) => k in body).map((k) => [k, body[k]]));

test('OpenAI\'s reasoning models connect: the test request is asked again with max_completion_tokens, and turns use it', async () => {
  Object.assign(server, { address: '', model: '' });
  replies.push(answer(200, { object: 'list', data: [{ id: 'o4-mini', object: 'model', created: 1744225351, owned_by: 'system' }] }));
  await serverChosen({ address: 'https://api.openai.com/v1', key: 'sk-proj-test' });
  replies.push(answer(400, { error: { message: "Unsupported parameter: 'max_tokens' is not supported with this model. " +
    "Use 'max_completion_tokens' instead.", type: 'invalid_request_error', param: 'max_tokens', code: 'unsupported_parameter' } }),
  answer(200, { id: 'chatcmpl-2', object: 'chat.completion', model: 'o4-mini-2025-04-16',
    choices: [{ index: 0, message: { role: 'assistant', content: '', refusal: null }, finish_reason: 'length' }] }));
  await modelChosen({ model: 'o4-mini' });
  assert.equal(lastSheet(), null, 'connected');
  assert.deepEqual(requests.slice(1).map((r) => limitOf(r.body)), [{ max_tokens: 1 }, { max_completion_tokens: 1 }]);
  replies.push(events(said('Hi.')));
  assert.equal(await answered(serverAnswerer, 'hello'), 'Hi.');
  assert.deepEqual(limitOf(requests.at(-1).body), { max_completion_tokens: 8192 });
});

test('a reply limit the server finds too large is asked again as it allows, and kept for the connection', async (t) => {
  const cases = [
    ['vLLM, --max-model-len 8192', { object: 'error', message: "'max_tokens' or 'max_completion_tokens' is too large: 8192. " +
      "This model's maximum context length is 8192 tokens and your request has 2954 input tokens (8192 > 8192 - 2954). None",
    type: 'BadRequestError', param: null, code: 400 }, {}],
    ['vLLM, --max-model-len 4096', { error: { message: 'max_tokens=8192 cannot be greater than max_model_len=4096. ' +
      'Please request fewer output tokens.', type: 'BadRequestError', param: null, code: 400 } }, {}],
    ['OpenAI, an older model', { error: { message: 'max_tokens is too large: 8192. This model supports at most 4096 ' +
      'completion tokens, whereas you provided 8192.', type: 'invalid_request_error', param: 'max_tokens', code: null } },
    { max_tokens: 4096 }],
  ];
  for (const [name, refusal, allowed] of cases) {
    await t.test(name, async () => {
      clear();
      Object.assign(server, { talk: [], maxTokens: 8192 });
      replies.push(answer(400, refusal), events(said('Fine.')), events(said('Again.')));
      assert.equal(await answered(serverAnswerer, 'hello'), 'Fine.');
      assert.equal(await answered(serverAnswerer, 'and again'), 'Again.');
      assert.deepEqual(requests.map((r) => limitOf(r.body)), [{ max_tokens: 8192 }, allowed, allowed]);
    });
  }
});

test('Claude\'s text blocks of only white space are never sent back', async (t) => {
  const cases = [
    ['"\\n\\n" before a tool use', [...anthropic.text(0, '\n\n'), ...anthropic.tool(1, 'toolu_01', 'close', '{}'),
      ...anthropic.end('tool_use')], [['tool_use']]],
    ['a turn ending in a block of "\\n"', [...anthropic.text(0, 'Sure.'), ...anthropic.text(1, '\n'), ...anthropic.end('end_turn')],
      [['text', 'Sure.']]],
  ];
  for (const [name, reply, kept] of cases) {
    await t.test(name, async () => {
      clear();
      Object.assign(claude, { connection: {}, talk: [] });
      replies.push(events([anthropic.start(), ...reply]));
      if (kept[0][0] === 'tool_use') replies.push(events([anthropic.start(), ...anthropic.text(0, 'Closed.'), ...anthropic.end('end_turn')]));
      replies.push(events([anthropic.start(), ...anthropic.text(0, 'Next.'), ...anthropic.end('end_turn')]));
      await answered(claudeAnswerer, 'first');
      assert.equal(await answered(claudeAnswerer, 'second'), 'Next.');
      const answeredFirst = requests.at(-1).body.messages[1];
      assert.deepEqual(answeredFirst.content.map((b) => [b.type, ...(b.type === 'text' ? [b.text] : [])]), kept);
    });
  }
});

test('a model that has no tools is asked again without them, and its prompt says what it can\'t do', async () => {
  replies.push(answer(400, { error: { message: 'registry.ollama.ai/library/gemma3:4b does not support tools',
    type: 'api_error', param: null, code: null } }), events(said('I can\'t set timers here.')), events(said('Hello.')));
  await answered(serverAnswerer, 'set a timer for 5 minutes');
  await answered(serverAnswerer, 'hello');
  const prompts = requests.map((r) => [!!r.body.tools, r.body.messages[0].content]);
  assert.equal(prompts[0][0], true);
  assert.match(prompts[0][1], /make a timer \(make_timer\)/);
  for (const [tools, prompt] of prompts.slice(1)) {
    assert.equal(tools, false);
    assert.doesNotMatch(prompt, /make_timer|set_name|Do things/);
    assert.match(prompt, /gives you no tools, so you can't play videos, show maps or pages, open websites, messages or files, make timers/);
  }
});

test('thinking whose opening tag was in the prompt is hidden: for a model named for it at once, for any other once it shows', async (t) => {
  const qwen = [chunk({ role: 'assistant', content: '' }), chunk({ content: 'Okay, the user says hello.' }),
    chunk({ content: ' I should greet them.\n</think>\n\n' }), chunk({ content: 'Hello!' }), chunk({}, 'stop')];
  await t.test('Qwen3-Thinking', async () => {
    server.model = 'Qwen/Qwen3-30B-A3B-Thinking-2507';
    replies.push(events(qwen), events(said('No thinking this time.')));
    assert.equal(await answered(serverAnswerer, 'hello'), 'Hello!');
    assert.equal(await answered(serverAnswerer, 'again'), 'No thinking this time.', 'an answer that never closed it is words');
    assert.deepEqual(talkOf(requests[1])[1], { role: 'assistant', content: 'Hello!' });
  });
  await t.test('a model of another name', async () => {
    clear();
    Object.assign(server, { model: 'my-finetune', talk: [], unopened: false });
    replies.push(events(qwen), events(qwen));
    assert.equal(await answered(serverAnswerer, 'hello'), 'Okay, the user says hello. I should greet them.\n\n\nHello!');
    assert.equal(await answered(serverAnswerer, 'hello again'), 'Hello!');
  });
});

test('an event or an answer larger than the page takes ends the answer in words, keeping what came', async (t) => {
  const huge = 'lorem ipsum '.repeat((5 << 20) / 12);
  const long = 'word '.repeat(ANSWER_MAX / 5 - 2);
  const cases = [
    ['a model server\'s 5 MB event', serverAnswerer, [chunk({ role: 'assistant', content: 'First.' }), chunk({ content: huge })],
      'First.', 'llama3.2 sent a piece of it larger than 2 MB, more than I read.'],
    ['Claude\'s 5 MB event', claudeAnswerer, [anthropic.start(), ...anthropic.text(0, 'First.', huge)],
      'First.', 'Claude sent a piece of it larger than 2 MB, more than I read.'],
    ['an answer past the most it may have', serverAnswerer, [chunk({ role: 'assistant', content: long }), chunk({ content: 'and more words' })],
      long + 'and more w', 'it grew longer than 100,000 characters, the most one answer may have here.'],
  ];
  for (const [name, answerer, reply, kept, words] of cases) {
    await t.test(name, async () => {
      clear();
      Object.assign(claude, { connection: answerer === claudeAnswerer ? {} : null, talk: [] });
      server.talk = [];
      const held = events(reply, 'hold');
      replies.push(held);
      const a = ask(answerer, 'everything');
      await a.over;
      assert.equal(shown(a.id), kept + '\n\nThe answer was cut off: ' + words);
      const talk = answerer === claudeAnswerer ? claude.talk : server.talk;
      assert.deepEqual(talk.at(-1).content, answerer === claudeAnswerer ? [{ type: 'text', text: kept }] : kept);
    });
  }
});

test('what went wrong, in words: a proxy\'s error page, an account with no credit, an origin refused mid-conversation', async (t) => {
  const NGINX_502 = '<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n' +
    '<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n';
  const QUOTA = { error: { message: 'You exceeded your current quota, please check your plan and billing details. For more ' +
    'information on this error, read the docs: https://platform.openai.com/docs/guides/error-codes/api-errors.',
  type: 'insufficient_quota', param: null, code: 'insufficient_quota' } };
  const refused = () => { throw new TypeError('Failed to fetch'); };
  const cases = [
    ['a 502 from nginx', [answer(502, NGINX_502)],
      'The proxy in front of the model server got no answer from it (502 Bad Gateway). Is the server running?'],
    ['OpenAI\'s insufficient_quota', [answer(429, QUOTA)], /^The account of that key has no credit left \(You exceeded your current quota.*\)\. Add credit to it, or connect the server again with another key\.$/],
    ['a rate limit', [answer(429, { error: { message: 'Rate limit reached for o4-mini', type: 'requests', code: 'rate_limit_exceeded' } })],
      'The model server takes no more for now (Rate limit reached for o4-mini). Try again in a minute.'],
    ['an origin refused', [refused, answer(200, '')], 'The server at 127.0.0.1:11434 is there, but it doesn\'t let this page ' +
      '(http://127.0.0.1:42851) use it. Allow this origin in its settings: for Ollama, start it with ' +
      'OLLAMA_ORIGINS=http://127.0.0.1:42851; other servers call it CORS or allowed origins.'],
    ['nothing there', [refused, refused], 'I couldn\'t reach the model server (Failed to fetch).'],
  ];
  for (const [name, given, words] of cases) {
    await t.test(name, async () => {
      clear();
      server.talk = [];
      replies.push(...given);
      const shownWords = await answered(serverAnswerer, 'hello');
      if (typeof words === 'string') assert.equal(shownWords, words);
      else assert.match(shownWords, words);
      assert.deepEqual(server.talk, [], 'the failed turn left the conversation');
    });
  }
  await t.test('the test request of connecting, refused for no credit', async () => {
    clear();
    Object.assign(server, { address: '', model: '' });
    replies.push(answer(200, { object: 'list', data: [{ id: 'gpt-4.1', object: 'model', owned_by: 'system' }] }), answer(429, QUOTA));
    await serverChosen({ address: 'https://api.openai.com/v1', key: 'sk-proj-test' });
    await modelChosen({ model: 'gpt-4.1' });
    assert.deepEqual(lastSheet()[0], 'server', 'back at the sheet with the key');
    assert.match(lastSheet()[1], /^The account of that key has no credit left/);
  });
});
