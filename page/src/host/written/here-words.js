// What the page says of itself, in words true where it runs and of who answers there: in the app, of the app
// and of the assistant answering in it; in a browser, of the demo of Tolvane it is. One table, by where the page
// runs; its entries that depend on who answers are functions of the model answering now ('' for the answers
// written in advance).
import { context } from './context.js';
import { HOSTS, bare } from '../hosts.js';
import { APP } from '../where.js';

export { HERE, hereSays, INDIE, PRIVATE };

const MAIL_SITE = bare(HOSTS.gmail);
// Facts of Tolvane the written answers also tell (texts.js): in the app, only what holds whoever answers.
const INDIE = 'Tolvane is an independent project, not made by Anthropic.';
const PRIVATE = 'On Tolvane your files stay on your computer, and speech is turned into text on the computer ' +
  'itself. What you ask goes to Claude through your own Claude account, as in the Claude app.';

const APP_WORDS = {
  intro: 'Hi! I\'m Tolvane. You type or talk, and I do it, right here: open websites, play music, show maps, ' +
    'the weather and the news, set timers, and find the files on this computer and open them.',
  answering: (model) => (model
    ? 'In this app ' + model + ' answers, on this computer, and what you type stays on it.'
    : 'In this app my answers are written in advance, and what you type stays on this computer.'),
  myName: (model) => 'I\'m Tolvane. ' + (model ? 'In this app ' + model + ' answers for me.'
    : 'In this app my answers are written in advance.'),
  whoAnswers: (model) => (model ? 'Right now ' + model + ' is answering, on this computer.'
    : 'In this app my answers are written in advance.') +
    ' Connected, Claude answers, with your own API key, or a model server of yours does.',
  indie: INDIE,
  private: 'Speech is turned into text on this computer itself.',
  withoutAI: 'in this app',
  anything: ' ',
  limitsMore: '',
  realMessages: 'There are none here: the app doesn\'t connect your accounts yet ' +
    '(open them as sites instead, like “open ' + MAIL_SITE + '”).',
  ownComputer: 'Your files, yes: type / and a name, and I find it on this computer; chosen, it opens in its own ' +
    'app. Programs, settings and the rest of the computer stay yours to run: this app doesn\'t control them.',
  accounts: ['The app doesn\'t connect accounts yet: open them as sites, right here ' +
    '(say “open ' + MAIL_SITE + '”).'],
  weatherFailed: '',
  newsNote: 'News sites open right here, in this window.',
  pianoAbout: 'Tolvane plays a few soft chords here, made on this computer.',
  pianoClose: 'The × above closes it; Escape makes it fill the screen.',
  madeIt: '',
  // Where a key is kept, and what it goes from; the answers given without one.
  keptIn: 'on this computer',
  keptAt: 'this computer',
  written: 'the written answers',
};

const BROWSER_WORDS = {
  intro: 'Hi! I\'m Tolvane: Claude, running the whole computer. You talk, type or touch, and I do it: ' +
    'open websites, play music, read your messages, look after your files and settings.',
  answering: () => 'On this page my answers are written in advance (or, in Chrome and Edge, come from their ' +
    'built-in AI), and what you type stays in your browser.',
  myName: () => 'I\'m Tolvane: Claude, running the whole computer. On this page my answers are written in advance.',
  whoAnswers: (model) => (model
    ? 'Right now ' + model + ' is answering, on your device, with what\'s written here about Tolvane, ' +
      'and what it looks up on Wikipedia.'
    : 'On this page my answers are written in advance.') +
    ' On a real Tolvane, Claude answers, through your own Claude plan.',
  indie: INDIE + ' It runs on Claude, which Anthropic makes.',
  private: PRIVATE,
  withoutAI: 'on this page',
  anything: ' On a Tolvane, Claude answers anything, and does it. ',
  limitsMore: ' On a Tolvane, Claude does most of what a computer does, by talking; ' +
    'it doesn\'t run Windows or Mac apps (it uses websites instead), and Windows stays one restart away.',
  realMessages: 'No, they\'re made up for this page. ' +
    'On a Tolvane, Messages shows yours, from the email and chat accounts you connect.',
  ownComputer: 'Not from this page: a website can\'t reach your computer, and the files here are made up. ' +
    'Installed, Tolvane opens your own files, from your Windows folders too.',
  accounts: [
    'On Tolvane, Gmail, Outlook, iCloud Mail, Telegram, WhatsApp, X, Instagram, Facebook, TikTok and LinkedIn ' +
      'connect here, and their messages come into Messages, newest first. Sign-ins stay on your computer.',
    'The demo can\'t connect accounts.',
  ],
  weatherFailed: ' On a Tolvane I look it up on the web for you.',
  newsNote: 'On Tolvane, news sites open right here.',
  pianoAbout: 'On Tolvane this is YouTube, playing what you asked for. Here, your browser plays a few soft chords.',
  pianoClose: 'The × above closes it (so does a swipe up from the bottom edge); Escape makes it fill the screen.',
  // Said of a little page the written answers just put on the screen.
  madeIt: ' I made it just now: on Tolvane I can make any little page or app like this.',
  keptIn: 'in this browser',
  keptAt: 'this browser',
  written: 'the demo\'s written answers',
};

const HERE = Object.freeze(APP ? APP_WORDS : BROWSER_WORDS);

// An entry of the table as it holds now: said by the model answering, when it depends on who answers.
function hereSays(key) {
  const words = HERE[key];
  return typeof words === 'function' ? words(context.modelAnswering()) : words;
}
