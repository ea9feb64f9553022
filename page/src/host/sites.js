// Opening a site: in the middle where it can show, else a new tab, else a page with its link.
import { framed, siteName, videoOf } from './addresses.js';
import { bare } from './hosts.js';
import { show } from './middle.js';
import { link } from './pages.js';
import { youtube } from './player.js';
import { SHELL, TABS } from './where.js';

export { newTab, siteAnswer };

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
    return { text: 'Here\'s the video, in YouTube\'s player.', done: ['Played a video on YouTube'],
      act: () => youtube(video.id, video.start, 'YouTube') };
  }
  const inPage = framed(u.href);
  if (inPage) {
    return { text: 'Here\'s ' + name + '. Click in it to type, and scroll it as you\'d scroll any page.',
      done: ['Opened ' + host], act: () => show({ src: inPage, title: name }) };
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
