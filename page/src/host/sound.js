// Sound: the calm piano and the timer, pages the page writes and plays itself; whether sound may play yet; and
// the timings the video player keeps. Browsers let a page play sound only after the user has acted on it, so a
// video may start muted and get its sound at the first click, tap or key.
import { HERE } from './answers/here-words.js';
import { show } from './middle.js';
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
  "button.addEventListener('click',function(){if(ctx)stop();else play();});",
  "play();",
  // A browser that waits for a tap leaves the context suspended: show Play rather than a silent Pause.
  "setTimeout(function(){if(ctx&&ctx.state!=='running')stop();},400);",
].join('\n');

function piano(volume) {
  const body = '<article><h1 class="title">Calm piano</h1>' +
    '<p>' + HERE.pianoAbout + '</p>' +
    '<p><button id="play" class="b">Play</button></p>' +
    '<p>' + HERE.pianoClose + '</p>' +
    '</article>';
  const script = 'var level=' + (volume / 100) + ';(function(){' + PIANO_JS + '})();';
  show({ html: page('Now playing', body, BUTTON_CSS, script), title: 'Now playing', runs: true });
}

// The timer page's own script: `total` seconds, counted down once a second while it runs.
const TIMER_JS = [
  "var left=total,tick=null,shown=document.getElementById('left'),go=document.getElementById('go');",
  "function draw(){var s=left%60;shown.textContent=Math.floor(left/60)+':'+(s<10?'0':'')+s+(left===0?' Done!':'');}",
  "function pause(){clearInterval(tick);tick=null;go.textContent='Start';}",
  "go.addEventListener('click',function(){if(tick)return pause();go.textContent='Pause';",
  "tick=setInterval(function(){left=Math.max(0,left-1);draw();if(left===0)pause();},1000);});",
  "document.getElementById('reset').addEventListener('click',function(){left=total;draw();});",
].join('\n');

function timer(mins) {
  const total = Math.max(0, Math.round((Number(mins) || 0) * 60));
  const s = total % 60;
  const body = '<article><h1 class="title">Timer</h1><p id="left">' +
    Math.floor(total / 60) + ':' + (s < 10 ? '0' : '') + s + '</p>' +
    '<p><button id="go" class="b">Start</button> <button id="reset" class="b">Reset</button></p></article>';
  const css = BUTTON_CSS +
    'article{text-align:center}#left{font-size:4rem;font-variant-numeric:tabular-nums;margin:1rem 0}';
  return page('Timer', body, css, 'var total=' + total + ';(function(){' + TIMER_JS + '})();');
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
