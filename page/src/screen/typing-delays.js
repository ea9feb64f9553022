// How long a typed letter takes to show: from its key to two frames later, when it is on the screen. The delays
// go to whoever listens on the channel (the benches) every few seconds; the host takes no action on them.
import { post } from './dom.js';

export { timeTyping };

const KEYS_MS = 3000;  // typing delays are reported this often
let delays = [];
let keysTimer = 0;

function timeTyping(e) {
  const at = e.timeStamp;
  requestAnimationFrame(() => requestAnimationFrame(() => {
    delays.push(Math.max(0, Math.round(performance.now() - at)));
    if (!keysTimer) keysTimer = setTimeout(reportKeys, KEYS_MS);
  }));
}

function reportKeys() {
  keysTimer = 0;
  const ms = delays;
  delays = [];
  post({ type: 'keys', ms });
}
