// Written answers to requests the page carries out itself: the text size, the volume, closing, videos and
// music, directions, timers, sites, messages and files.
import { address, directionsMap } from '../addresses.js';
import { hereSays } from './here-words.js';
import { myName } from './names.js';
import { digitsFor } from './numbers.js';
import { anyOf } from './patterns.js';
import { tooLong, unmarked } from './slips.js';
import { FACTS, REAL, TEXT_DOWN, TEXT_UP } from './texts.js';
import { REPEAT } from './topics.js';
import { endTimer, lengthWords, makeTimer, showTimerAgain, timerKept, timerShown } from '../countdown.js';
import { PAGES, files, openMessage } from '../demo.js';
import { HOSTS, bare } from '../hosts.js';
import { close, middle, setScale, show, siteView } from '../middle.js';
import { player, setVolume, youtubeSearch } from '../player.js';
import { siteAnswer } from '../sites.js';
import { baseSize, sizeAt, sizing } from '../sizing.js';
import { piano } from '../sound.js';
import { APP } from '../where.js';
import { clamp } from '../../shared/text.js';

export {
  textSize, volume, closeIt, whoAnswers, whoMade, forParent, videoSearch, playlist, addToPlaylist, playPiano, directions,
  secondsIn, countdown, timerAsked, TIMER_INSTEAD, alarm, siteNamed, reply, mail, messages, packingList, findFile
};

// The text size: asked about the font, or which way to change it.
const FONT_ASKED = /\b(what|which)\b[^?]*\bfonts?\b|\bfonts?\b[^?]*\b(called|named|this|that|used)\b\s*\?/i;
const SIZE_WAYS = [
  [/\btoo (small|tiny|little)\b|\bcan'?t (read|see)\b/i, 'up'],
  [/\btoo (big|large|huge)\b/i, 'down'],
  [TEXT_UP, 'up'],
  [TEXT_DOWN, 'down'],
  [/\b(reset|normal|default|original|usual|regular)\b/i, 'usual'],
];
const SIZE_STEP = 1.15;
const SIZES = {
  up: { to: (px) => px * SIZE_STEP, done: 'Made the text bigger', stuck: 'The text is as big as it goes here.' },
  down: { to: (px) => px / SIZE_STEP, done: 'Made the text smaller', stuck: 'The text is as small as it goes here.' },
  usual: { to: null, done: 'Put the text back to its usual size', stuck: 'The text is its usual size already.' },
};

function textSize(text) {
  if (FONT_ASKED.test(text) && !TEXT_UP.test(text) && !TEXT_DOWN.test(text)) {
    return { text: 'It\'s Atkinson Hyperlegible Next, made by the Braille Institute to be easy to read. ' +
      'Say “bigger text” or “smaller text” to change its size.' };
  }
  const way = SIZE_WAYS.find((w) => w[0].test(text));
  if (!way) {
    return { text: 'Bigger or smaller? Say “bigger text” or “smaller text” (or “normal text size”).' };
  }
  const size = SIZES[way[1]];
  const current = sizeAt(sizing.scale);
  const scale = size.to ? clamp(size.to(current) / baseSize(), 0.6, 2.2) : 1;
  if (Math.abs(sizeAt(scale) - current) < 0.1) return { text: size.stuck };
  return { text: size.done + '.', done: [size.done], act: () => setScale(scale) };
}

// The volume: muted, a number, or a step up or down.
const VOLUME_UP = new RegExp(String.raw`\b(louder|up|unmute|increase|raise|higher|greater|boost|more|bigger|` +
  String.raw`can'?t hear|barely hear|hardly hear|pump it up|crank it up|too (?:low|quiet|soft))\b`, 'i');

function volume(text) {
  if (REPEAT.test(text)) return null;
  if (/\bmute\b/i.test(text)) return { text: 'Muted.', done: ['Muted the sound'], act: () => setVolume(0) };
  const n = /\b(\d{1,3})\s*(%|percent\b)?/i.exec(text);
  if (n) {
    const p = Math.min(100, Number(n[1]));
    return { text: 'Volume is ' + p + '%.', done: ['Set the volume to ' + p + '%'], act: () => setVolume(p) };
  }
  return VOLUME_UP.test(text) && !/\btoo (?:loud|high)\b/i.test(text)
    ? { text: 'Volume is 60%.', done: ['Turned the volume up'], act: () => setVolume(60) }
    : { text: 'Volume is 40%.', done: ['Turned the volume down'], act: () => setVolume(40) };
}

function closeIt() {
  return { text: middle.view || siteView.on ? 'Closed it.' : 'Nothing\'s open.', act: close };
}

function whoAnswers(text) {
  const program = /\b(person|people|human|bot|robot|real|alive|machine)\b/i.test(text)
    ? 'I\'m a program, not a person. ' : '';
  return { text: program + hereSays('whoAnswers') + ' ' + REAL };
}

function whoMade(text) {
  const no = /\banthropic\b/i.test(text) && /\bis (this|it)|made by\b/i.test(text) ? 'No. ' : '';
  // "Who gave you your name": the name, and who made it.
  const named = /\bnamed?\b/i.test(text) && !/\bwhat(?:'s| is) (?:the |their |his |her )?name\b/i.test(text)
    ? myName() + ' ' : '';
  return { text: named + no + hereSays('indie') };
}

// Someone's parent: "she", "he" or "they", by who the text names.
function forParent(text) {
  const woman = /\b(mother|mum|mom|grandma|grandmother)\b/i.test(text);
  const man = /\b(father|dad|grandpa|grandfather)\b/i.test(text);
  const they = woman && !man ? 'She just says or types what she wants'
    : man && !woman ? 'He just says or types what he wants' : 'They just say or type what they want';
  return { text: 'Tolvane is made for that: there\'s no desktop, no menus and no apps to learn. ' + they +
    ', like the news or a YouTube video, and it does it, on a big, plain screen. ' +
    'Video calls are the exception: it can\'t make them yet.\n\n' +
    'Setting it up takes a keyboard and mouse, once: on the Windows PC you run Tolvane Setup and sign in to Claude, ' +
    'and it makes room and installs itself next to Windows, usually in well under an hour; Windows stays. ' +
    'The PC must start in UEFI mode (any from the last ten years) and have about 70 GB free. ' +
    FACTS.free + ' ' + FACTS.soon };
}

// A video the page cannot find by itself: what to look for on YouTube.
const VIDEO_LEAD = /^\s*(please\s+)?(show me|play|find|put on|(?:i want to|i'd like to|i would like to|i wanna|let me|can i) (?:watch|see))\s+(me\s+)?(a\s+|some\s+)?/i;

function videoSearch(text) {
  const q = text.replace(VIDEO_LEAD, '').replace(/\s+on youtube\b/i, '').trim();
  return youtubeSearch(q || text);
}

// A playlist of one's own is not on this page: a named one is looked for on YouTube, and none can be added to.
const PLAYLIST_LEAD = anyOf('i',
  /^.*\b(?:my|the|a|some|this|that|our|your)\s+/,
  /^(?:(?:please|play|put on|start|resume|turn on|use|do|hear|listen to)\s+)+/,
);

// Adding to a playlist, not putting one on ("put on my running playlist").
const PLAYLIST_ADD = anyOf('i',
  /\b(?:add|adding|added|include|insert|save|append)\b/,
  /\bput\b(?!\s+on\b)(?=.*\b(?:in|into|onto|to|on)\s+(?:my|the|a|this|that|our)\b)/,
  /\bneeds? (?:another|a|an|more|some|this|that)?\s*(?:songs?|tracks?|tunes?|albums?)\b|\bneeds?\b.*\bin it\b/,
);
const PLAYLIST_ADDED = 'I can\'t add to your playlists: they\'re kept in your music app, which this page isn\'t ' +
  'signed in to. Say “play” and a song\'s name, and YouTube\'s search for it is on the screen.';

const addToPlaylist = (text) => (PLAYLIST_ADD.test(text) ? { text: PLAYLIST_ADDED } : null);

function playlist(text) {
  const adding = addToPlaylist(text);
  if (adding) return adding;
  const before = text.split(/\s*\bplaylists?\b/i)[0].replace(PLAYLIST_LEAD, '').trim();
  const name = before.length <= 30 ? before : '';
  return name ? youtubeSearch(name + ' playlist')
    : playPiano('Your playlists aren\'t on this page, so here\'s some calm piano.');
}

// Said as playing only once it plays; where the browser waits for a tap first, Play is offered instead (and the
// piano page records it once it starts).
const PIANO_WAITS = [
  [/^Playing some calm piano\./, 'Here\'s some calm piano, on the screen: press Play to start it.'],
  [/I've put on some calm piano\./, 'Some calm piano is on the screen: press Play to start it.'],
  [/here's some calm piano\./, 'here\'s some calm piano, on the screen: press Play to start it.'],
];

function playPiano(words) {
  const waiting = PIANO_WAITS.reduce((said, [playing, offer]) => said.replace(playing, offer), words);
  return { later: () => piano(player.volume).then((how) => (how === 'playing'
    ? { text: words, done: ['Played some calm piano'] } : { text: waiting })) };
}

// Directions: from and to, or only where to.
// How one goes, and where one is, said after the place: not part of the place's name.
const TRAVEL = new RegExp(String.raw`\s+(?:on foot|` +
  String.raw`by (?:bus|car|train|bike|bicycle|foot|subway|metro|tube|taxi|plane)|` +
  String.raw`via \w+|walking|driving|if i leave now|in minutes)\b.*$`, 'i');
const HERE = /^(?:here|my (?:current )?location|where i am|my place|current location)\b/i;
// These read a text without its closing marks (`unmarked`), up to its end.
const NEAREST = anyOf('i',
  /\b(?:nearest|closest)\s+(\S.*?)(?:\s+(?:to|from|near)\s+(?:me|here|my\b.*))?$/,
  /^\s*(?:where(?:'s| is| are)\s+)?(?:an?\s+|the\s+|some\s+)?(\S.*?)\s+near (?:me|here)\b/,
);

// "Is there a pharmacy near the station": the thing, near the place.
const NEAR_PLACE = new RegExp(String.raw`\b(?:is there|are there)(?:\s+(?:any|an?|some))?\s+(\S.*?)\s+` +
  String.raw`(?:near|close to|around|next to)\s+(.+)$`, 'i');
// What is said after the place: how it is asked, not where.
const TO_END = /\s*(?:,|\band\b|\bhow\b|\bit would\b|\bwill take\b|\btake\b|\bfrom here\b|\bin minutes\b).*$/i;

function directions(text) {
  if (tooLong(text)) return null;
  const asked = unmarked(text);
  let from = '';
  let to = '';
  let m = NEAR_PLACE.exec(asked);
  const near = m && (HERE.test(m[2]) || /^(?:home|me)$/i.test(m[2]) ? 'me' : m[2]);
  if (m) to = m[1] + ' near ' + near;
  else if ((m = NEAREST.exec(asked))) to = (m[1] || m[2]).replace(TRAVEL, '') + ' near me';
  else if ((m = /\bfrom\s+(\S.*?)\s+to\s+(.+)$/i.exec(asked))) [from, to] = [m[1], m[2]];
  else if ((m = /\bto\s+(\S.*?)\s+from\s+(.+)$/i.exec(asked))) [to, from] = [m[1], m[2]];
  else if ((m = /how far is\s+(\S.*?)\s+from\s+(.+)$/i.exec(asked))) [to, from] = [m[1], m[2]];
  else to = ((/\bto\s+(.+)$/i.exec(asked)) || [])[1] || '';
  to = to.replace(TRAVEL, '').replace(/^(?:(?:drive|walk|get|go|ride|fly|travel|cycle)\s+to\s+)+/i, '')
    .replace(TO_END, '').trim();
  if (HERE.test(from)) from = '';
  if (!to) {
    return { text: 'Where to? Say where you\'re going, and from where, ' +
      'like “directions from Orchard Road to Marina Bay Sands”.' };
  }
  return {
    text: from ? 'Here\'s the way from ' + from + ' to ' + to + ', on Google Maps.'
      : 'Here\'s ' + to + ' on Google Maps. Say where you\'re starting from, and it shows the way.',
    done: ['Opened Google Maps'],
    act: () => show({ src: directionsMap(from, to), title: from ? 'Directions' : to }),
  };
}

// Lengths of time as people say them: "1 hour", "90 seconds", "an hour and a half", "1h30", "half an
// hour", "a six minute timer". Each part found is added up, in seconds.
const TIME_UNITS = [[/^days?$/i, 86400], [/^(?:h|hrs?|hours?)$/i, 3600], [/^(?:m|mins?|minutes?)$/i, 60], [/^(?:s|secs?|seconds?)$/i, 1]];
// A number is read from its first digit, and the gap before its unit one way only ("5 - minute"), so a long run
// of digits or spaces is not tried at every split.
const TIME_PART = new RegExp(
  String.raw`(?:(?<!\d)(\d+(?:\.\d+)?)\s*(?:-\s*)?(days?|hours?|hrs?|h|minutes?|mins?|m|seconds?|secs?|s)|` +
  String.raw`\b(an?)\s+(days?|hours?|minutes?|seconds?))\b(\s+and\s+a\s+half)?`, 'gi');
// "Two and a half minutes": the half said between the number and its unit.
const AND_A_HALF = /(?<![\d.])(\d+)\s+and\s+a\s+half\s+(?=[a-z])/gi;
const TIME_HALVES = [
  [/\bhalf\s+(?:an?\s+)?hour\b/gi, 1800],
  [/\b(?:a\s+)?quarter\s+(?:of\s+)?(?:an?\s+)?hour\b/gi, 900],
  [/\bhalf\s+(?:a\s+)?minute\b/gi, 30],
];
const HOURS_MINUTES = /\b(\d+)\s*h\s*(\d{1,2})\b(?!\s*(?:s|secs?|seconds?)\b)/gi;  // 1h30

function secondsIn(text) {
  let t = digitsFor(text).replace(AND_A_HALF, (all, n) => n + '.5 ');
  let total = 0;
  for (const [pattern, seconds] of TIME_HALVES) t = t.replace(pattern, () => { total += seconds; return ' '; });
  t = t.replace(HOURS_MINUTES, (all, h, m) => { total += Number(h) * 3600 + Number(m) * 60; return ' '; });
  for (const m of t.matchAll(TIME_PART)) {
    const n = m[1] ? Number(m[1]) : 1;
    const unit = TIME_UNITS.find((u) => u[0].test(m[2] || m[4]))[1];
    total += (n + (m[5] ? 0.5 : 0)) * unit;
  }
  return Math.round(total);
}

// "A 5-minute timer", "A timer for 1 hour and 30 minutes".
function timerWords(seconds) {
  const parts = [[Math.floor(seconds / 3600), 'hour'], [Math.floor((seconds % 3600) / 60), 'minute'],
    [seconds % 60, 'second']].filter((p) => p[0]);
  if (parts.length === 1) return 'A ' + parts[0][0] + '-' + parts[0][1] + ' timer';
  const said = parts.map(([n, unit]) => n + ' ' + unit + (n === 1 ? '' : 's'));
  return 'A timer for ' + said.slice(0, -1).join(', ') + ' and ' + said.at(-1);
}

const TIMER_MAX = 180 * 60;
function countdown(text) {
  const asked = secondsIn(text);
  const eggs = /\beggs?\b/i.test(text);
  const kept = timerKept();
  if (!asked && !eggs && kept && !NEW_TIMER.test(text)) return timerBack(kept);
  const seconds = asked ? clamp(asked, 1, TIMER_MAX) : eggs ? 540 : 600;
  // A longer wait is said plainly: the timer runs for the longest it can, not for a length nobody asked for.
  const capped = asked > TIMER_MAX
    ? 'A timer here runs for at most 3 hours, so this one is for 3 hours, not ' + lengthWords(asked) + '. ' : '';
  const words = eggs && !asked
    ? 'A 9-minute timer for hard-boiled eggs (6 minutes for soft), on the screen: press Start.'
    : capped + timerWords(seconds) + ', on the screen: press Start.' + hereSays('madeIt');
  return { text: words, done: ['Made a timer'], act: () => makeTimer(seconds) };
}

// The page keeps one timer: asked for with no length, the one there is comes back as it stands.
const NEW_TIMER = /\b(?:set|make|start|new|another|create|add)\b/i;

function timerBack(kept) {
  return { text: 'Here\'s your timer again. ' + timerState(kept), act: showTimerAgain };
}

// How the timer stands, in words.
function timerState(t) {
  if (t.done) return 'It\'s done: the timer for ' + lengthWords(t.total) + ' ran out.';
  if (t.running) return lengthWords(t.left) + ' left.';
  if (t.left === t.total) return 'It hasn\'t started: press Start on it.';
  return 'It\'s paused, with ' + lengthWords(t.left) + ' left.';
}

// A timer called off, or asked about with no length said: the one there is, never a new one.
const TIMER_OFF = /\b(?:cancel|delete|remove|clear|end|dismiss|kill|get rid of)\b/i;
const NO_TIMER = 'There\'s no timer on the screen. Say “set a timer for 10 minutes” for one.';

function timerAsked(text) {
  const off = TIMER_OFF.test(text);
  if (!off && secondsIn(text)) return null;  // "check the oven in 10 minutes": a new timer
  const kept = timerKept();
  if (!kept) return { text: NO_TIMER };
  if (off) return { text: 'Closed the timer.', done: ['Closed the timer'], act: closeTimer };
  return { text: timerState(kept) };
}

// Its page is closed when it is what the middle holds; the count ends either way.
function closeTimer() {
  const shown = timerShown();
  endTimer();
  if (shown) close();
}

// Alarms wake at a time of day, which this page cannot; a length of time from now is a timer.
const CLOCK_TIME = anyOf('i',
  /\b\d{1,2}(?::\d\d)?\s*(?:am|pm|a\.m\.|p\.m\.|o'?clock)/,
  /\b(?:noon|midnight|morning|tonight|tomorrow|at \d)/,
);
const TIMER_INSTEAD = 'A timer counts down from now instead: say “set a timer for 20 minutes”.';

function alarm(text) {
  if (secondsIn(text) && !CLOCK_TIME.test(text)) return countdown(text);
  return { text: 'I can\'t set alarms here: this page can\'t wake you at a time of day. ' + TIMER_INSTEAD };
}

// A site named first, with more said after it; "notes.md" is no site, and the table goes on.
const SITE_IN = /((?:https?:\/\/)?(?:[a-z0-9-]+\.)+[a-z]{2,}(?:\/[^\s]*)?)/i;

function siteNamed(text) {
  const m = SITE_IN.exec(text);
  const u = m ? address(m[1].replace(/[.!?,]+$/, '')) : null;
  return u ? siteAnswer(u) : null;
}

// In the app nothing is made up: the rows about the demo's messages and files point to what is real.
const MAIL_SITE = bare(HOSTS.gmail);
const CHAT_SITE = 'web.whatsapp.com';
const NO_ACCOUNTS = 'This app doesn\'t connect your email and chat accounts yet, so there are no messages here. ';

const THEIRS = [
  [/ziva/i, 'm3', 'Ziva\'s'],
  [/vela/i, 'm2', 'Vela\'s'],
  [/(?:)/, 'm1', 'Mum\'s'],
];

function reply(text) {
  if (APP) {
    return { text: 'I can\'t send messages from this app: it doesn\'t connect your email and chat accounts yet. ' +
      'Open your mail or chat as a site, right here, and reply there: ' +
      'say “open ' + MAIL_SITE + '” or “open ' + CHAT_SITE + '”.' };
  }
  const whose = THEIRS.find((t) => t[0].test(text));
  return { text: 'I can\'t send messages: Tolvane reads your messages, but replying isn\'t possible yet. ' + whose[2] +
    ' message is on the screen, so you can reply on your phone.', act: () => openMessage(whose[1]) };
}

function mail() {
  if (APP) {
    return { text: NO_ACCOUNTS + 'Your mail opens as a site, right here: ' +
      'say “open ' + MAIL_SITE + '” (or your own mail\'s address).' };
  }
  return { text: 'Vela says 12:30 at the usual place works for her, for lunch on Friday. Her emails are on the screen.',
    act: () => openMessage('m2') };
}

function messages(text) {
  if (APP) {
    return { text: NO_ACCOUNTS + 'Your chats open as sites, right here: ' +
      'say “open ' + CHAT_SITE + '” or “open ' + MAIL_SITE + '”.' };
  }
  if (/ziva|telegram/i.test(text)) {
    return { text: 'Ziva sent you the slides for Monday.', act: () => openMessage('m3') };
  }
  return { text: 'You have two new messages. ' +
    'Your mum asks if you\'re coming to dinner at 7 tonight, and to bring the photos from the trip; ' +
    'Vela says 12:30 works for lunch on Friday.',
    act: () => openMessage('m1') };
}

const FIND_APP = 'Type / and a name in the message box, and I find it on this computer: ' +
  'files show above the box as you type, and Enter opens one in its own app.';

function packingList() {
  if (APP) return { text: 'Your own lists and notes are on this computer: ' + FIND_APP };
  return { text: 'Here\'s your packing list for Sunday.',
    act: () => show({ html: PAGES.packing(), title: 'Packing list' }) };
}

// Files: the beach picture, or the made-up files searched for the words that are left.
const FILE_NOISE = /\b(search|find|look for|open|show|my|me|the|file|files|for|in|a|please)\b/g;

function findFile(text) {
  const words = text.toLowerCase().replace(FILE_NOISE, ' ').replace(/\s+/g, ' ').trim();
  if (APP) {
    return { text: words ? 'Type / and a name in the message box, like “/' + words + '”, ' +
      'and I find it on this computer: files show above the box as you type, and Enter opens one in its own app.'
      : FIND_APP };
  }
  if (/beach|photo|picture/i.test(text)) {
    return { text: 'Here\'s Beach.jpg, from your Pictures.',
      act: () => show({ html: PAGES.beach(), title: 'Beach.jpg' }) };
  }
  const found = words ? files(words) : [];
  if (!found.length) {
    return { text: 'Nothing in this page\'s files matches that. ' +
      'Type / in the message box to search them: they show above the box as you type, and Enter opens one.' };
  }
  const f = found[0];
  const more = found.length - 1;
  return { text: 'Found ' + f.name + ', in ' + f.where + '. It\'s on the screen.' +
    (more ? ' (' + more + ' more match.)' : ''),
    done: ['Opened ' + f.name], act: () => show({ html: PAGES[f.path](), title: f.name }) };
}
