// Written answers that play something: the volume, videos, playlists and the page's own calm piano.
import { anyOf } from './patterns.js';
import { REPEAT } from './topics.js';
import { player, setVolume, youtubeSearch } from '../player.js';
import { piano } from '../sound.js';

export { addToPlaylist, playPiano, playlist, videoSearch, volume };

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

// A video the page cannot find by itself: what to look for on YouTube.
const VIDEO_LEAD = new RegExp(String.raw`^\s*(please\s+)?` +
  String.raw`(show me|play|find|put on|(?:i want to|i'd like to|i would like to|i wanna|let me|can i) (?:watch|see))` +
  String.raw`\s+(me\s+)?(a\s+|some\s+)?`, 'i');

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
