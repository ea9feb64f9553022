// Claude's turns, its errors in words, and connecting and disconnecting it.
import { did } from '../actions.js';
import { message } from './claude-stream.js';
import {
  API_KEY_PREFIX, KEY_PREFIX, MODEL, MODEL_NAME, PLAN_TOKEN_PREFIX, apiError, bodyText, claude, claudeOn, forgetKey,
  goWithoutSearch, keepKey, post,
} from './claude.js';
import { conversationTurn, resumeTalk, unrun } from './conversation.js';
import { CLAUDE_VOICE, systemPrompt } from './prompt.js';
import { HERE } from '../written/here-words.js';
import { retrying, silentWords } from './streaming.js';
import { status } from '../hints.js';
import { rememberField, rememberWords } from '../remembering.js';
import { HOSTS } from '../hosts.js';
import { call, closeSheet } from '../to-screen.js';
import { greetWith } from '../user.js';
import { own, str } from '../../shared/text.js';

export { claudeAnswerer, claudeButton, connectClaude, forget };

// A request refused for the web-search tool is made once more without it; the connection then goes without.
const RETRIES = [{ when: (e) => e.noSearch && claude.search, change: goWithoutSearch }];

function request(onText, promptId, promptAt, from, attempt) {
  return retrying(() => message(onText, promptId, promptAt, from, attempt && attempt.signal), RETRIES, onText, attempt);
}

// The tool uses a reply asks to run, with why their input could not be read where it could not.
const usesOf = (reply) => (reply.stop === 'tool_use' ? reply.content.filter((b) => b.type === 'tool_use') : [])
  .map((b) => (own(reply.invalid || {}, b.id) ? Object.assign({}, b, { invalid: reply.invalid[b.id] }) : b));

// A reply with nothing in it is not kept: Anthropic takes no empty assistant message.
const keptOf = (content) => (content.length ? { role: 'assistant', content: content } : null);

// Claude's errors in words, by status. A refused key disconnects itself (unless another is connected by now).
const BUSY = () => 'Claude is busy right now. Try again in a moment.';
const TROUBLE = {
  401: (m, connection) => refusedKey(m, connection),
  403: (m, connection) => refusedKey(m, connection),
  429: (m) => "Claude's limit for your key was reached for now (" + m + '). Try again in a minute.',
  503: BUSY,
  529: BUSY,
  0: (m, connection, e) => (e.late
    ? silentWords('Claude')
    : "I couldn't reach Anthropic from " + HERE.keptAt + ' (' + m + ').'),
};

function refusedKey(m, connection) {
  if (claude.connection === connection) forget();
  return "Anthropic didn't accept your Claude API key (" + m + "), so I've disconnected it. " +
    'Type / and choose Connect Claude to connect a working key.';
}

const CLAUDE_TURNS = {
  state: claude,
  on: claudeOn,
  who: () => 'Claude',
  prompt: () => systemPrompt(CLAUDE_VOICE),
  request: request,
  step: (reply) => ({
    kept: keptOf(unrun(reply)),
    again: reply.stop === 'pause_turn',
    uses: usesOf(reply),
    stop: reply.stop,
  }),
  results: (results) => [{ role: 'user', content: results }],
  closing: (text) => ({ role: 'assistant', content: [{ type: 'text', text: text }] }),
  troubles: TROUBLE,
  said: 'Claude',
};

const claudeAnswerer = {
  name: 'Claude',
  kind: 'connection',
  on: claudeOn,
  takes: claudeOn,
  answer: (turn) => conversationTurn(CLAUDE_TURNS, turn),
  resume: (items) => resumeTalk(claude, items, CLAUDE_TURNS.closing),
  forget: () => { claude.talk = []; },
};

// Connecting and disconnecting Claude: the key is checked with one tiny request, then kept where the page runs.
const KEY_REFUSALS = [
  { test: (k) => k.startsWith(PLAN_TOKEN_PREFIX), keep: false,
    error: "That's a sign-in token for a Claude plan, which other apps may not use. " +
      'An API key from Claude Console starts with ' + API_KEY_PREFIX + '.' },
  { test: (k) => !k.startsWith(KEY_PREFIX), keep: true,
    error: "That doesn't look like a Claude API key: they start with " + KEY_PREFIX + '.' },
];

function keyForm(error, key) {
  call('accountForm', {
    id: 'claude',
    title: 'Connect Claude',
    ok: 'Connect',
    text: [
      'Paste an API key from Claude Console (' + HOSTS.claudeConsole + '), and Claude answers here for real, ' +
        'and does things on this screen, instead of ' + HERE.written + '.',
      'The key stays ' + HERE.keptIn + ' and goes only to Anthropic. ' +
        'What you use is billed to your Console account.',
      "A Claude Pro or Max plan can't be used here: Anthropic doesn't let other apps sign in with one.",
      ...rememberWords(),
    ],
    fields: [{ name: 'key', label: 'API key', type: 'password', value: str(key) }, ...rememberField()],
    error: str(error),
  });
}

function connectedForm() {
  call('accountForm', {
    id: 'claude-off',
    title: 'Claude is connected',
    ok: 'Disconnect',
    text: [
      'What you type goes to Claude (' + MODEL_NAME + '), with your API key, from ' + HERE.keptAt +
        ' straight to Anthropic.',
      'Disconnecting removes the key from ' + HERE.keptAt + ', and ' + HERE.written + ' come back.',
    ],
  });
}

function claudeButton() {
  if (claudeOn()) connectedForm();
  else keyForm('', '');
}

function connected(key) {
  keepKey(key);
  closeSheet();
  status();
  greetWith();
  did('Connected Claude (' + MODEL_NAME + ')');
}

async function connectClaude(key) {
  const refusal = KEY_REFUSALS.find((r) => r.test(key));
  if (refusal) return keyForm(refusal.error, refusal.keep ? key : '');
  let response;
  try {
    response = await post(key, { model: MODEL, max_tokens: 1, messages: [{ role: 'user', content: 'Hi' }] });
  } catch (e) {
    return keyForm("I couldn't reach Anthropic from " + HERE.keptAt + '. Check the connection, and try again.', key);
  }
  if (response.ok) return connected(key);
  const e = apiError(response.status, await bodyText(response), key);
  keyForm(CONNECT_TROUBLE.find((t) => t.test(e.status)).words(e.message), key);
}

// Only 401 and 403 say the key itself was refused; a limit or a busy service says to try again.
const CONNECT_TROUBLE = [
  { test: (s) => s === 401 || s === 403, words: (m) => "Anthropic didn't accept that key: " + m },
  { test: (s) => s === 429 || s >= 500,
    words: (m) => 'Anthropic is busy right now (' + m + "), so the key wasn't checked. Try again in a moment." },
  { test: () => true, words: (m) => "Anthropic didn't connect the key (" + m + ').' },
];

function forget() {
  forgetKey();
  status();
  greetWith();
}
