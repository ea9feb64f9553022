// The "/" list: entries for what can be connected, then files; and what choosing each does.
import { builtIn, builtInButton } from './answerers/built-in.js';
import { claudeButton } from './answerers/claude-turn.js';
import { MODEL_NAME, claudeOn } from './answerers/claude.js';
import { GEMMA, gemma, gemmaButton, gemmaRemoveButton, gemmaSize } from './answerers/gemma.js';
import { serverButton } from './answerers/server-connect.js';
import { answersBefore, connected } from './answerers/order.js';
import { modelName, server, serverAnswerer, serverHost, serverOn } from './answerers/server.js';
import { AI } from './written/texts.js';
import { searchFiles } from './computer-files.js';
import { whenText } from './when.js';
import { files, wordsOf } from './demo.js';
import { KEPT_ENTRIES, keptCommand } from './kept/keeping.js';
import { call, percent } from './to-screen.js';
import { deviceWord } from './sizing.js';
import { earButton, earEntry, earHints, earRemoveButton } from './voice/better-ear.js';
import { TALK } from './voice/talk-words.js';
import { ears, talkButton } from './voice/voice.js';
import { errText, own } from '../shared/text.js';

export { commands, search, appSearch, slashCommand, HINTS };

const OFFERED = ['downloadable', 'downloading'];

// Whether an answerer answers now, or after those before it in the list that answer in its place.
const answersNow = (one) => {
  const before = answersBefore(one).map((a) => a.name);
  return before.length ? 'After ' + before.join(' and ') + ': ' : 'Answers now: ';
};

// Each row gives its entry now, or nothing when it does not apply.
const COMMANDS = [
  () => (claudeOn()
    ? { command: 'claude', icon: 'i-key', name: 'Disconnect Claude',
      where: 'Claude (' + MODEL_NAME + ') answers now, with your API key' }
    : { command: 'claude', icon: 'i-key', name: 'Connect Claude', where: 'Real Claude here, with your own API key' }),
  () => (serverOn()
    ? { command: 'server', icon: 'i-spark', name: 'Disconnect ' + modelName(server.model),
      where: answersNow(serverAnswerer) + 'your model server at ' + serverHost(server.address) }
    : { command: 'server', icon: 'i-spark', name: 'Connect a model server',
      where: 'Your own AI: on this computer, your network, or hosted' }),
  () => (ears.on
    ? { command: 'airpods', icon: 'i-pods', name: 'Stop talking',
      where: ears.device ? 'Your AirPods are on' : 'Listening now' }
    : { command: 'airpods', icon: 'i-pods', name: TALK.entry, where: TALK.about }),
  () => earEntry(),
  () => (!connected() && OFFERED.includes(builtIn.state) ? {
    command: 'gemini', icon: 'i-spark',
    name: builtIn.state === 'downloading' ? 'Downloading ' + AI.short + percent(builtIn.progress)
      : 'Download ' + AI.short,
    where: AI.browser + "'s built-in AI: free answers, on this device",
  } : null),
  () => (!connected() && OFFERED.includes(gemma.state) ? {
    command: 'gemma', icon: 'i-spark',
    name: gemma.state === 'downloading' ? 'Downloading ' + GEMMA.name + percent(gemma.progress)
      : (gemma.cached ? 'Start ' : 'Download ') + GEMMA.name,
    where: "Google's small AI: free answers, on this " + deviceWord() + (gemma.cached ? '' : ' (' + gemmaSize() + ')'),
  } : null),
  () => (['ready', 'available'].includes(gemma.state)
    ? { command: 'gemma-remove', icon: 'i-spark', name: 'Remove ' + GEMMA.name,
      where: 'Frees ' + gemmaSize() + ' on this ' + deviceWord() }
    : null),
  ...KEPT_ENTRIES,
];

function commands() { return COMMANDS.map((entry) => entry()).filter(Boolean); }

function matching(list, q) {
  const words = wordsOf(q);
  return list.filter((c) => {
    const hay = [c.name, c.where, c.command].join(' ').toLowerCase();
    return words.every((w) => hay.includes(w));
  });
}

function search(q) {
  return matching(commands(), q).concat(files(q));
}

function appSearch(n, q) {
  const entries = matching(commands(), q);
  call('searchResults', n, q, entries, '');
  searchFiles(q).then(({ hits, note }) => {
    const rows = entries.concat(hits.map((h) =>
      ({ name: h.name, path: h.path, kind: h.kind, where: h.where, when: whenText(h.ts) })));
    // A folder that could not be read is said, never hidden behind "nothing matches".
    const none = note || (q ? 'Nothing on this computer matches “' + q + '”.' : 'No files yet.');
    call('searchResults', n, q, rows, rows.length ? '' : none);
    if (rows.length && note) call('notice', note, 'warn');
  }, (e) => call('searchResults', n, q, entries, entries.length ? '' : errText(e)));
}

const SLASH = {
  claude: () => claudeButton(),
  server: () => serverButton(),
  airpods: () => talkButton(),
  gemini: () => builtInButton(),
  gemma: () => gemmaButton(),
  'gemma-remove': () => gemmaRemoveButton(),
  ear: () => earButton(),
  'ear-remove': () => earRemoveButton(),
};

function slashCommand(id) {
  if (own(SLASH, id)) SLASH[id]();
  else keptCommand(id);
}

// The empty box's hint: the first thing going on that it should tell, else the box's own hint.
const HINTS = [
  () => ears.on && (ears.device ? 'AirPods on: talk, or type' : 'Listening: talk, or type'),
  () => builtIn.state === 'downloading' && 'Downloading ' + AI.short + percent(builtIn.progress) + '…',
  () => gemma.state === 'downloading' && 'Downloading ' + GEMMA.name + percent(gemma.progress) + '…',
  () => gemma.state === 'starting' && 'Starting ' + GEMMA.name + '…',
  ...earHints,
];
