// Opening a site: in the middle where it can show, else a new tab, else a page with its link.
import { framed, siteName, videoOf } from './addresses.js';
import { bare } from './hosts.js';
import { couldNotOpen, landing, show } from './middle.js';
import { link } from './pages.js';
import { youtube } from './player.js';
import { APP, SHELL, TABS } from './where.js';

export { newTab, siteAnswer };

// The longest an answer waits to hear how a site's load went before saying it is still coming.
const LANDING_MS = 8000;

// A tab opened now, while the user's key or tap still counts; nothing when the browser refuses.
function newTab(url) {
  if (TABS) { SHELL.openTab(url); return true; }
  if (navigator.userActivation && !navigator.userActivation.isActive) return null;
  try {
    const tab = window.open('', '_blank');
    if (!tab) return null;
    tab.opener = null;
    tab.location.href = url;
    return tab;
  } catch (e) { return null; }
}

function siteAnswer(u) {
  const host = bare(u.hostname.toLowerCase());
  const name = siteName(host);
  const video = videoOf(u);
  if (video) {
    return landed({ text: 'Here\'s the video, in YouTube\'s player.', done: ['Played a video on YouTube'],
      act: () => youtube(video.id, video.start, 'YouTube') }, name, host);
  }
  const inPage = framed(u.href);
  if (inPage) {
    return landed({ text: 'Here\'s ' + name + '. Click in it to type, and scroll it as you\'d scroll any page.',
      done: ['Opened ' + host], act: () => show({ src: inPage, title: name }) }, name, host);
  }
  if (newTab(u.href)) {
    return { text: TABS ? 'Opened ' + name + ' in a new tab.'
      : 'Opened ' + name + ' in a new tab. Most sites, ' + name + ' among them, don\'t let another page show them, ' +
        'so here they open beside this one; on a Tolvane they open right here.',
    done: ['Opened ' + host + ' in a new tab'] };
  }
  const note = 'On Tolvane, ' + name + ' opens right here. Most sites can\'t show inside this page.';
  return { text: 'Your browser stopped the new tab, so ' + name + ' is a click away, on the screen. ' +
    '(Most sites can\'t show inside this page; on a Tolvane they open right here.)',
    done: ['Showed a link to ' + host], act: () => show({ html: link(u.href, name, note), title: name }) };
}

// In the app a site goes to the site view, whose load may fail (no network, no such site): the answer is said
// once the load has ended, in words that say how it went. One still loading after a while is said to be coming;
// should it fail then, the middle says so.
function landed(a, name, host) {
  if (!APP) return a;
  return { later: () => {
    a.act();
    return landing(LANDING_MS).then((how) => {
      if (how.ok) return { text: a.text, done: a.done };
      if (how.ok === null) return { text: 'Opening ' + name + '…' };
      return { text: couldNotOpen(host, how.why), done: ['Couldn\'t open ' + host + ': ' + how.why] };
    });
  } };
}
