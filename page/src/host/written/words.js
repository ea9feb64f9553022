// Written answers about words (spelling, meanings) and a few honest ones for what the page cannot do.
import { directionsMap } from '../addresses.js';
import { anyOf } from './patterns.js';
import { tidy, tooLong, unmarked } from './slips.js';
import { wikiAnswer } from '../lookups/findings.js';
import { hereName, homeName } from '../lookups/place-names.js';
import { show } from '../middle.js';

export { spelling, definedWord, definition, whereAmI, traffic, funFact };

// Spelling a word out, or counting a letter in it.
const SPELL_WORD = new RegExp(String.raw`\bspell(?:ing)?\s+(?:out\s+)?(?:of\s+|for\s+)?(?:the\s+word\s+)?` +
  String.raw`["“'‘]?([\p{L}][\p{L}'’ -]*?)["”'’]?` +
  String.raw`(?:\s+(?:for me|please|correctly|right|again))*\s*[?.!]*$`, 'iu');
const LETTER_COUNT = new RegExp(String.raw`\b(?:how many|number of|count(?: the)?(?: number of)?)\s+` +
  String.raw`(?:(?:the\s+)?letters?\s+)?["'“]?([a-z])["'”]?(?:'s|s)?\b` +
  String.raw`.*?\b(?:in|does)\s+(?:the\s+word\s+)?["“']?([\p{L}]+)`, 'iu');

// A word, maybe in quotes, straight or curly, as a group.
const QUOTED = String.raw`["“'‘]?([\p{L}]+)["”'’]?`;
const SPELLED = anyOf('iu',
  String.raw`\bhow (?:is|are|do you spell|do i spell|would you spell)\s+(?:the word\s+)?${QUOTED}\s+spel(?:led|t)\b`,
  String.raw`^(?:the word\s+)?${QUOTED}\s+is\s+spel(?:led|t)\b`,
  String.raw`\bhow\s+(?:the word\s+)?${QUOTED}\s+is\s+spel(?:led|t)\b`,
);
const LETTERS_OF = anyOf('iu',
  String.raw`\bhow many letters\b(?:\s+(?:are|is|does|do|there|in|has|have|the word))*\s+["“'‘]?([\p{L}]+)`,
  String.raw`["“'‘]([\p{L}]+)["”'’]?\s+(?:word\s+)?(?:got|has|have|contains?)\s+how many letters`,
  String.raw`\bletters in\s+(?:the word\s+)?["“'‘]?([\p{L}]+)`,
);

function spelling(text) {
  if (tooLong(text)) return null;
  const t = tidy(text);
  const l = LETTERS_OF.exec(t);
  if (l) {
    const word = l[1] || l[2] || l[3];
    const n = Array.from(word).length;
    return { text: '“' + word + '” has ' + n + ' letter' + (n === 1 ? '' : 's') + ': ' + spelt(word) + '.' };
  }
  const sp = SPELLED.exec(t);
  if (sp) { const word = sp[1] || sp[2] || sp[3]; return { text: '“' + word + '” is spelt ' + spelt(word) + '.' }; }
  const c = LETTER_COUNT.exec(t);
  if (c) {
    const letter = c[1].toLowerCase();
    const n = Array.from(c[2].toLowerCase()).filter((ch) => ch === letter).length;
    return { text: 'There ' + (n === 1 ? 'is 1 ' + letter : 'are ' + n + ' ' + letter + '\'s') +
      ' in “' + c[2] + '”: ' + spelt(c[2]) + '.' };
  }
  const m = SPELL_WORD.exec(t);
  const word = m ? m[1].replace(/\s+/g, ' ').trim() : '';
  if (!word || word.split(' ').length > 3 || /^(it|that|this|them|me|you|please|check|checker)$/i.test(word)) {
    return null;
  }
  return { text: '“' + word + '” is spelt ' + spelt(word) + '.' };
}

const spelt = (word) => word.split(' ')
  .map((w) => Array.from(w.toUpperCase()).filter((ch) => /\p{L}/u.test(ch)).join('-')).join(' ');

// What a word means: the word itself looked up, not the question around it. Read without the closing marks, and
// each group from a character that is no space, so a run of spaces is split between the patterns' parts one way.
const DEFINED = [
  /\b(?:meaning|definition|definitions|define|defining)\s+(?:of\s+|for\s+)?(?:the\s+(?:word|term)\s+)?(.+)$/i,
  new RegExp(String.raw`\b(?:what|tell me what|know what|out what)\s+(?:does\s+|do\s+|did\s+|is\s+)?` +
    String.raw`(?:the\s+(?:word|term)\s+)?(\S.*?)\s+(?:means?|meant|stands? for)\b`, 'i'),
  /^\s*(?:the\s+(?:word|term)\s+)?(\S.*?)\s+(?:means?|meaning|definition)$/i,
  /^\s*(?:the\s+(?:word|term)\s+)?(\S.*?)(?:'s)?\s+(?:means?|meaning|definition)\s+(?:is\s+)?what$/i,
  /\bwhat(?:'s| is)\s+(?:the\s+)?(\S.*?)(?:'s)?\s+definition$/i,
  /\buse (?:the (?:word|term) )?(\S.*?) in a sentence\b/i,
  /\bwhat (?:the (?:heck|hell)|on earth) (?:is|are) (?:an? )?([\p{L}-]+)$/iu,
  // Where a word comes from.
  /\b(?:etymology|origins?|roots?)\s+of\s+(?:the\s+(?:word|term)\s+)?(\S.*)$/i,
  /\bwhere (?:does|did) (?:the (?:word|term) )?(\S.*?) come from$/i,
];
const NOT_WORDS = /\b(?:you|your|this|that|it|life|my|i|me|we|us|they|what)\b/i;

function definedWord(text) {
  if (tooLong(text)) return '';
  const t = unmarked(tidy(text));
  for (const p of DEFINED) {
    const word = wordDefined(p.exec(t));
    if (word) return word;
  }
  return '';
}

function wordDefined(m) {
  const word = m ? m[1].replace(/["“”‘’]|'(?=\s|$)|(?<=^|\s)'/g, '')
    .replace(/\b(?:for me|please|to me|in english|in a sentence)\b/gi, '')
    .replace(/[?.!,]+/g, ' ').replace(/^\s*(?:a|an|the)\s+/i, '').replace(/^\s*(?:word|term)\s+/i, '')
    .replace(/\s+/g, ' ').trim() : '';
  return !word || word.split(' ').length > 4 || NOT_WORDS.test(word) ? '' : word;
}

function definition(text) {
  const word = definedWord(text);
  return word ? { search: word, later: () => wikiAnswer(word) } : null;
}

// Honest answers for what this page cannot do, each with what comes closest.
function whereAmI(text) {
  const share = /\b(share|send|tell|let|give|text|show)\b.*\b(with|know|to|see)\b|\bshare\b/i.test(text) &&
    !/\b(me|my screen)\b.*\bmap\b/i.test(text);
  if (share) {
    return { text: 'I can\'t share your location: this page can\'t send messages, ' +
      'and it doesn\'t know where you are. Your phone\'s maps app can share it.' };
  }
  const home = homeName();
  const city = hereName();
  const guess = home ? ': I go by where you live, ' + home + '.'
    : city ? ': I go by your time zone, which says ' + city + '.' : '.';
  return { text: 'I can\'t see your location here: this page doesn\'t ask for it' + guess +
    ' To change it, say “I live in” and your town.' };
}

function traffic(text) {
  const to = (/\bto\s+(?:the\s+|my\s+)?(\S.*?)(?:\s*(?:right now|now|today|this morning|tonight|at \d.*))?\s*$/i
    .exec(unmarked(text)) || [])[1];
  if (!to) {
    return { text: 'I can\'t see the traffic from here. ' +
      'Say “directions to” and where you\'re going, and Google Maps shows the way, with its traffic.' };
  }
  return { text: 'I can\'t see the traffic from here, but Google Maps shows it on the way: here\'s ' + to + '.',
    done: ['Opened Google Maps'],
    act: () => show({ src: directionsMap('', to), title: to }) };
}

function funFact(text) {
  const about = /\b(?:about|on|regarding|relating to|related to|concerning|of)\s+(?:the\s+)?(.+?)\s*[?.!]*$/i
    .exec(tidy(text));
  const topic = about ? about[1].replace(/\b(?:please|for me|now)\b/gi, '').trim() : '';
  if (!topic || NOT_WORDS.test(topic)) {
    return { text: 'I can\'t make up a fun fact without an AI, but I can read you one: ' +
      'say “fun fact about” and a subject, and I\'ll look it up on Wikipedia.' };
  }
  return { search: topic, later: () => wikiAnswer(topic) };
}
