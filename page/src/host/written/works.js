// A film, a book, a show, an album or a game asked for by its name ("find the TV show Swing High"): no shop,
// library or streaming service is connected to this page, so it says so and looks the name up on Wikipedia.
import { anyOf } from './patterns.js';
import { wikiAnswer } from '../lookups/findings.js';
import { str } from '../../shared/text.js';

export { WORK_ASKED, WORK_SAID, work };

// The kinds of work, by the words for them; songs and tunes are left to the music ("find me a song by Adele").
const KINDS_OF_WORK = [
  [/\b(?:tv|television) (?:shows?|series|programmes?|programs?)\b|\bshows?\b|\bseries\b|\bprogrammes?\b/i, 'show'],
  [/\b(?:movies?|films?|documentar(?:y|ies)|trailers?)\b/i, 'film'],
  [/\b(?:books?|novels?|essays?|textbooks?|sagas?|chronicles?|poems?)\b/i, 'book'],
  [/\b(?:albums?|soundtracks?|ep)\b/i, 'album'],
  [/\b(?:video ?games?|games?)\b/i, 'game'],
  [/\b(?:paintings?|pictures?|photographs?|sculptures?|artworks?)\b/i, 'work of art'],
];
const WORK_WORDS = String.raw`(?:tv |television |video )?(?:shows?|series|programmes?|movies?|films?|` +
  String.raw`documentar(?:y|ies)|trailers?|books?|novels?|essays?|textbooks?|sagas?|chronicles?|poems?|albums?|` +
  String.raw`soundtracks?|games?|paintings?|pictures?|photographs?|sculptures?|artworks?)`;
// A work asked for: a kind of work named ("show me" asks, it names no show), or a name written as a title is
// (a capital or a digit past the first word: "find Five Came Back", not "show me oslo").
const SHOW_ME = /\bshow (?:me|us)\b\s*/gi;
const WORK_NAMED = new RegExp(String.raw`\b${WORK_WORDS}\b`, 'i');
const TITLE = /\s\S*[\p{Lu}\d]/u;
const WORK_SAID = { test: (text) => WORK_NAMED.test(str(text).replace(SHOW_ME, '')) || TITLE.test(str(text).trim()) };
// Looking for a work: the asking, then the kind of work, named before the work's name or after it.
const ASKING = String.raw`(?:find|search(?: for)?|look(?:ing)? for|look up|locate(?: me)?|show(?: me)?|get me|read|` +
  String.raw`(?:see|watch)|creativ\w* (?:of|called|named)|` +
  String.raw`where (?:can|do|could) i (?:find|get|buy|see|watch|read|hear)|info(?:rmation)? (?:on|about)|` +
  String.raw`details (?:on|about)|i (?:want|need|would like|'d like) (?:to (?:see|watch|read) )?)`;
const WORK_ASKED = anyOf('i',
  String.raw`\b${ASKING}\b.*\b(?:the|a|an|this|that|some|any)\s+(?:[\w'-]+\s+){0,2}?${WORK_WORDS}\b`,
  String.raw`\b${ASKING}\s+(?:(?:the|a|an)\s+)?${WORK_WORDS}\b`,
  String.raw`^\s*(?:please\s+)?${ASKING}\b.*\s${WORK_WORDS}\s*[?.!]*$`,
);
// What comes before the name: the asking, the kind of work, and the words that introduce a name.
const NAME_LEAD = new RegExp(String.raw`^.*?\b(?:the |a |an )?${WORK_WORDS}\s+` +
  String.raw`(?:(?:called|named|titled|entitled|of)\s+)?`, 'i');
// Or, where no kind of work is said, the asking alone ("find Loved Ones for me").
const ASKING_LEAD = new RegExp(
  String.raw`^(?:(?:please|can you|could you|would you|i want to|i'd like to|i need to|help me)\s+)*` +
  String.raw`(?:find|search(?: for)?|look (?:for|up)|locate|show me|get me|play|watch|read)\s+(?:me\s+)?`, 'i');
const NAME_TAIL = new RegExp(
  String.raw`\s+(?:for me|please|on (?:netflix|hulu|amazon|youtube|the app store|app store))\b.*$|` +
  String.raw`\s+${WORK_WORDS}\s*[?.!]*\s*$|[?.!]+\s*$`, 'i');

function work(text) {
  const t = str(text).trim();
  const kind = (KINDS_OF_WORK.find(([p]) => p.test(t)) || [null, 'work'])[1];
  const asked = t.replace(SHOW_ME, '');
  const named = asked.replace(NAME_LEAD, '');
  const name = (named !== asked ? named : t.replace(ASKING_LEAD, '')).replace(NAME_TAIL, '').trim();
  const lead = 'I can\'t look in shops, libraries or streaming services for a ' + kind + ': this page isn\'t ' +
    'connected to any of them.';
  if (!name || name.length > 80 || name === t) return { text: lead + ' Say its name, and I look it up on Wikipedia.' };
  return { search: name, later: () => wikiAnswer(name).then((a) => ({ ...a, text: lead + ' ' + a.text })) };
}
