// The host: the computer behind the conversation screen. It tells where the page runs, handles every message the
// screen posts, answers, shows things in the middle, and keeps the little that is remembered. This bundle loads
// before the screen's, so the channel exists when the screen posts "ready"; it publishes only the channel
// (window.webkit.messageHandlers.tolvaneHost) and window.tolvaneApp, where the app's native half reports.

import { builtIn, builtInOffer } from './answerers/built-in.js';
import { gemmaOffers } from './answerers/gemma.js';
import { pageModel } from './answerers/order.js';
import { tellAnswers } from './written/context.js';
import { loadReader } from './written/reading.js';
import { handle } from './channel.js';
import { useHints } from './hints.js';
import { followLink } from './links.js';
import { downloaded, layout, middle, show, siteFailed, siteMoved, siteView } from './middle.js';
import { hostOf } from './pages.js';
import { call } from './to-screen.js';
import { HINTS, commands } from './slash.js';
import { hasStarted } from './startup.js';
import { send } from './turns.js';
import { appHeard } from './voice/app-ears.js';
import { sendHeardTo } from './voice/voice.js';
import { APP } from './where.js';
import { clip, isObject, isWeb } from '../shared/text.js';

// The parts that the parts they use cannot ask back: the written answers, the box's hint, and what is heard.
tellAnswers({
  modelNotes: () => [builtInOffer, ...gemmaOffers].map((note) => note()).join(''),
  builtInAnswers: () => builtIn.state === 'available' && !!builtIn.session,
  modelAnswering: () => { const model = pageModel(); return model ? model.fullName : ''; },
  commands,
});
useHints(HINTS);
sendHeardTo(send);

// The intent reader's weights, once the page has painted: the page never waits for them.
requestAnimationFrame(() => setTimeout(loadReader, 0));

// The native half's events (app only): a load's title and address in the site view, or why it failed, a download,
// an address to open, what its recogniser heard, and a sentence for the user (the page had to restart).
window.tolvaneApp = function (m) {
  if (!APP || !isObject(m)) return;
  if (typeof m.ear === 'number') return appHeard(m);
  const inSight = siteView.on && middle.open;
  if (typeof m.title === 'string' && m.title.trim() && inSight) call('mode', 'content', clip(m.title, 80));
  if (typeof m.url === 'string') siteMoved(m.url);
  if (typeof m.failed === 'string') siteFailed(m);
  if (typeof m.downloaded === 'string') downloaded(m);
  if (typeof m.open === 'string' && isWeb(m.open)) show({ src: m.open, title: hostOf(m.open) });
  if (typeof m.notice === 'string') call('notice', m.notice, 'warn');
};

// Listeners, installed before the screen's own so the host sees these events first.
window.addEventListener('resize', () => { if (hasStarted()) layout(); });
if (APP) {
  window.addEventListener('click', followLink, true);
}

// The channel from the screen: JSON texts, each handled on its own turn of the event loop, in order.
const channel = {
  messageHandlers: {
    tolvaneHost: {
      postMessage(s) {
        let msg;
        try { msg = JSON.parse(s); } catch (e) { return; }
        setTimeout(() => handle(msg), 0);
      },
    },
  },
};
try {
  Object.defineProperty(window, 'webkit', { value: channel, configurable: true, writable: true });
} catch (e) {
  window.webkit = channel;
}
