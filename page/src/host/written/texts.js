// Words the written answers share: what Tolvane is, what to try, and the honest note when only an AI could
// answer.
import { context } from './context.js';
import { HERE, INDIE, PRIVATE } from './here-words.js';
import { anyOf, or } from './patterns.js';
import { APP } from '../where.js';

export {
  LOOK_IT_UP, AI, TRY, REAL, FACTS, JOKES, OTHER, MASH, SEARCH_FOR, OPEN_ENDED, FRESH, FACTUAL, TEXT_UP, TEXT_DOWN,
  TRANSLATING, WANTS, honestNote, NOT_CAUGHT, language
};

// Written answers: what the page says by itself when no AI answers, and what it does itself (a map, the
// volume, a name kept) even when one does. A few checks first, then the intents table, in its order.
// "Look it up", "search for that online", "find out", with nothing else to go on: the question before it is meant.
const LOOK_IT_UP = new RegExp(String.raw`^\s*(?:please\s+)?(?:(?:can|could|would) you\s+)?(?:` + or(
  /look (?:it|that|this|them) up/,
  /search (?:for )?(?:it|that|this)/,
  /google (?:it|that|this)/,
  /search (?:the web|online|the internet)/,
  /check (?:online|the web|the internet)/,
  /find out/,
) + String.raw`)(?:\s+(?:for me|please|online|on the web|on the internet|on wikipedia|now))*\s*[?.!]*\s*$`, 'i');

const AI = /\bEdg\//.test(navigator.userAgent || '')
  ? { browser: 'Edge', model: 'Phi-4-mini', short: 'Phi-4-mini', maker: 'Microsoft' }
  : { browser: 'Chrome', model: 'Gemini Nano', short: 'Gemini', maker: 'Google' };

const NEWS_SITE = 'bbc.com/news';  // an example of a site to open, in words
const TRY = APP
  ? 'Try “play some piano music”, “show me a map of Tokyo”, “weather”, “open ' + NEWS_SITE + '” ' +
    'or “set a timer for 5 minutes”. Type / and a name to find a file on this computer.'
  : 'Try “play some piano music”, “show me a map of Tokyo”, “weather in London”, ' +
    '“set a timer for 5 minutes” or “what did Vela say?”. Type / to search the files.';
const REAL = 'Type / and choose Connect Claude, and Claude answers for real, with your own API key.';

// What Tolvane is, for the intents and for the models' instructions.
const FACTS = Object.freeze({
  what: 'Tolvane is Claude, made by Anthropic, running a whole computer: there\'s no desktop and no apps to learn. ' +
    'You talk, type or touch the screen, and it does what you ask: opens websites, plays music and videos, ' +
    'reads your messages, looks after your files and settings.',
  soon: 'Tolvane isn\'t out yet: the download is coming soon.',
  free: 'Tolvane itself is free. It runs on your own Claude Pro or Max plan, which is where Claude comes from.',
  pc: 'On a Windows PC it installs next to Windows, on free space: Windows, your apps and your files stay, ' +
    'one restart away, and you can remove Tolvane any time. ' +
    'The PC must start in UEFI mode (every PC from the last ten years does) and have about 70 GB free.',
  mac: 'On a Mac with Apple silicon it installs next to macOS the same way: M1 and M2 Macs work fully, ' +
    'M3 Macs with some limits for now, and Intel Macs or M4 and newer can\'t run it yet. ' +
    'The Mac version is the newest: it hasn\'t been tried on a real Mac yet.',
  use: 'You can touch the screen, type on a keyboard or in the Claude app on your phone, or talk through AirPods.',
  private: PRIVATE,
  indie: INDIE + ' It runs on Claude, which Anthropic makes.',
});

const JOKES = [
  'I told my computer I needed a break. It said: “No problem, I\'ll go to sleep.”',
  'Why did the computer go to the doctor? It had a virus, and a terrible case of bytes.',
  'I\'d tell you a joke about Wi-Fi, but I\'m not sure you\'d get the connection.',
];

// The reply to a text in another language, by language code.
const OTHER = Object.freeze({
  zh: '你好！这是 Tolvane 的屏幕：Claude 来操作整台电脑，' +
    '你只要说话、打字或触摸屏幕，它就替你完成。' +
    '这个页面的回答是预先写好的，而且目前只用英文。' +
    '试试输入 “play some piano music”。',
  ja: 'こんにちは！これは Tolvane の画面です。' +
    'Claude がコンピューター全体を動かし、' +
    '話す・打つ・触るだけで何でもしてくれます。' +
    'このページでは今のところ英語でお試しください。',
  es: '¡Hola! Esto es Tolvane: Claude maneja todo el ordenador, y tú solo hablas, escribes o tocas la pantalla. ' +
    'Por ahora esta página responde en inglés: prueba “play some piano music” o “show me a map of Tokyo”.',
  ms: 'Hai! Ini Tolvane: Claude menjalankan seluruh komputer, dan anda hanya bercakap, menaip atau menyentuh skrin. ' +
    'Buat masa ini halaman ini menjawab dalam bahasa Inggeris: cuba “play some piano music”.',
});

const LANGUAGES = [
  ['ja', /[\u3040-\u30FF]/],
  ['zh', /[\u4E00-\u9FFF]/],
  ['es', /[¿¡]|\b(hola|qué|que es|cómo|esto|puedes|gracias)\b/i],
  ['ms', /\b(apa (ini|itu|khabar)|boleh|awak|anda|terima kasih|saya)\b/i],
];

// The checks before the intents table.
// The run is taken whole (a lookahead's capture matched again), so what follows it is tried once, not once for
// every length of the run.
const MASH = /^\s*(?=([asdfghjkl;']{4,}|[qwertyuiop]{4,}|[zxcvbnm,.]{4,}|(.)\2{3,}))\1[\s?!.]*$/i;
// "Search for …", "look up …", "google …": what to look up, unless it is the user's own files.
const SEARCH_FOR = new RegExp(String.raw`^\s*(?:please\s+)?(?:(?:can|could|would) you\s+)?(?:` + or(
  /search (?:the (?:web|internet) |online |wikipedia |google )?for/,
  /look up/,
  /google/,
  /search (?:the web|the internet|online|wikipedia|google)(?: for)?/,
  /find out(?: about)?/,
) + String.raw`)\s+(?!(?:my|the)?\s*files?\b|my\b)(.+?)\s*[?.!]*\s*$`, 'i');
const OPEN_ENDED = new RegExp(String.raw`\b(` + or('write', 'draft', 'compose', 'poem', 'story', 'essay', 'explain',
  'summari[sz]e', 'translate', 'how do you say', 'in (japanese|french|spanish|german|chinese|korean|italian)',
  'recipe for', 'how (do i|to) (make|cook|bake)', 'plan (a|my)', 'itinerary', 'advice', 'tips', 'capital of', 'python',
  'javascript') + String.raw`)\b`, 'i');
// Who holds an office now, or what changes from day to day: an answer written in advance would be stale.
const OFFICE = or('president', 'prime minister', 'premier', 'chancellor', 'ceo', 'chief executive', 'chair(man|woman)?',
  'king', 'queen', 'monarch', 'pope', 'leader', 'head of', 'minister', 'mayor', 'governor', 'coach', 'manager',
  'captain', 'champion', 'owner');
const FRESH = new RegExp(String.raw`\b(who('s| is| are| was)? (the )?(current |new )?(${OFFICE})|` + or('who won',
  'winners?', 'latest', 'current(ly)?', 'right now', 'nowadays', 'these days', 'today', 'tonight', 'yesterday',
  'this (week|month|year|season)', 'last (week|month|year|night|season)', String.raw`20(2[4-9]|3\d)`, 'price of',
  'how much (is|are|does|do)', 'stock price', 'exchange rate', 'scores?', 'results?', 'standings', 'election',
  'released', 'launch(ed)?') + String.raw`)\b`, 'i');
const FACTUAL = new RegExp(String.raw`^\s*(who|what|when|where|which|whose|why|` +
  String.raw`how (many|much|old|tall|big|far|long|does|do|did|is|are|was|were)|tell me about|explain|define)\b`, 'i');

// Which way the text size should go.
const TEXT_UP = new RegExp(String.raw`\b(bigger|larger|big|large|increase[ds]?|increasing|enlarge|raise|up|zoom in|` +
  String.raw`more|grow|magnify|huge|max(imum)?)\b`, 'i');
const TEXT_DOWN = new RegExp(String.raw`\b(smaller|small|decrease[ds]?|decreasing|reduce[ds]?|reducing|shrink|` +
  String.raw`lower|down|zoom out|less|tiny|min(imum)?)\b`, 'i');

// Asked to translate: by the word, or by a language or its speakers ("what is Spanish for hello", "how do
// Germans say goodnight", "goodbye in Hawaiian").
const LANGS = or('japanese', 'french', 'spanish', 'german', 'chinese', 'korean', 'italian', 'portuguese', 'russian',
  'arabic', 'hindi', 'dutch', 'greek', 'finnish', 'swedish', 'norwegian', 'danish', 'polish', 'turkish', 'hebrew',
  'mandarin', 'cantonese', 'vietnamese', 'thai', 'latin', 'swahili', 'hawaiian', 'irish', 'welsh', 'indonesian',
  'tagalog', 'filipino', 'persian', 'farsi', 'urdu', 'bengali', 'punjabi', 'ukrainian', 'czech', 'hungarian',
  'romanian', 'malay', 'tamil', 'nepali', 'icelandic', 'croatian', 'serbian', 'slovak', 'estonian', 'latvian',
  'lithuanian', 'albanian', 'amharic', 'somali', 'zulu', 'maori', 'samoan', 'khmer', 'lao', 'burmese', 'mongolian',
  'georgian', 'armenian', 'yiddish', 'gaelic', 'catalan', 'basque', 'esperanto');
const TRANSLATING = anyOf('i',
  /translat/,
  /\bhow (?:do|would|can|should|did) (?:you|i|they|we|one|people|the \w+|\w+s?(?: people)?) say\b/,
  String.raw`\b(?:in|into) (?:${LANGS})\b`,
  String.raw`\b(?:${LANGS})(?: people| speakers)? (?:for|words?|phrases?|say|call)\b`,
  String.raw`\b(?:${LANGS})s say\b`,
  String.raw`\bif (?:i|you) were (?:an? )?(?:${LANGS}|english|american|british)\b`,
  String.raw`\b(?:word|phrase|slang|expression) for\b.*\b(?:in (?!(?:a|an|the|my|your)\b)\w+\s*[?.!]*$|${LANGS})`,
  /\bmeans? \w+ in \w+/,
  /\bsay (?:for )?\w+ in (?!(?:a|an|the|my|your|\d+)\b)\w+/,
);
const WANTS = [
  [/recipe|cook|bake/i, 'write a recipe'],
  [/poem/i, 'write a poem'],
  [/story/i, 'write a story'],
  [/email|letter/i, 'write an email'],
  [/python|javascript|code|function/i, 'write code'],
  [TRANSLATING, 'translate'],
  [/explain|summari/i, 'explain that'],
  [/plan|itinerary|trip/i, 'plan that'],
  [/advice|tips/i, 'give advice'],
];

function honestNote(text) {
  const want = WANTS.find((w) => w[0].test(text));
  return 'I can\'t ' + (want ? want[1] : 'answer that') + ' ' + HERE.withoutAI + ' without an AI: ' +
    'my answers here are written in advance. ' + context.modelNotes() + REAL + HERE.anything + TRY;
}

const NOT_CAUGHT = () => ({ text: 'I didn\'t catch that. ' + TRY });

function language(text) {
  const hit = LANGUAGES.find((l) => l[1].test(text));
  return hit ? hit[0] : '';
}
