// Written answers to requests about the page and what it shows: the text size, closing, who answers and who
// made it, sites, messages and files.
import { hereSays } from './here-words.js';
import { myName } from './names.js';
import { FACTS, REAL, TEXT_DOWN, TEXT_UP } from './texts.js';
import { address } from '../addresses.js';
import { PAGES, files, openMessage } from '../demo.js';
import { HOSTS, bare } from '../hosts.js';
import { close, middle, setScale, show, siteView } from '../middle.js';
import { siteAnswer } from '../sites.js';
import { baseSize, sizeAt, sizing } from '../sizing.js';
import { APP } from '../where.js';
import { clamp } from '../../shared/text.js';

export { closeIt, findFile, forParent, mail, messages, packingList, reply, siteNamed, textSize, whoAnswers, whoMade };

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
