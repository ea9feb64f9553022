// The user's name and home, as given, asked for, or forgotten in words.
import { anyOf, or } from './patterns.js';
import { hereSays } from './here-words.js';
import { tooLong } from './slips.js';
import { hereName, homeName } from '../lookups/place-names.js';
import { place_ } from '../lookups/services.js';
import { person, setName, setPlace } from '../user.js';
import { cleanName, str, title } from '../../shared/text.js';

export {
  NAME_IS, NAME_TO, WHO_AM_I, FORGET_NAME, MY_NAME_ASKED, NAME_CHANGE, LIVE_IN, FORGET_PLACE, WHERE_I_LIVE, nameIs,
  nameAsked, whoAmI, forgetName, livesIn, forgetPlace, whereILive, myName
};

// The name and the place the user gives.
// A name of up to three words of letters (with marks, apostrophes, dots and hyphens), as a pattern's first group.
// Each word is taken whole (nothing may follow it but a gap), so a long word is not tried at every length.
const NAME_PART = String.raw`[\p{L}][\p{L}\p{M}'’.-]*(?![\p{L}\p{M}'’.-])`;
const NAME_WORD = String.raw`(${NAME_PART}(?:\s+${NAME_PART}){0,2}?)`;
// The words that may follow a name, each after a comma or a gap, then the closing marks. One way only to read
// a run of spaces: never two `\s*` side by side, each of which could take any part of it.
const AFTER_NAME = (...words) => String.raw`(?:(?:\s*[,;]\s*|\s+)(?:${or(...words)})(?![\p{L}]))*[\s.!]*$`;
const NAME_IS = new RegExp(String.raw`^\s*(?:(?:please|pls|just|you can|you may|from now on,?)\s+)*` +
  String.raw`(?:call me|my name(?:'s| is))\s+${NAME_WORD}` + AFTER_NAME('please', 'pls', 'thanks', 'thank you'), 'iu');
const NOT_A_NAME = new RegExp('^(' + or('back', 'later', 'tomorrow', 'tonight', 'today', 'now', 'soon', 'again',
  'anytime', 'whenever', 'maybe', 'sometime', 'sometimes', 'asap', 'please', 'a', 'an', 'the', 'when', 'if', 'at', 'on',
  'in', 'by', 'after', 'before', 'crazy', 'that', 'this', 'it', 'him', 'her', 'them', 'you', 'me', 'what', 'anything',
  'whatever', 'out', 'up', 'ok', 'okay', 'not', 'never', 'no', 'yes') + ')$', 'i');
// The name said another way: "change my name to …", "I want to be called …", "refer to me as …".
const NAME_TO = new RegExp(String.raw`^\s*(?:(?:please|pls|just|can you|could you|would you|i want you to|` +
  String.raw`i'd like you to|i would like you to|from now on,?)\s+)*` +
  String.raw`(?:(?:change|set|update) my name to|(?:i want|i'd like|i would like|i wish) to be called|i go by|` +
  String.raw`(?:start )?(?:call(?:ing)?|refer(?:ring)? to|address(?:ing)?) me(?: as)?)\s+${NAME_WORD}` +
  AFTER_NAME('please', 'pls', 'thanks', 'thank you', 'from now on'), 'iu');
const WHO_AM_I = new RegExp(String.raw`^\s*(?:what(?:'s| is) my name|who am i|do you know (?:my name|who i am)|` +
  String.raw`what (?:do|will) you call me)\s*[?.!]*\s*$`, 'i');
const FORGET_NAME = anyOf('i',
  /^\s*(?:please\s+)?(?:forget|remove|delete|clear|erase)\s+my name\b/,
  /^\s*(?:don'?t|do not|stop)\s+(?:call(?:ing)? me by|us(?:e|ing)) my name\b/,
);
// Asked what the name is, or to change it without saying to what.
const MY_NAME_ASKED = new RegExp(String.raw`^(?=.*\b(?:what|how|which|tell me|let me know|do you know|say)\b)` +
  String.raw`(?!.*\b(?:change|rename|forget|new name|different)\b).*(?:` + or(
  /\bmy (?:first |full |last )?name\b/,
  /\b(?:call|calling|refer to|reference|address|know) me(?: as| by)?\b/,
  /\bnames? (?:do )?you have (?:for|on) me\b/,
) + ')', 'i');
const NAME_CHANGE = anyOf('i',
  /\b(?:change|update|edit|switch|alter|reset|modify)\b.*\b(?:(?:nick|user)?name|call me|address me|refer to me)\b/,
  /\bcall me (?:something|by) (?:else|another|a different)\b/,
  /\b(?:a new|a different|another|this new|my new|the new) (?:nick|user)?name\b/,
);
// What may follow the name: "please", "from now on", "instead of Bob", "not Bob".
const NAME_TAIL = AFTER_NAME('please', 'pls', 'thanks', 'thank you', 'from now on', 'only',
  String.raw`instead(?:\s+of\s+\p{L}+)?`, String.raw`not\s+\p{L}+`, String.raw`rather than\s+\p{L}+`);
// The name said in other words: "people call me Brad", "you can address me as Lizzie", "Carrie is my
// name", "hi, I'm John". Each gives the name as its first group.
const NAME_SAID = [
  '\\bthe name (?:you should|to|i want you to) (?:call me|use)(?: for me)? is\\s+',
  '\\b(?:call|calls|calling) (?:me|be)\\s+(?:by\\s+)?(?:the name\\s+)?',
  '\\b(?:refer to|address|speak to|talk to) me (?:as|by)\\s+(?:the name\\s+)?|\\baddress me\\s+(?:as\\s+)?',
  '\\b(?:i|we) (?:(?:usually|prefer to|like to|would like to|\'d like to|want to|would rather) )?go by\\s+',
  '\\b(?:i\'m|i am|be|being) called\\s+(?:by\\s+)?',
  '\\bmy name(?:s|\'s| is)\\s+',
  '\\b(?:when you (?:talk|speak) to me|for me),?\\s+use\\s+',
].map((lead) => new RegExp('(?:' + lead + ')' + NAME_WORD + NAME_TAIL, 'iu'))
  .concat([new RegExp('^\\s*' + NAME_WORD + '\\s+is my name' + NAME_TAIL, 'iu')]);
// "I am …" is a name only when it is all that is said, and no word of it says how or where one is.
const I_AM = new RegExp(String.raw`^\s*(?:(?:hi|hello|hey)[\s,!.]+)?(?:i am|i'm)\s+` +
  String.raw`([\p{L}][\p{L}'’-]*(?:\s+[\p{L}][\p{L}'’-]*)?)[\s.!]*$`, 'iu');
const NOT_I_AM = new RegExp('^(?:' + or('a', 'an', 'the', 'not', 'so', 'very', 'really', 'just', 'here', 'there',
  'back', 'home', 'ok', 'okay', 'fine', 'good', 'great', 'well', 'sick', 'ill', 'tired', 'sleepy', 'hungry',
  'thirsty', 'bored', 'lost', 'sad', 'happy', 'glad', 'sorry', 'done', 'ready', 'busy', 'free', 'late', 'early',
  'new', 'old', 'alone', 'lonely', 'cold', 'hot', 'warm', 'angry', 'mad', 'upset', 'scared', 'afraid', 'worried',
  'confused', 'stuck', 'grateful', 'thankful', 'off', 'out', 'in', 'on', 'at', 'up', 'down', 'from', 'with', 'about',
  'almost', 'still', 'also', 'too', 'sure', 'excited', 'stressed', 'nervous', 'interested', 'curious', 'married',
  'single', 'pregnant', 'hurt', 'broke', 'human', 'real', 'alive', 'awake', 'over', 'all', 'cool', 'me', 'you', 'him',
  'her', 'it', 'that', 'this', 'what', 'who', 'nice', 'fun', 'funny', 'serious', 'right', 'wrong', 'correct',
  'finished', 'leaving', 'going', 'coming', 'vegan', 'vegetarian', 'outta', 'gone', 'safe', 'dead', 'bad', 'better',
  'worse', 'weird', 'strange', 'hilarious', 'perfect', 'wonderful', 'amazing', 'awesome', 'open', 'closed', 'full',
  'empty', 'driving', 'working', 'walking', 'ok') + ')$', 'i');
const LIVE_IN = anyOf('i',
  /^\s*(?:i (?:live|stay)|i(?:'m| am) (?:based|living|staying))\s+in\s+(.+?)\s*[.!]*\s*$/,
  /^\s*(?:my (?:city|town|location) is|set my (?:city|town|location) to)\s+(.+?)\s*[.!]*\s*$/,
);
const FORGET_PLACE = new RegExp(String.raw`^\s*(?:please\s+)?(?:forget|remove|delete|clear|erase)\s+` +
  String.raw`(?:where i live|my (?:city|town|location|place))\b`, 'i');
const WHERE_I_LIVE = new RegExp(String.raw`^\s*(?:where do i live|do you know where i live|` +
  String.raw`what(?:'s| is) my (?:city|town|home ?town|place))\s*[?.!]*\s*$`, 'i');
const NOT_A_PLACE = /^(peace|fear|hope|the moment|denial|my head)$/i;

// The name, from "call me …". Typed all in lower case, each word gets its capital; else as typed.
// Every way of saying it is tried, so "I want to be called by Mary" is not "By Mary".
function saidNames(text) {
  if (tooLong(text)) return [];
  const asked = /\?|^\s*(?:what|which|how|who|where|why|when)\b/i.test(text);
  const said = [NAME_IS, NAME_TO, ...(asked ? [] : NAME_SAID)].map((p) => p.exec(text)).filter(Boolean)
    .map((m) => m[1]);
  const i = !asked && I_AM.exec(text);
  if (i && !i[1].split(/[\s-]+/).some((w) => NOT_I_AM.test(w) || /ing$/i.test(w))) said.push(i[1]);
  return said;
}

const isName = (name) => !!name &&
  !/^(something|somebody|someone|another|different|else|names?|is|was|by|as|called|named|this|your|my|his|the)$/i
    .test(name.split(' ')[0]) &&
  !NOT_A_NAME.test(name.split(' ')[0]);

function nameIn(text) {
  const name = saidNames(text).map(cleanName).find(isName) || '';
  if (!name) return '';
  return name === name.toLowerCase() ? name.replace(/(^|\s)(\p{L})/gu, (all, gap, c) => gap + c.toUpperCase()) : name;
}

function nameIs(text) {
  const name = nameIn(text);
  if (!name) return null;
  setName(name);
  return { text: 'Nice to meet you, ' + name + '! I\'ll greet you by name from now on.',
    done: ['Set your name to ' + name] };
}

const ABOUT_ME = /\b(?:me|my|mine|i am|am i|i'm|(?:would|will|should) i be)\b/i;
const ABOUT_YOU = /\b(?:you|your|yourself|ai'?s?|assistant)\b/i;

// Asked, not told: "call me back" or "my name is …" (too long to keep) are no questions about a name.
const NAME_QUESTION = anyOf('i',
  /\?/,
  /^\s*(?:is|are|do|does|did|can|could|would|will|should)\b/,
  /\b(?:what|which|how|who|remember|know|guess|tell me|introduce|provide|say)\b/,
);
// Asking to be told, or saying what the user is wanted to do: words around a question, not the question.
const TELL_ME = anyOf('gi',
  /^\s*(?:please\s+)?(?:(?:can|could|would|will) you\s+)?(?:tell|give|show|let|remind) me(?: know)?\b/,
  /\b(?:want|like|prefer|would like|need) me to\b/,
);

function nameAsked(text) {
  if (!NAME_QUESTION.test(text) || (/\bcall me (?:a|an|the)\b/i.test(text) && !/\bnames?\b/i.test(text))) return null;
  const t = text.replace(TELL_ME, ' ');
  if (ABOUT_ME.test(t)) return whoAmI();
  return ABOUT_YOU.test(t) ? { text: myName() } : null;
}

function whoAmI() {
  const name = person();
  return { text: name ? 'You\'re ' + name + '. (To change it, say “call me” and the name you\'d like.)'
    : 'I don\'t know your name yet. Say “call me” and your name, and I\'ll greet you with it.' };
}

function forgetName() {
  const had = person();
  setName('');
  return had ? { text: 'Done: I\'ve forgotten your name.', done: ['Forgot your name'] }
    : { text: 'I didn\'t have your name.' };
}

// The place, from "I live in …": a state of mind or "an apartment" is no place.
function placeWords(text) {
  const m = LIVE_IN.exec(text);
  const said = str(m && (m[1] || m[2])).trim();
  const words = said.replace(/^(the|a) /i, '').replace(/[^\p{L}\p{M}' .,-]/gu, '').trim().slice(0, 60);
  if (!words || /^(a|an) /i.test(words) || NOT_A_PLACE.test(words) || NOT_A_PLACE.test(said)) return '';
  return words;
}

// The map's own name when it is what the user meant; else the user's words.
function shownPlace(words, found) {
  const typedLower = words === words.toLowerCase();
  const same = found.toLowerCase() === words.toLowerCase();
  if (found && (same || (typedLower && found.toLowerCase().startsWith(words.toLowerCase())))) return found;
  return typedLower ? title(words) : words;
}

function livesIn(text) {
  const words = placeWords(text);
  if (!words) return null;
  return { later: () => place_(words).then((p) => {
    const shown = shownPlace(words, p.name);
    setPlace({ name: shown, lat: p.lat, lon: p.lon });
    const country = p.country && p.country !== shown ? ', ' + p.country : '';
    return { text: 'Got it: you live in ' + shown + country + '. ' +
      'I\'ll greet you with the weather there, and say “weather” for its forecast.',
      done: ['Set your place to ' + shown] };
  }).catch(() => ({ text: 'I couldn\'t find ' + words + ' on the map. Which city is it in, or near?' })) };
}

function forgetPlace() {
  const had = homeName();
  setPlace(null);
  if (had) {
    return { text: 'Done: I\'ve forgotten where you live. I\'ll go by your time zone again.',
      done: ['Forgot your place'] };
  }
  const city = hereName();
  return { text: 'I didn\'t know where you live: I go by your time zone' + (city ? ' (' + city + ').' : '.') };
}

function whereILive() {
  const home = homeName();
  if (home) return { text: 'You live in ' + home + '. (To change it, say “I live in” and the place.)' };
  const city = hereName();
  return { text: 'I don\'t know where you live yet' + (city ? ': I go by your time zone (' + city + ')' : '') +
    '. Say “I live in” and your town, and I\'ll greet you with the weather there.' };
}

const myName = () => hereSays('myName');
