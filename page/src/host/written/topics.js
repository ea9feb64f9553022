// What a question is about, looking it up, and the answer when nothing written fits.
import { context } from './context.js';
import { anyOf, or } from './patterns.js';
import { mended, tooLong } from './slips.js';
import { FACTUAL, LOOK_IT_UP, NOT_CAUGHT, SEARCH_FOR, WANTS, honestNote } from './texts.js';
import { conversion } from './units.js';
import { definedWord } from './words.js';
import { files, wordsOf } from '../demo.js';
import { newsAnswer, wikiAnswer } from '../lookups/findings.js';
import { NEWSY } from '../lookups/services.js';
import { TALK } from '../voice/talk-words.js';
import { str } from '../../shared/text.js';

export { rememberAsked, topicOf, lookUp, fallback, REPEAT };

// What was asked last, for "look it up" to look up; a request to look something up is not itself a question.
let lastAsked = '';
function rememberAsked(words) {
  if (tooLong(words) || !LOOK_IT_UP.test(words)) lastAsked = words;
}

// What a question is about, for looking it up.
const TOPIC_LEAD = new RegExp(String.raw`^\s*(please\s+)?(tell me about|explain|define|` +
  String.raw`(who|what|when|where|which|whose|why|how)('s|'re| is| are| was| were| did| does| do)?)\s+`, 'i');
// A model asks for the topic of any text it was sent, however long: each run of marks or spaces is tried from
// its start only.
const TOPIC_NOISE = /\b(simply|please|to me|for me)\b|(?<![?.!])[?.!]+\s*$/gi;
// The frame of a question about a word: "the meaning of X", "X mean".
const TOPIC_FRAME = anyOf('gi',
  /^(?:the\s+)?(?:meaning|definition)\s+(?:of|for)\s+/,
  /^the\s+(?:word|term)\s+/,
  /(?<!\s)\s+(?:mean|means|stands? for)$/,
);

function topicOf(text) {
  const topic = str(text).replace(TOPIC_LEAD, '').replace(TOPIC_NOISE, '').replace(/\s+/g, ' ').trim()
    .replace(TOPIC_FRAME, '').trim();
  return topic || str(text).trim();
}

// "Look up X", or "look it up" about what was asked before. The weather, the time, the date, units and
// the user's own files are left to the intents; a word's meaning is looked up as the word alone.
const LOCAL_WORDS = /\b(weather|forecast|temperature|what time|the time|time in|time ?zones?|date)\b/i;
const fileWords = (x) => x.toLowerCase().replace(/\b(the|my|for|file|files)\b/g, ' ').replace(/\s+/g, ' ').trim();

const BACK = /^(?:it|that|this|them|those|these)$/i;  // what was asked before
const ASKED = /^(?:who|what|when|where|which|whose|why|how)\b/i;

// A "/" command or a made-up file named by every word: a command's words count whole, so "AI" is not
// "AirPods" and "it" is not inside "with". A command is named by its name, not by the words under it
// ("Your own AI…"), which say what it is for.
function ownThing(words) {
  if (!words) return false;
  const wanted = words.split(' ');
  const named = (...parts) => {
    const have = new Set(wordsOf(parts.join(' ').replace(/[^\p{L}\p{N}]+/gu, ' ')));
    return wanted.every((w) => have.has(w));
  };
  return context.commands().some((c) => named(c.name, c.command)) || files(words).some((f) => named(f.name, f.where));
}

function lookUp(text) {
  const m = LOOK_IT_UP.test(text) ? null : SEARCH_FOR.exec(text);
  const said = m && !BACK.test(m[1]) ? m[1] : '';
  const asked = said ? (ASKED.test(said) ? topicOf(said) : said) : (lastAsked ? topicOf(mended(lastAsked)) : '');
  const x = definedWord(asked) || asked;
  if (said && (LOCAL_WORDS.test(x) || conversion(x) || ownThing(fileWords(x)))) return null;
  if (!x) {
    return { text: 'What should I look up? Say “look up” and what, like “look up the Southeast Asian haze”.' };
  }
  return { search: x, later: () => wikiAnswer(x) };
}

// Only an AI could answer, and none does: Wikipedia for a plain question of fact, else the honest note.
// The letters, when there are any, part the two runs of other characters, so a run is read one way only.
const SCRAP = /^[\W\d_]*(?:[a-z]{1,6}[\W\d_]*)?$/i;
const ABOUT_US = /\b(you|your|yours|this page|tolvane)\b/i;
const FOLLOW_UP = /\b(it|that|this|these|those|one|ones|they|them|he|she|him|her|his|its|there)\b/i;

function fallback(typed) {
  if (SCRAP.test(typed) && !/\b(hi|ok)\b/i.test(typed)) return NOT_CAUGHT();
  if (tooLong(typed)) return { text: honestNote('') };
  const text = mended(typed);
  if (REPEAT.test(text) && !tooLong(text)) return { text: REPEAT_NOTE };
  const note = { text: honestNote(text) };
  const want = WANTS.find((w) => w[0].test(text));
  if ((!want || want[1] === 'explain that') && FACTUAL.test(text) && !ABOUT_US.test(text)) {
    if (NEWSY.test(text)) return { later: newsAnswer };
    const topic = topicOf(text);
    if (topic.length > 2 && !FOLLOW_UP.test(topic)) return { later: () => wikiAnswer(topic, note) };
  }
  return note;
}
// What was said, again: a model that answers can say it again; without one, where it is. Asked last, so
// "play it again" is music.
const REPEAT_NOTE = 'What I said is just above, on the screen: I can\'t repeat it aloud unless we\'re talking. ' +
  '(Type / and choose ' + TALK.entry + ' to talk.)';
const REPEAT = anyOf('i',
  String.raw`\b(?:` + or(
    /repeat\w*/, 'restate', 'one more time', 'once more', /say (?:it|that|this)(?: \w+)? (?:again|over)/,
    /(?:say|said|tell|ask|run)\b.*\bagain/, /didn'?t (?:hear|catch)/, /did not (?:hear|catch)/, 'come again', 'pardon',
    'excuse me', /what was (?:that|the question|it)/, /what (?:did )?you (?:just )?(?:said|say|mention\w*|told me)/,
    'replay', 'another time',
  ) + String.raw`)\b`,
  /\bagain\s*(?:please)?[?.!]*$/,
);
