// YouTube's embedded player, spoken to through its window messages, and the volume of what plays.
import { HOSTS } from './hosts.js';
import { close, countChange, middle, onOpened, show, siteView } from './middle.js';
import { link } from './pages.js';
import {
  ACTS, ENDED_MS, LISTEN_MS, LISTEN_TRIES, MEDIA, REPLAY_MS, STARTED_MS, UNSTARTED, soundAllowed,
} from './sound.js';
import { APP, quietly } from './where.js';
import { clamp, clip, isObject, list, own } from '../shared/text.js';

export { player, youtube, setVolume, youtubeSearch };

// The video open in the middle, if any, and what its player has said. The token changes whenever what is open
// changes, so pending work for a video can tell. `coming`: a video asked for whose player is not there yet;
// `volumeSet`: a volume to give the player once it speaks, set before it could be told.
const player = { token: {}, id: '', heard: false, state: -2, armed: false, volume: 100, coming: '', volumeSet: false };

function newToken(youtubeId) {
  player.token = {};
  player.id = youtubeId;
  player.coming = '';
}

onOpened(newToken);

// The player's window messages (YouTube's embedded-player protocol).
function tellPlayer(msg) {
  try { middle.view.contentWindow.postMessage(JSON.stringify(msg), '*'); } catch (e) { /* gone meanwhile */ }
}

function command(func, args) {
  const given = list(args);
  if (siteView.on) {
    if (own(MEDIA, func)) quietly('site_media', { action: MEDIA[func], value: given.length ? Number(given[0]) : null });
    return;
  }
  if (middle.view && player.id) tellPlayer({ event: 'command', func: func, args: given, id: 1, channel: 'widget' });
}

// Until the player says something, ask it every so often to report on itself.
function listen(token, tries) {
  if (player.token !== token || player.heard || tries >= LISTEN_TRIES) return;
  tellPlayer({ event: 'listening', id: 1, channel: 'widget' });
  setTimeout(() => listen(token, tries + 1), LISTEN_MS);
}

function youtube(id, start, name) {
  const from = Math.max(0, Math.round(Number(start) || 0));
  const label = name || 'YouTube';
  if (APP) {
    const watch = new URL('https://' + HOSTS.youtube + '/watch');
    watch.searchParams.set('v', id);
    if (from > 0) watch.searchParams.set('t', from + 's');
    return show({ src: watch.href, youtube: id, title: label });
  }
  // Counted as a change now, so that this turn's words do not put away what is coming.
  countChange();
  const asked = {};
  player.token = asked;
  player.coming = id;
  player.volumeSet = false;
  soundAllowed().then((allowed) => {
    if (player.token !== asked) return; // something else was opened meanwhile
    const embed = new URL('https://' + HOSTS.youtubeEmbed + '/embed/' + encodeURIComponent(id));
    const query = { autoplay: '1', playsinline: '1', rel: '0', enablejsapi: '1', start: String(from) };
    Object.keys(query).forEach((k) => embed.searchParams.set(k, query[k]));
    if (!allowed) embed.searchParams.set('mute', '1');
    if (/^https?:$/.test(location.protocol)) embed.searchParams.set('origin', location.origin);
    show({ src: embed.href, youtube: id, title: label });
    const token = player.token;
    player.heard = false;
    player.state = -2;
    listen(token, 0);
    if (!allowed) return arm();
    setTimeout(() => {
      if (player.token === token && UNSTARTED.includes(player.state)) startMuted();
    }, STARTED_MS);
  });
}

function startMuted() {
  command('mute');
  command('playVideo');
  arm();
}

const soundOn = () => {
  command('unMute');
  command('setVolume', [player.volume]);
};

// Waiting for the user's first act to turn the sound on.
function arm() {
  if (player.armed) return;
  player.armed = true;
  ACTS.forEach((type) => window.addEventListener(type, acted, true));
}

function disarm() {
  player.armed = false;
  ACTS.forEach((type) => window.removeEventListener(type, acted, true));
}

function acted(e) {
  if (e.type === 'keydown' && (e.key === 'Escape' || e.repeat)) return;
  if (!player.id) return disarm();
  soundOn();
  if (UNSTARTED.includes(player.state)) command('playVideo');
  // A player that never spoke cannot tell us the sound came on: once is all.
  if (!player.heard) disarm();
}

// A click on the video goes to the player's frame; the page sees only its window losing the keys.
function clickedIntoPlayer() {
  if (!player.armed || !player.id || !middle.view || document.activeElement !== middle.view) return;
  soundOn();
  const token = player.token;
  setTimeout(() => { if (player.token === token && player.state === 2) command('playVideo'); }, REPLAY_MS);
}

function stateIs(s) {
  const was = player.state;
  player.state = s;
  if (s !== 0 || was === 0) return;
  // The conversation comes back when the video ends, unless it was started again meanwhile.
  const token = player.token;
  setTimeout(() => { if (player.token === token && player.state === 0) close(); }, ENDED_MS);
}

function delivered(info) {
  if (!isObject(info)) return;
  if (typeof info.playerState === 'number') stateIs(info.playerState);
  if (info.muted === false && player.armed) disarm();
}

const PLAYER_SAYS = {
  onStateChange: (info) => { if (typeof info === 'number') stateIs(info); },
  infoDelivery: delivered,
  initialDelivery: delivered,
  onAutoplayBlocked: startMuted,
};

// Only the open video's own frame is listened to.
function fromPlayer(e) {
  if (!middle.view || !player.id || e.source !== middle.view.contentWindow) return;
  let m = e.data;
  if (typeof m === 'string') {
    try { m = JSON.parse(m); } catch (err) { return; }
  }
  if (!isObject(m) || !m.event) return;
  if (!player.heard && player.volumeSet) {
    command('setVolume', [player.volume]);
    if (player.volume > 0 && !player.armed) command('unMute');
  }
  player.volumeSet = false;
  player.heard = true;
  if (own(PLAYER_SAYS, m.event)) PLAYER_SAYS[m.event](m.info);
}

window.addEventListener('message', fromPlayer);
window.addEventListener('blur', () => setTimeout(clickedIntoPlayer, 0));

// The volume of what plays: the video, the site in the app, or the piano page.
function setVolume(p) {
  countChange();
  player.volume = clamp(Math.round(Number(p) || 0), 0, 100);
  if (player.coming || (player.id && !player.heard)) player.volumeSet = true;
  command('setVolume', [player.volume]);
  if (player.volume > 0 && !player.armed) command('unMute');
  const f = middle.view;
  if (f && !player.id && f.hasAttribute('srcdoc')) {
    try { f.contentWindow.postMessage({ volume: player.volume }, '*'); } catch (e) { /* gone meanwhile */ }
  }
}

// In the app the link opens YouTube in the site view, so there the words say it plays right here.
function youtubeSearch(q) {
  const u = new URL('https://' + HOSTS.youtube + '/results');
  u.searchParams.set('search_query', q);
  const name = 'YouTube: ' + clip(q, 40);
  const note = APP
    ? 'YouTube opens right here, in this window, and plays the video you choose.'
    : 'On Tolvane, YouTube opens right here and plays it. Other sites can\'t show inside this page.';
  return {
    text: APP
      ? 'I can\'t search YouTube by myself, so I can\'t play “' + clip(q, 50) + '” straight away. ' +
        'YouTube\'s search for it is a click away, on the screen: it opens right here, and the video you choose ' +
        'plays here too.'
      : 'This page can\'t search YouTube by itself, so I can\'t play “' + clip(q, 50) + '” here. ' +
        'On a Tolvane I\'d find it and play it right here. YouTube\'s search for it is a click away, on the screen.',
    done: ['Showed a link to YouTube\'s search for “' + clip(q, 40) + '”'],
    act: () => show({ html: link(u.href, name, note), title: name }),
  };
}
