// The tools the page runs for the models: what is declared with every request, and what each does.
import { did } from '../actions.js';
import { GOOGLE_DOMAIN, VIDEO_ID, framed, parseUrl } from '../addresses.js';
import { SETTING, claude } from './claude.js';
import { searchFiles } from '../computer-files.js';
import { makeTimer } from '../countdown.js';
import { whenText } from '../when.js';
import { FILES, MESSAGES, PAGES, THREADS, openMessage } from '../demo.js';
import { HOSTS, bare } from '../hosts.js';
import { map } from '../lookups/places.js';
import { close, middle, show, siteView } from '../middle.js';
import { NOTE_CSS, doc, heading, page } from '../pages.js';
import { player, setVolume, youtube } from '../player.js';
import { newTab } from '../sites.js';
import { setName, setPlace } from '../user.js';
import { APP, TABS } from '../where.js';
import { clamp, cleanName, clip, cut, errText, esc, isObject, own, str } from '../../shared/text.js';

export { pageTools, tools, run };

// Claude's tools: what the page declares with every request, and what each does when Claude uses it.
const STRING = { type: 'string' };
const NUMBER = { type: 'number' };
const tool = (name, description, properties, required) => ({
  name: name,
  description: description,
  input_schema: { type: 'object', properties: properties, required: required },
});

const OPEN_WEBSITE = {
  app: 'Open a website, any site, in the middle of the screen, for them to use.',
  panel: 'Open a website, in a new Chrome tab beside the side panel.',
  browser: 'Open a website. Google (' + GOOGLE_DOMAIN + ", its searches, Google Maps' places and directions) " +
    'and Wikipedia open in the middle of the screen, for them to scroll and type in; ' +
    "most other sites can't show inside the demo, so this shows a link to them there.",
};

const TOOLS = [
  tool('play_youtube', "Play a YouTube video between the sidebars. The demo can't search YouTube itself: " +
    "find the video's address with web_search unless you know its ID for certain.", {
    video_id: { type: 'string', description: 'The 11-character ID, as in ' + HOSTS.youtube + '/watch?v=ID' },
    title: { type: 'string', description: "The video's title, for Actions" },
    start: { type: 'integer', description: 'Seconds in to start at' },
  }, ['video_id', 'title']),
  tool('show_map', 'Show a map (OpenStreetMap) between the sidebars, of the area in the box given in degrees.',
    { place: STRING, west: NUMBER, south: NUMBER, east: NUMBER, north: NUMBER },
    ['place', 'west', 'south', 'east', 'north']),
  tool('show_page', 'Show a page you write between the sidebars, in Markdown (headings, lists, tables), ' +
    'when they ask for something on the screen; answers go in the conversation.',
    { title: STRING, markdown: STRING }, ['title', 'markdown']),
  tool('open_website', OPEN_WEBSITE[SETTING],
    { url: { type: 'string', description: 'The full web address, with https' }, title: STRING }, ['url']),
  tool('open_message', "Open one of their messages between the sidebars (as the conversation it's part of).",
    { id: { type: 'string', enum: MESSAGES.map((m) => m.id) } }, ['id']),
  tool('open_file', 'Open one of their files between the sidebars.',
    { name: { type: 'string', enum: FILES.map((f) => f.name) } }, ['name']),
  tool('make_timer', 'Put a countdown timer between the sidebars.',
    { minutes: { type: 'integer', minimum: 1, maximum: 180 } }, ['minutes']),
  tool('set_volume', "Set the volume of what's playing, from 0 to 100.",
    { percent: { type: 'integer', minimum: 0, maximum: 100 } }, ['percent']),
  tool('close', "Close what's open between the sidebars (a video stops).", {}, []),
  tool('set_name', 'Keep the name they want to be called (empty: forget it), for greeting them by it.',
    { name: STRING }, ['name']),
  tool('set_place', "Keep the town or city they live in (empty: forget it; then their time zone's city is used), " +
    'for the weather there: in the greeting, and when they ask for the weather without saying where.',
    { place: STRING }, ['place']),
];

const APP_TOOLS = [
  tool('find_files', 'Find files and folders on this computer by name (the words must all be in the name): ' +
    'Desktop, Documents, Downloads, Pictures, Music, Videos and OneDrive. Up to 8, best first, each with its path.',
    { query: { type: 'string', description: 'Words in the name, like “taxes 2025”' } }, ['query']),
  tool('open_file', 'Open a file or folder find_files found, with its own app ' +
    '(Preview, Word, Photos...; a folder in Finder or File Explorer). Never a program or a script.',
    { path: STRING }, ['path']),
];

const WEB_SEARCH = { type: 'web_search_20250305', name: 'web_search', max_uses: 3 };
const DEMO_TOOLS = new Set(['open_message', 'open_file']);

// The tools the page runs itself, as Anthropic declares them; a model server gets them as functions.
const pageTools = () => (APP ? TOOLS.filter((t) => !DEMO_TOOLS.has(t.name)).concat(APP_TOOLS) : TOOLS);

function tools() {
  const list = pageTools();
  return claude.search ? list.concat([WEB_SEARCH]) : list.slice();
}

// A number as a tool's input gives it: numbers, or text that reads as one.
const numberIn = (v) => (typeof v === 'number' || (typeof v === 'string' && v.trim()) ? Number(v) : NaN);
const OSM = bare(HOSTS.openStreetMap);

function mapBox(input) {
  const box = ['west', 'south', 'east', 'north'].map((k) => numberIn(input[k]));
  const [west, south, east, north] = box;
  const fine = box.every(Number.isFinite) && west < east && south < north && south >= -90 && north <= 90;
  return fine ? box : null;
}

// A site Claude asks for: in the middle where it can show there, else a new tab, else a page with its link.
function websiteTool(input, promptId, promptAt) {
  // Browsers read some addresses with white space inside as hosts ("exa mple.io"); no real address has it.
  const typed = str(input.url).trim();
  const u = /\s/.test(typed) ? null : parseUrl(typed);
  if (!u) return "That isn't a full web address, with http or https.";
  const host = bare(u.hostname);
  const inPage = framed(u.href);
  if (inPage) {
    show({ src: inPage, title: clip(input.title, 80) || host });
    did('Opened ' + host, promptId, promptAt);
    return host +
      " is on the screen, in the middle: they can scroll it and type in it (you can't see or use it from here).";
  }
  if (newTab(u.href)) {
    did('Opened ' + host + ' in a new tab', promptId, promptAt);
    return TABS ? host + " opened in a new Chrome tab: they're looking at it there."
      : host + " opened in a new tab beside this page (most sites can't show inside it): they're looking at it there.";
  }
  const note = 'On Tolvane, ' + host + " opens right here, and Claude uses it for you. " +
    "Most sites can't show inside this demo, so here's the link.";
  const a = '<a href="' + esc(u.href) + '" target="_blank" rel="noopener noreferrer">Open ' + esc(host) +
    ' in a new tab</a>';
  const body = '<article>' + heading(clip(input.title, 80) || host, note) + '<p>' + a + '</p></article>';
  show({ html: page(host, body, NOTE_CSS), title: host });
  did('Showed a link to ' + host, promptId, promptAt);
  return 'A link to ' + host + ' is on the screen (it opens in a new tab).';
}

const ON_SCREEN = "It's on the screen.";

// A home a model names is words only: letters, marks, apostrophes, spaces, dots, commas and hyphens.
const NOT_IN_PLACES = /[^\p{L}\p{M}'’ .,-]/gu;

const RUNS = {
  play_youtube(input, promptId, promptAt) {
    const id = str(input.video_id).trim();
    if (!VIDEO_ID.test(id)) return "That isn't a YouTube video ID (11 letters, digits, - or _).";
    const start = Math.trunc(numberIn(input.start));
    youtube(id, start > 0 ? start : 0, clip(input.title, 80));
    did('Played “' + (clip(input.title, 60) || 'a video') + '” on YouTube', promptId, promptAt);
    return 'Playing between the sidebars. ' +
      "(If its owner doesn't allow it to play on other sites, YouTube says so there.)";
  },
  show_map(input, promptId, promptAt) {
    const box = mapBox(input);
    if (!box) return "That box isn't west < east, south < north, in degrees.";
    const place = clip(input.place, 60);
    map(box, place);
    did('Opened ' + OSM, promptId, promptAt);
    return 'The map of ' + place + ' is on the screen.';
  },
  show_page(input, promptId, promptAt) {
    const name = clip(input.title, 80) || 'Page';
    show({ html: doc(name, str(input.markdown)), title: name });
    did('Showed “' + (clip(input.title, 60) || 'a page') + '”', promptId, promptAt);
    return ON_SCREEN;
  },
  open_website: websiteTool,
  open_message(input, promptId, promptAt) {
    const id = str(input.id);
    if (!own(THREADS, id)) return "There's no message " + id + '.';
    const m = openMessage(id);
    did('Opened the message from ' + (m ? m.who : THREADS[id].title), promptId, promptAt);
    return ON_SCREEN;
  },
  open_file(input, promptId, promptAt) {
    const name = str(input.name);
    const f = FILES.find((x) => x.name.toLowerCase() === name.toLowerCase());
    if (!f || !own(PAGES, f.page)) return "There's no file called " + name + '.';
    show({ html: PAGES[f.page](), title: f.name });
    did('Opened ' + f.name, promptId, promptAt);
    return ON_SCREEN;
  },
  make_timer(input, promptId, promptAt) {
    const minutes = clamp(Math.trunc(numberIn(input.minutes)) || 10, 1, 180);
    makeTimer(minutes * 60);
    did('Made a timer', promptId, promptAt);
    return 'A ' + minutes + '-minute timer is on the screen, with Start and Reset.';
  },
  set_volume(input, promptId, promptAt) {
    if (!player.id && !player.coming) return 'Nothing is playing.';
    setVolume(numberIn(input.percent) || 0);
    did('Set the volume to ' + player.volume + '%', promptId, promptAt);
    return 'The volume is ' + player.volume + '%.';
  },
  close() {
    const open = !!(middle.view || siteView.on);
    close();
    return open ? 'Closed.' : 'Nothing was open.';
  },
  set_name(input, promptId, promptAt) {
    const name = cleanName(input.name);
    setName(name);
    did(name ? 'Set your name to ' + name : 'Forgot your name', promptId, promptAt);
    return name ? 'Kept: the greeting calls them ' + name + ' now.' : 'Forgotten.';
  },
  set_place(input, promptId, promptAt) {
    const place = cut(str(input.place).replace(NOT_IN_PLACES, '').trim(), 60);
    setPlace(place ? { name: place } : null);
    did(place ? 'Set your place to ' + place : 'Forgot your place', promptId, promptAt);
    return place ? 'Kept: ' + place + '.' : "Forgotten: their time zone's city is used.";
  },
};

// In the app the files are the computer's own, found and opened by the shell.
const APP_RUNS = {
  find_files(input) {
    const query = str(input.query);
    return searchFiles(query).then(({ hits, note }) => {
      if (!hits.length) return note || 'Nothing on this computer has “' + clip(query, 60) + '” in its name.';
      const found = JSON.stringify(hits.map((h) => ({
        name: h.name, where: h.where, kind: h.kind, changed: whenText(h.ts), path: h.path,
      })));
      return note ? found + '\n' + note : found;
    });
  },
  open_file(input, promptId, promptAt) {
    return APP.app('open_file', { path: str(input.path) }).then((name) => {
      did('Opened ' + str(name), promptId, promptAt);
      return str(name) + ' is open, in its own app (not on this screen).';
    }, errText);
  },
};

const TOOL_RUNS = APP
  ? Object.assign(Object.fromEntries(Object.entries(RUNS).filter(([name]) => !DEMO_TOOLS.has(name))), APP_RUNS)
  : RUNS;

function run(use, promptId, promptAt) {
  const name = str(use && use.name);
  const input = isObject(use && use.input) ? use.input : {};
  const f = own(TOOL_RUNS, name) ? TOOL_RUNS[name] : null;
  return f ? f(input, promptId, promptAt) : "There's no tool called " + name + ' here.';
}
