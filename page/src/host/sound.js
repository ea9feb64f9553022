// Sound: the calm piano and the timer, pages the page writes and plays itself; whether sound may play yet; and
// the timings the video player keeps. Browsers let a page play sound only after the user has acted on it, so a
// video may start muted and get its sound at the first click, tap or key.
import { did } from './actions.js';
import { HERE } from './written/here-words.js';
import { middle, show } from './middle.js';
import { page } from './pages.js';

export { ACTS, MEDIA, LISTEN_MS, LISTEN_TRIES, STARTED_MS, ENDED_MS, REPLAY_MS, UNSTARTED, piano, timer, soundAllowed };

const ACTS = ['keydown', 'mousedown', 'pointerup', 'touchend', 'click'];
const MEDIA = Object.freeze({
  playVideo: 'play', pauseVideo: 'pause', mute: 'mute', unMute: 'unmute', setVolume: 'volume',
});
const LISTEN_MS = 250;  // between "listening" calls to a player that has not said anything yet
const LISTEN_TRIES = 80;
const SOUND_MS = 700;  // the longest wait to learn whether sound is allowed
const STARTED_MS = 4000;  // a player that has not started by then is started muted
const ENDED_MS = 800;  // from a video's end to the conversation coming back
const REPLAY_MS = 500;  // a click into the player may have paused it
const UNSTARTED = [-1, 5];

const BUTTON_CSS = '.b{font:inherit;padding:0.4em 1.2em;border:2px solid var(--ink);border-radius:0.6em;' +
  'background:var(--ground);color:var(--ink);cursor:pointer}';

// The piano page's own script: soft chords, two bars ahead, one more every 8 beats. `level` is set
// before it runs; the host posts { volume } to follow the volume.
const PIANO_JS = [
  "var CHORDS=[[60,64,67,71],[57,60,64,67],[53,57,60,64],[55,59,62,65]],ORDER=[0,1,2,3,2,1,2,3],BEAT=0.42;",
  "var button=document.getElementById('play'),ctx=null,out=null,loop=null,bar=0,t0=0;",
  "addEventListener('message',function(e){var d=e.data;" +
    "if(e.source===parent&&d&&typeof d.volume==='number'){level=d.volume/100;if(out)out.gain.value=0.18*level;}});",
  "function note(m,at,len){var o=ctx.createOscillator(),g=ctx.createGain();" +
    "o.type='triangle';o.frequency.value=440*Math.pow(2,(m-69)/12);",
  "g.gain.setValueAtTime(0,at);g.gain.linearRampToValueAtTime(0.5,at+0.02);" +
    "g.gain.exponentialRampToValueAtTime(0.001,at+len);",
  "o.connect(g);g.connect(out);o.start(at);o.stop(at+len+0.05);}",
  "function playBar(){var start=t0+bar*8*BEAT,chord=CHORDS[bar%4];" +
    "for(var i=0;i<8;i++)note(chord[ORDER[i]]-(i===0?12:0),start+i*BEAT,1.6);bar++;}",
  "function play(){var AC=window.AudioContext||window.webkitAudioContext;if(!AC)return;" +
    "ctx=new AC();out=ctx.createGain();out.gain.value=0.18*level;",
  "out.connect(ctx.destination);bar=0;t0=ctx.currentTime+0.1;playBar();playBar();" +
    "loop=setInterval(playBar,3360);button.textContent='Pause';}",
  "function stop(){clearInterval(loop);loop=null;if(ctx)ctx.close();ctx=null;out=null;button.textContent='Play';}",
  // The host hears whether it plays, so that it never says so when it does not.
  "function tell(how){try{parent.postMessage({piano:how},'*');}catch(e){}}",
  "function heard(){if(ctx&&ctx.state==='running')tell('playing');}",
  "button.addEventListener('click',function(){if(ctx)return stop();play();if(ctx){ctx.onstatechange=heard;heard();}});",
  "play();",
  // A browser that waits for a tap leaves the context suspended: show Play rather than a silent Pause.
  "setTimeout(function(){if(ctx&&ctx.state==='running')return tell('playing');stop();tell('waiting');},400);",
].join('\n');

// The piano page open now and what it said first: the answer says it plays only once it does; when it waits
// for Play, its start by the user is what is recorded.
const PIANO_HEARD_MS = 3000;  // a page that says nothing by then is taken to wait for Play
let pianoPage = null;

window.addEventListener('message', (e) => {
  const p = pianoPage;
  if (!p || !middle.view || middle.view !== p.frame || e.source !== p.frame.contentWindow) return;
  const how = e.data && e.data.piano;
  if (how !== 'playing' && how !== 'waiting') return;
  if (p.first) return p.first(how);
  if (how === 'playing' && !p.played) {
    p.played = true;
    did('Played some calm piano');
  }
});

// Shows the piano page; resolves with "playing" or "waiting" (for Play), as the page first tells.
function piano(volume) {
  const body = '<article><h1 class="title">Calm piano</h1>' +
    '<p>' + HERE.pianoAbout + '</p>' +
    '<p><button id="play" class="b">Play</button></p>' +
    '<p>' + HERE.pianoClose + '</p>' +
    '</article>';
  const script = 'var level=' + (volume / 100) + ';(function(){' + PIANO_JS + '})();';
  show({ html: page('Now playing', body, BUTTON_CSS, script), title: 'Now playing', runs: true });
  const p = { frame: middle.view, first: null, played: false };
  pianoPage = p;
  return new Promise((resolve) => {
    const said = (how) => {
      clearTimeout(quiet);
      p.first = null;
      p.played = how === 'playing';
      resolve(how);
    };
    const quiet = setTimeout(() => said('waiting'), PIANO_HEARD_MS);
    p.first = said;
  });
}

// The timer page's own script: it shows the count the host keeps, which it is sent each second, and passes the
// presses of its buttons to the host.
const TIMER_JS = [
  "var shown=document.getElementById('left'),go=document.getElementById('go');",
  "function draw(left,running){var s=left%60;shown.textContent=Math.floor(left/60)+':'+(s<10?'0':'')+s+" +
    "(left===0?' Done!':'');go.textContent=running?'Pause':'Start';}",
  "addEventListener('message',function(e){var d=e.data;" +
    "if(e.source===parent&&d&&typeof d.left==='number')draw(d.left,!!d.running);});",
  "function press(what){return function(){parent.postMessage({timer:what},'*');};}",
  "go.addEventListener('click',press('go'));",
  "document.getElementById('reset').addEventListener('click',press('reset'));",
  "draw(left,running);",
].join('\n');

// The page of a timer of `mins` minutes, showing `left` seconds (all of them when not given), counting or not.
function timer(mins, left, running) {
  const total = Math.max(0, Math.round((Number(mins) || 0) * 60));
  const now = left == null ? total : Math.max(0, Math.round(left));
  const s = now % 60;
  const body = '<article><h1 class="title">Timer</h1><p id="left">' +
    Math.floor(now / 60) + ':' + (s < 10 ? '0' : '') + s + '</p>' +
    '<p><button id="go" class="b">Start</button> <button id="reset" class="b">Reset</button></p></article>';
  const css = BUTTON_CSS +
    'article{text-align:center}#left{font-size:4rem;font-variant-numeric:tabular-nums;margin:1rem 0}';
  return page('Timer', body, css, 'var left=' + now + ',running=' + !!running + ';(function(){' + TIMER_JS + '})();');
}

// A tenth of a second of silence (8000 Hz, one channel, 8 bits), made once, to ask whether sound may play.
let silence = '';

function silentWav() {
  if (silence) return silence;
  const bytes = new Uint8Array(44 + 800);
  const v = new DataView(bytes.buffer);
  const ascii = (at, s) => Array.from(s).forEach((c, i) => { bytes[at + i] = c.charCodeAt(0); });
  ascii(0, 'RIFF');
  v.setUint32(4, 36 + 800, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);      // PCM
  v.setUint16(22, 1, true);      // one channel
  v.setUint32(24, 8000, true);   // samples a second
  v.setUint32(28, 8000, true);   // bytes a second
  v.setUint16(32, 1, true);      // block
  v.setUint16(34, 8, true);      // bits a sample
  ascii(36, 'data');
  v.setUint32(40, 800, true);
  bytes.fill(128, 44);           // 8-bit silence is the middle value
  silence = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
  return silence;
}

// Whether the page may play sound now: the browser's own answer where it gives one, else a silent try.
function soundAllowed() {
  if (typeof navigator.getAutoplayPolicy === 'function') {
    try {
      return Promise.resolve(navigator.getAutoplayPolicy('mediaelement') === 'allowed');
    } catch (e) { /* try the sound */ }
  }
  return new Promise((resolve) => {
    setTimeout(() => resolve(false), SOUND_MS);
    try {
      const a = new Audio(silentWav());
      Promise.resolve(a.play()).then(() => { a.pause(); resolve(true); }, () => resolve(false));
    } catch (e) {
      resolve(false);
    }
  });
}
