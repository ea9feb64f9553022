// The intents table: the written answer for a text, from the first row whose pattern matches and whose
// operation answers.
import {
  closeIt, findFile, forParent, mail, messages, packingList, reply, siteNamed, textSize, whoAnswers, whoMade,
} from './asks.js';
import { coin, dice } from './chance.js';
import { DAY_ASKED, dateOf, dayOfDate, daysUntil } from './dates.js';
import { directions } from './directions.js';
import { ERRAND, LIST_TALK, errand, listAnswer } from './errands.js';
import { GOODBYE, GREETING, HOW_ARE_YOU, THANKFUL, THANKS, WHAT_TO_ASK, hello } from './greetings.js';
import { HERE } from './here-words.js';
import {
  ABOUT_MINE, ADD_TO, CLOSE, COIN, COUNT_DOWN, DATE, DEFINE, DICE, DIRECTIONS, FOR_PARENT, FUN_FACT, GENRE_DECADE,
  INSTALL, JOKE, JUST_THANKS, KEEP_WINDOWS, MEANING_OF_LIFE, MUSIC, NAME_TALK, NEEDS, NOT_OUR_PRICE, ONLINE, PRICE,
  PRIVACY, REMINDERS, REQUIREMENTS, RUDE, SKIP, TIME, TIMER_ASKED, TRAFFIC, VIDEO, VOLUME, WEATHER, WEATHER_HERE,
  WHAT_IS_THIS, WHAT_SONG, WHERE_AM_I, WHISPER, WHO_ANSWERS, WHO_MADE, YOUR_NAME,
} from './intent-patterns.js';
import { WORDS, joke, justWords } from './intent-words.js';
import {
  FORGET_NAME, FORGET_PLACE, LIVE_IN, MY_NAME_ASKED, NAME_CHANGE, NAME_IS, NAME_TO, WHERE_I_LIVE, WHO_AM_I, forgetName,
  forgetPlace, livesIn, myName, nameAsked, nameIs, whereILive, whoAmI,
} from './names.js';
import { addToPlaylist, playPiano, playlist, videoSearch, volume } from './playing.js';
import { fromReader } from './reader-kinds.js';
import { SHORT_REPLY, noteAnswer, shortReply } from './replies.js';
import { sameActs } from './same-acts.js';
import { mended, tidy, tooLong } from './slips.js';
import { sum } from './sums.js';
import {
  FACTS, FRESH, LOOK_IT_UP, MASH, NOT_CAUGHT, OPEN_ENDED, OTHER, REAL, SEARCH_FOR, TRANSLATING, TRY, language,
} from './texts.js';
import { alarm, countdown, secondsIn, timerAsked } from './timers.js';
import { lookUp, topicOf } from './topics.js';
import { conversion } from './units.js';
import { definition, funFact, spelling, traffic, whereAmI } from './words.js';
import { WORK_ASKED, work } from './works.js';
import { timeIn, timeZone } from './zones.js';
import { HOSTS, bare } from '../hosts.js';
import { airAnswer, newsAnswer } from '../lookups/findings.js';
import { mapOf, weather } from '../lookups/places.js';
import { AIRY } from '../lookups/services.js';
import { TALK } from '../voice/talk-words.js';
import { APP } from '../where.js';
import { str } from '../../shared/text.js';

export { answer };

// A row that gives way where `pattern` matches, for a row further down or the reader.
const unless = (pattern, operation) => (text) => (pattern.test(text) ? null : operation(text));
// A row about Tolvane itself that gives way to a reminder's errand ("remind me to buy milk", "... to pay rent"),
// which the reminders' row answers further down, after the timers ("remind me in 10 minutes").
const unlessReminder = (operation) => unless(REMINDERS, operation);

// The intents, in order: the first row whose pattern matches and whose operation answers wins.
const INTENTS = [
  [NAME_IS, nameIs],
  [NAME_TO, nameIs],
  [/\b(?:call|calls|calling|refer|address|speak|talk|go by|called|names?|i am|i'm)\b/i, nameIs],
  [WHO_AM_I, whoAmI],
  [FORGET_NAME, forgetName],
  [MY_NAME_ASKED, whoAmI],
  [NAME_CHANGE, justWords(WORDS.rename)],
  [LIVE_IN, livesIn],
  [FORGET_PLACE, forgetPlace],
  [WHERE_I_LIVE, whereILive],
  // Before skipping: "add another song to my playlist" is no skip.
  [/\bplaylists?\b/i, addToPlaylist],
  // Before closing and the volume: "stop this song and play the next one" skips, "speak more quietly" whispers.
  [SKIP, justWords(WORDS.skip)],
  [WHAT_SONG, justWords(WORDS.whatSong)],
  [WHISPER, justWords(WORDS.whisper)],
  [SHORT_REPLY, shortReply],
  [CLOSE, closeIt],
  [VOLUME, volume],
  // Lists the page keeps, and errands it cannot run: before the rows about Tolvane ("buy a train ticket").
  [LIST_TALK, listAnswer],
  [ERRAND, errand],
  // Anything else added to something named ("add Cake to Bake to lo que suena"): a playlist, with no list's name.
  [ADD_TO, addToPlaylist],
  // What the page works out by itself, before the rows about Tolvane: "how much is 10 kg in pounds" is no price.
  [COIN, coin],
  [DICE, dice],
  [DAY_ASKED, dayOfDate],
  [/\d|\b(?:convert\w*|conversion|how (?:many|much)|an?|one|per|in|into|to|as)\b/i, conversion],
  [/\b(?:until|till|til|before|to go|away|left)\b|\bcount ?down to\b|\bwhen(?:'s| is)\b/i, daysUntil],
  [/\btime ?zones?\b/i, timeZone],
  [/\bspell|\bhow many [a-z]'?s\b|\bletters?\b.*\bin\b|\bhow many letters\b/i, spelling],
  [MEANING_OF_LIFE, justWords(WORDS.meaning)],
  [DEFINE, definition],
  [FUN_FACT, funFact],
  // What the page cannot do, said plainly, with what comes closest.
  // "Weather at my current location" is the weather here.
  [WHERE_AM_I, unless(WEATHER_HERE, whereAmI)],
  [TRAFFIC, traffic],
  [WHO_MADE, whoMade],
  [YOUR_NAME, justWords(myName)],
  [NAME_TALK, nameAsked],
  [HOW_ARE_YOU, justWords('I\'m good, thanks! What would you like to try? ' + TRY)],
  [WHO_ANSWERS, whoAnswers],
  [ONLINE,
    justWords('I can: ' + (APP ? 'this app looks things up for me, on Wikipedia and in the day\'s news, ' +
        'and only the words looked up leave this computer.'
      : 'this page looks things up for me, on Wikipedia and in the day\'s news, ' +
        'and only the words looked up leave your browser.') +
      ' Ask me something, or say “look it up” after a question.')],
  [/\b(real|my real|actual)\b.*\bmessages?\b|\bmessages?\b.*\b(real|fake|made up)\b|\bare these (mine|real)\b/i,
    justWords(HERE.realMessages)],
  [/\b(my (actual|real|own) (computer|files|pc)|on my (computer|pc|laptop)|control my (pc|computer))\b/i,
    justWords(HERE.ownComputer)],
  [/\bwhat (can'?t|can not|cannot) you do\b|\byour limits\b|\bwhat don'?t you do\b/i,
    justWords((APP
      ? 'In this app I can only do a few things myself: calm piano music, maps, timers, the weather, the news, ' +
        'Wikipedia\'s articles, websites right here and the files on this computer. ' +
        'Real answers need Claude (type / for Connect Claude).'
      : 'On this page I can only show a few things: music the browser makes, maps, timers, the weather, the news, ' +
        'Wikipedia\'s articles and the made-up messages and files. ' +
        'Real answers need Claude (type / for Connect Claude) or the AI built into Chrome and Edge.') +
      HERE.limitsMore)],
  [INSTALL,
    unlessReminder(justWords(FACTS.soon + ' ' + FACTS.free + ' ' + FACTS.pc + ' Macs with M1, M2 or M3 too. ' +
      'Until then, this page shows what it does: ' + TRY))],
  [PRICE, unless(NOT_OUR_PRICE, unlessReminder(justWords(FACTS.free + ' ' + FACTS.soon)))],
  [/\b(mac|macbook|imac|mac mini|macos|apple)\b/i, justWords('Yes. ' + FACTS.mac + ' ' + FACTS.soon)],
  [KEEP_WINDOWS,
    justWords('No. ' + FACTS.pc +
      ' You can go back to Windows for one restart, every day, or remove Tolvane for good.')],
  [/\bwindows ?(10|11|7|8)\b|\b(old|older|my) (laptop|pc|computer)\b.*\b(use|run|work|install)\b/i,
    justWords('Very likely. ' + FACTS.pc + ' It installs next to Windows 10 or 11, which stays. ' + FACTS.soon)],
  [REQUIREMENTS,
    justWords('A Windows PC that starts in UEFI mode (any from the last ten years) with about 70 GB free, ' +
      'or a Mac with M1, M2 or M3; the internet; and a Claude Pro or Max plan. ' + FACTS.use + ' ' + FACTS.soon)],
  [PRIVACY,
    justWords((APP
      ? 'In this app, what you type stays on this computer, unless you connect Claude (then it goes to Anthropic). ' +
        'For a map or the weather only the place\'s name goes out (to Open-Meteo), ' +
        'and when something is looked up or you ask for the news, only the words looked up go out (to Wikipedia). ' +
        'Google'
      : 'On this page, what you type stays in your browser, unless you connect Claude (then it goes to Anthropic). ' +
        'For a map or the weather only the place\'s name goes out (to Open-Meteo), ' +
        'and when the AI built into Chrome and Edge, which runs on your device, looks something up ' +
        'or you ask for the news, only the words looked up go out (to Wikipedia). Google') +
      '\'s own pages show here when you open Google, ask for directions or look up something Wikipedia hasn\'t got: ' +
      'those words go to Google, as they would on ' + bare(HOSTS.google) + '. ' + HERE.private)],
  [NEEDS, justWords('No. ' + FACTS.use + ' AirPods are for talking to it.')],
  [/\b(operating system|an os|is (this|it) an? (os|operating))\b/i,
    justWords('Yes, in a way: Tolvane runs the whole computer, with Claude in charge instead of a desktop. ' +
      'Underneath, it uses Linux (Ubuntu on a PC) for Wi-Fi, sound and the screen, next to Windows or macOS. ' +
      'This page shows its screen. ' + TRY)],
  [FOR_PARENT, forParent],
  [GOODBYE, justWords('Bye for now! I\'m here whenever you want me.')],
  [THANKS, justWords('Any time.')],
  [WHAT_IS_THIS,
    justWords(hello)],
  [GREETING, justWords(hello)],
  [WHAT_TO_ASK, justWords(hello)],
  [RUDE,
    justWords('Sorry I\'m not much help yet: on this page my answers are written in advance. ' + REAL + ' ' + TRY)],
  // Jokes before music ("listen to a funny joke"), unless a video is what is wanted.
  [JOKE, justWords(joke)],
  [AIRY, (text) => ({ search: text, later: () => airAnswer(text) })],
  // A work by its name, before music and videos ("find the album Thriller", "the film Heat").
  [WORK_ASKED, work],
  [VIDEO, videoSearch],
  [/\bplaylists?\b/i, playlist],
  [GENRE_DECADE, videoSearch],
  [MUSIC, () => playPiano('Playing some calm piano.')],
  [DIRECTIONS, directions],
  [/\b(map|maps|where is|where's|show me .+ on a map)\b/i, mapOf],
  [/\b(alarms?|wake me|woken up|wake-up call|(?:get|wake) up at)\b|\bring\b.*\bat \d/i, alarm],
  [TIMER_ASKED, timerAsked],
  [/\b(timer|countdown|stopwatch|remind me in|time is up)\b|\bboil(ing)? (an? )?eggs?\b/i, countdown],
  [COUNT_DOWN, (text) => (secondsIn(text) ? countdown(text) : null)],
  [REMINDERS, justWords(WORDS.reminders)],
  [WEATHER, weather],
  [/\b(news|headlines)\b/i, () => ({ search: 'news', news: true, later: newsAnswer })],
  [/^(open |go to |visit |show me )?(https?:\/\/)?((?:[a-z0-9-]+\.)+[a-z]{2,})\b/i, siteNamed],
  [/\b(reply|answer|send|write back|text)\b.*\b(mum|mom|vela|ziva|her|him|them|message|email)\b/i, reply],
  [/\b(vela|lunch|email|emails|e-mail|mail|inbox|gmail|outlook)\b/i, mail],
  [/\b(bigger|larger|smaller|text size|font|fonts|zoom|enlarge|shrink|magnify)\b/i, textSize],
  [/\b(mum|mom|whatsapp|telegram|texts?|messages?|ziva)\b/i, messages],
  [/\bpacking( list)?\b|\b(open|show) (my )?(list|notes?)\b/i, packingList],
  [/\b(wi-?fi|internet|network|online|connected)\b/i, justWords(APP
    ? 'I\'m on this computer\'s own connection: its Wi-Fi and network are in the computer\'s own settings.'
    : 'You\'re on Home Wi-Fi, and the internet\'s working.')],
  [/\b(airpods|bluetooth|headphones|earbuds)\b/i, justWords(TALK.how)],
  [/\b(file|files|find|search|photo|photos|pictures?|beach|budget|resume|cv|recipes?|taxes)\b/i, findFile],
  [/\b(bored|boring|something fun|entertain me)\b/i,
    () => playPiano('How about some music? I\'ve put on some calm piano. ' +
      'Or try “show me a map of Tokyo”, or ask me for the weather anywhere.')],
  // Today's date; the date of the user's own things ("what date is my next paycheck") is not known here.
  [DATE, unless(ABOUT_MINE, dateOf)],
  [TIME, timeIn],
  [JUST_THANKS, justWords('Any time.')],
  [THANKFUL, justWords('Any time.')],
  // A sum asked for without one.
  [new RegExp(String.raw`\b(?:math|maths|calculat(?:e|es|ed|ing|ors?|ions?)|arithmetic|sums?|equations?)\b|` +
    String.raw`\badd (?:up )?(?:some |these |a few |the )?numbers\b`, 'i'), justWords(WORDS.workOut)],
];

function fromTable(words) {
  for (const [pattern, operation] of INTENTS) {
    const a = pattern.test(words) ? operation(words) : null;
    if (a) return a;
  }
  return null;
}

// The written answer for a text; never empty. Past a sum (read by its own parser, at any length), a text far
// longer than any request is one for an AI: the patterns read only request-sized texts, so none of them can take
// long however a pasted page repeats their pieces. Each answer is noted, for a short reply after it ("yes").
function answer(text) {
  const a = answerOf(text);
  noteAnswer(a);
  return a;
}

function answerOf(text) {
  const code = language(str(text));
  if (code) return { text: OTHER[code] };
  const words = tidy(text);
  const total = sum(words);
  if (total) return total;
  if (tooLong(words)) return { ai: true };
  if (MASH.test(words)) return NOT_CAUGHT();
  if (LOOK_IT_UP.test(words) || SEARCH_FOR.test(words)) {
    const found = lookUp(words);
    if (found) return found;
  }
  // "Write", "story" and "essay" are for an AI, unless they are in a rating or a work's name.
  const openEnded = OPEN_ENDED.test(words) && !ERRAND.test(words) && !WORK_ASKED.test(words);
  if (openEnded || TRANSLATING.test(words)) return { ai: true };
  // Typed as it came first; then once more with its slips mended ("wether" is the weather) and other words for
  // the page's acts in its own ("silence the speakers" is "mute"); then the reader.
  const fixed = sameActs(mended(words));
  const said = sameActs(words);
  const a = fromTable(said) || (fixed !== said ? fromTable(fixed) : null) || fromReader(fixed);
  if (a) return a;
  return FRESH.test(fixed) && !ABOUT_MINE.test(fixed) ? { ai: true, search: topicOf(fixed) } : { ai: true };
}
