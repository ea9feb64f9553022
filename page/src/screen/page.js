// The screen's constants, with their units, and the elements of the page it draws in. The page's markup is all
// there when the screen's script runs (it is loaded last, at the end of the body).
export { MAX_ITEMS, NEAR_END_PX, GLIDE_MS, FADE_MS, FOUND_MS, COPIED_MS, LOGO_MS, LOGO_FADE_MS, GREETING_DOT_MS,
  STEP_MS, END_MS, WEATHER_WAIT_MS, WEATHER_STEP_MS, SEARCH_MS, HELLO, HELLO_ID, STATES, $, body, log, room, column,
  input, composer, liveText, resultsEl, boxEl };

const MAX_ITEMS = 400;          // elements kept in the log while following
const NEAR_END_PX = 4;          // closer than this to the end counts as at the end
const GLIDE_MS = 600;           // a smooth scroll to the top, which following waits for before catching up
const FADE_MS = 400;            // how long new words take to fade in
const FOUND_MS = 2500;          // the outline on a message found again
const COPIED_MS = 1500;         // the check mark after copying
const LOGO_MS = 1000;           // the word logo alone
const LOGO_FADE_MS = 500;       // its fade, before the first words may begin
const GREETING_DOT_MS = 600;    // the greeting's thinking dot before its first words
const STEP_MS = 24;             // one piece of the first words
const END_MS = 30;              // after the last piece
const WEATHER_WAIT_MS = 1500;   // the longest the first words wait for the weather
const WEATHER_STEP_MS = 100;
const SEARCH_MS = 120;          // quiet time before a "/" search is posted
const HELLO = 'hello, world';
const HELLO_ID = 'hello';
const STATES = ['listening', 'sleeping', 'offline', 'thinking', 'speaking', 'muted', 'resting'];

// Elements of the page
const $ = (id) => document.getElementById(id);
const body = document.body;
const log = $('log');
const room = $('room');
const column = $('column');
const input = $('input');
const composer = $('composer');
const liveText = $('live-text');
const resultsEl = $('results');
const boxEl = $('box');
