// The system prompt the models that keep a conversation are given.
import { SETTING } from './claude.js';
import { when } from '../when.js';
import { FILES, MESSAGES, THREADS } from '../demo.js';
import { HOSTS } from '../hosts.js';
import { homeName } from '../lookups/place-names.js';
import { computerName, person } from '../user.js';
import { APP, SHELL } from '../where.js';
import { own, str } from '../../shared/text.js';

export { CLAUDE_VOICE, systemPrompt };

// The system prompt, in the words of where the page runs and of who answers: Claude with Anthropic's web
// search, or a model on the user's own server, named by its model.
const CLAUDE_VOICE = { name: 'Claude', means: 'Claude API key', search: true };

const PROMPT = {
  app: {
    where: (v) => "Right now you're in " + SHELL.name + " (Tolvane's screen in a window of its own), " +
      "with the person's own " + v.means + '.',
    links: 'a link clicked opens in the middle',
    sites: "any site, right here in the middle, in the app's own browser view, for them to use: " +
      "you can't see or use it from here), find their files by name and open them with their own apps " +
      '(find_files, then open_file: documents, pictures, music, videos and folders; never programs or scripts), ',
    closing: 'Tolvane itself, installed in place of a desktop, also reads their messages, changes settings ' +
      'and uses their AirPods; when they ask for something only it can do, say so in a sentence.',
  },
  panel: {
    where: (v) => "Right now you're in the Tolvane extension, Tolvane's demo website (" + HOSTS.website + ') in ' +
      SHELL.name + ", with the person's own " + v.means + '.',
    links: "links can't be clicked here",
    sites: 'any site, in a new Chrome tab; on a Tolvane any site opens right here and you use it), ' +
      'open their messages and files (open_message, open_file), ',
  },
  browser: {
    where: (v) => "Right now you're in Tolvane's demo website (" + HOSTS.website + "), in the person's web browser, " +
      'with their own ' + v.means + '.',
    links: "links can't be clicked here",
    sites: "Google, its searches and Google Maps' places and directions, and Wikipedia open right here, " +
      "for them to scroll and type in; most other sites can't show inside the demo, so it's a link; " +
      'on a Tolvane any site opens right here and you use it), ' +
      'open their messages and files (open_message, open_file), ',
  },
};
const ELSEWHERE = 'On a real Tolvane you also use any website, their real files, apps and settings, ' +
  'and their AirPods; when they ask for something only a Tolvane can do, say so in a sentence.';

function aboutThem() {
  const name = person();
  const home = str(homeName());
  return (name ? 'They go by ' + name + '. '
    : computerName ? "This computer says they're " + computerName + '. ' : '') +
    (home ? 'They live in ' + home + '. ' : '');
}

// The demo's messages, one line each, with their threads.
function threadLine(t) {
  if (!t) return '';
  if (t.mails) return t.mails.map((m) => m.subject + ': ' + str(m.body).replace(/\s+/g, ' ')).join(' / ');
  return t.lines.map((l) => l.who + ': ' + l.text).join(' / ');
}

function inbox() {
  return MESSAGES.map((m) => '- ' + m.id + ', ' + m.label + ', from ' + m.who + ', ' + when(m.ts) +
    (m.unread ? ' (unread)' : '') + ': ' + threadLine(own(THREADS, m.id) ? THREADS[m.id] : null)).join('\n');
}

// A model given no tools (its server refuses them) is told what it can't do, so that it never says it did.
const WORDS_ONLY = 'Here you answer in words only: this model server gives you no tools, so you can\'t play videos, ' +
  'show maps or pages, open websites, messages or files, make timers, set the volume, close what\'s open, or keep ' +
  'their name or where they live. When they ask for one of those, say in a sentence that you can\'t do it here, ' +
  'and never say that you did it.';

// What the model can do here, with the page's tools.
function abilities(v, p) {
  const video = v.search
    ? "play_youtube; use web_search to find a video's address when you don't know its ID for certain"
    : 'play_youtube';
  const last = v.search
    ? "set the volume of what's playing (set_volume), close what's open (close), and search the web. "
    : "set the volume of what's playing (set_volume) and close what's open (close). ";
  return 'Here you can: play YouTube videos (' + video + '), show maps (show_map), ' +
    'show a page you write when they ask for one on the screen (show_page), open a website (open_website: ' +
    p.sites + 'make a timer (make_timer), ' + last + (p.closing || ELSEWHERE);
}

// `v`: who answers ({ name, means, search }), and `tools: false` for a model given none.
function systemPrompt(v) {
  const p = PROMPT[SETTING];
  const tools = v.tools !== false;
  const paragraphs = [
    'You are Tolvane: ' + v.name + ', running a whole computer. ' +
      'People talk, type or touch, and you ' + (tools ? 'do things for them. ' : 'help them. ') + p.where(v) +
      " The screen is Tolvane's: Messages at the left, Actions at the right (each thing you do is listed there), " +
      'and in the middle the conversation, or what you open in its place, with the message box under it. ' +
      'While something is open the conversation is out of sight: ' +
      "a reply that's only words brings it back, putting what's open away (still playing).",
    'Answer in the conversation, like a chat: briefly for simple things, in full when they ask for more ' +
      '(a recipe, a plan, code), with a little Markdown where it helps (a list, a table, a code block; ' + p.links +
      "). When they talk to you (through their AirPods) it's read aloud too, so keep it to a few sentences then." +
      (tools ? " Do things rather than describe them, and don't announce a tool before using it." : ''),
    tools ? abilities(v, p) : WORDS_ONLY,
    aboutThem() + (tools ? 'When they tell you what to call them, or where they live, keep it (set_name, set_place): ' +
      'the greeting that opens each conversation (under “hello, world”) says their name and the weather ' +
      'where they are, as the Claude app\'s does.' : ''),
  ].filter(Boolean);
  if (!APP) {
    paragraphs.push('Their messages and files here are made up for the demo:\n' + inbox(),
      'Files:\n' + FILES.map((f) => '- ' + f.name + ', in ' + f.where).join('\n'),
      'Each of their messages starts with the date and time it was sent, in brackets.');
  }
  return paragraphs.join('\n\n');
}
