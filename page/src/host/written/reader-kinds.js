// Where no row of the intents table answers: the intent reader's kind of request picks the answer.
import { whoAnswers, whoMade } from './asks.js';
import { coin, dice } from './chance.js';
import { dateOf } from './dates.js';
import { directions } from './directions.js';
import { errandOfKind, listOfKind } from './errands.js';
import { hello } from './greetings.js';
import { VIDEO, WEATHER_WORD } from './intent-patterns.js';
import { WORDS, joke, justWords } from './intent-words.js';
import { myName, nameIs, whoAmI } from './names.js';
import { playPiano, playlist, videoSearch, volume } from './playing.js';
import { readIntent, readKinds } from './reading.js';
import { replyOfKind } from './replies.js';
import { FACTUAL } from './texts.js';
import { alarm, countdown, secondsIn } from './timers.js';
import { conversion } from './units.js';
import { definition, funFact, spelling, traffic, whereAmI } from './words.js';
import { WORK_SAID, work } from './works.js';
import { timeGuessed, timeZone } from './zones.js';
import { weather } from '../lookups/places.js';

export { fromReader };

// Where no rule answers, the reader's kind picks the row; where that row needs what was not said (how long,
// what to convert), the answer asks for it in words.
const READ_SURE = 0.45;
const NAME_SAID = /\b(?:call me|my name(?:'s| is))\s+(?!(?:something|else|by|a different|another)\b)\S/i;
const BY_KIND = {
  weather, time: timeGuessed, date: dateOf, timezone: timeZone, volume, directions, definition, spelling, alarm,
  traffic, coin, dice, whereAmI, whoMade, whoAnswers,
  where_am_i: whereAmI, share_location: whereAmI, bot: whoAnswers, who_made_you: whoMade,
  // "Tell me about the Eiffel Tower" is looked up as asked by the fall-back, article and all.
  fun_fact: (text) => (FACTUAL.test(text) ? null : funFact(text)),
  timer: (text) => (secondsIn(text) ? countdown(text) : { text: WORDS.howLong }),
  // Asked to work something out without a sum to work out; digits that are no sum (10 / 0) are not asked about.
  calculator: (text) => (/\d/.test(text) ? null : { text: WORDS.workOut }),
  conversion: (text) => conversion(text) || { text: WORDS.convert },
  joke: justWords(joke),
  greeting: justWords(hello),
  help: justWords(hello),
  goodbye: justWords('Bye for now! I\'m here whenever you want me.'),
  thanks: justWords('Any time.'),
  music: (text) => (VIDEO.test(text) ? videoSearch(text) : playPiano('Playing some calm piano.')),
  playlist,
  creative_work: work,
  user_name: whoAmI,
  // A name said but refused ("call me back", four words) is no request to be asked for one.
  change_user_name: (text) => nameIs(text) || (NAME_SAID.test(text) ? null : { text: WORDS.rename }),
  my_name: justWords(myName),
  meaning_of_life: justWords(WORDS.meaning),
  next_song: justWords(WORDS.skip),
  whisper: justWords(WORDS.whisper),
  reminder: justWords(WORDS.reminders),
  list: listOfKind,
};

// "And one about the sea", "another about dogs": the request before, again, on something else. The reader sees only
// the topic in it, so it is left to the rules and the honest note.
const ANOTHER = /^(?:(?:and|also|now|then)\s+)?(?:one|another)\b/i;

// Kinds read only where a word of theirs is said: a rating gives a score ("give the dice a whirl" is no rating),
// the weather is asked of a time or of how it is ("what's in these boxes" is no forecast), a booking is for a
// table or a meal ("is a bar close to my church" asks the way), music is played, heard or named ("open sesame"
// plays nothing, "open youtube please" asks for the site), a work is named by its kind or as a title ("show me
// oslo" looks for no show). Where it is not, the likeliest of the other kinds is read.
const MUSIC_SAID = new RegExp(String.raw`\b(?:play\w*|hear|listen\w*|music\w*|songs?|tunes?|tracks?|albums?|` +
  String.raw`artists?|bands?|put on|spin|sing\w*|radio|playlists?|piano|jazz|rock|pop|hip ?hop|rap|classical|` +
  String.raw`blues|soul|funk|metal|punk|country|folk|reggae|techno|disco|sound\w*|records?|singles?|ep|` +
  String.raw`symphon\w*|concerto|opera|melod\w*|beats?|ballads?|stereo|by|spotify|deezer|pandora|itunes|` +
  String.raw`groove\w*|last ?fm|napster|zvooq|soundcloud|lp|cds?|vinyl)\b`, 'i');
const SAID_FOR = {
  music: MUSIC_SAID,
  creative_work: WORK_SAID,
  booking: new RegExp(String.raw`\b(?:book\w*|reserv\w*|tables?|seats?|seating|party|people|persons|eat|dine|dinner|` +
    String.raw`lunch|brunch|breakfast|supper|tonight|for (?:\d+|two|three|four|five|six|seven|eight|nine|ten))\b`, 'i'),
  rating: /\b(?:\d+|zero|one|two|three|four|five|six|seven|eight|nine|ten|stars?|points?|rat(?:e|ed|ing)|reviews?)\b/i,
  weather: new RegExp(String.raw`\b(?:${WEATHER_WORD}|will it|going to|gonna|is it|nice|like|outside|now|later|` +
    String.raw`today|tonight|tomorrow|week|weekend|morning|afternoon|evening|noon|midnight|o'?clock|\d+|[ap]\.?m|` +
    String.raw`seasons?|summer|winter|spring|autumn|fall|months?|years?|hours?|minutes?|days?|` +
    String.raw`wear|dress|bring|take)\b`, 'i'),
};

function fromReader(words) {
  // Digits and marks alone ("1 / 0") say nothing of a kind.
  if (ANOTHER.test(words) || !/\p{L}/u.test(words)) return null;
  const first = readIntent(words);
  const unsaid = first && SAID_FOR[first.kind] && !SAID_FOR[first.kind].test(words);
  const all = readKinds(words, unsaid ? [first.kind] : []);
  if (!all) return null;
  const read = all[0];
  const operation = BY_KIND[read.kind];
  // Kinds answered alike count together ("where are we located" is where one is, or one's location to share).
  const chance = all.filter((k) => k === read || (operation && BY_KIND[k.kind] === operation))
    .reduce((total, k) => total + k.chance, 0);
  if (chance < READ_SURE) return null;
  return (operation ? operation(words) : null) || replyOfKind(read.kind) || errandOfKind(read.kind, words);
}
