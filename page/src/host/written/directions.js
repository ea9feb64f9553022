// Directions asked for: from and to, or only where to, shown on Google Maps.
import { anyOf } from './patterns.js';
import { tooLong, unmarked } from './slips.js';
import { directionsMap } from '../addresses.js';
import { show } from '../middle.js';

export { directions };

// How one goes, and where one is, said after the place: not part of the place's name.
const TRAVEL = new RegExp(String.raw`\s+(?:on foot|` +
  String.raw`by (?:bus|car|train|bike|bicycle|foot|subway|metro|tube|taxi|plane)|` +
  String.raw`via \w+|walking|driving|if i leave now|in minutes)\b.*$`, 'i');
const HERE = /^(?:here|my (?:current )?location|where i am|my place|current location)\b/i;
// These read a text without its closing marks (`unmarked`), up to its end.
const NEAREST = anyOf('i',
  /\b(?:nearest|closest)\s+(\S.*?)(?:\s+(?:to|from|near)\s+(?:me|here|my\b.*))?$/,
  /^\s*(?:where(?:'s| is| are)\s+)?(?:an?\s+|the\s+|some\s+)?(\S.*?)\s+near (?:me|here)\b/,
);

// "Is there a pharmacy near the station": the thing, near the place.
const NEAR_PLACE = new RegExp(String.raw`\b(?:is there|are there)(?:\s+(?:any|an?|some))?\s+(\S.*?)\s+` +
  String.raw`(?:near|close to|around|next to)\s+(.+)$`, 'i');
// What is said after the place: how it is asked, not where.
const TO_END = /\s*(?:,|\band\b|\bhow\b|\bit would\b|\bwill take\b|\btake\b|\bfrom here\b|\bin minutes\b).*$/i;

function directions(text) {
  if (tooLong(text)) return null;
  const asked = unmarked(text);
  let from = '';
  let to = '';
  let m = NEAR_PLACE.exec(asked);
  const near = m && (HERE.test(m[2]) || /^(?:home|me)$/i.test(m[2]) ? 'me' : m[2]);
  if (m) to = m[1] + ' near ' + near;
  else if ((m = NEAREST.exec(asked))) to = (m[1] || m[2]).replace(TRAVEL, '') + ' near me';
  else if ((m = /\bfrom\s+(\S.*?)\s+to\s+(.+)$/i.exec(asked))) [from, to] = [m[1], m[2]];
  else if ((m = /\bto\s+(\S.*?)\s+from\s+(.+)$/i.exec(asked))) [to, from] = [m[1], m[2]];
  else if ((m = /how far is\s+(\S.*?)\s+from\s+(.+)$/i.exec(asked))) [to, from] = [m[1], m[2]];
  else to = ((/\bto\s+(.+)$/i.exec(asked)) || [])[1] || '';
  to = to.replace(TRAVEL, '').replace(/^(?:(?:drive|walk|get|go|ride|fly|travel|cycle)\s+to\s+)+/i, '')
    .replace(TO_END, '').trim();
  if (HERE.test(from)) from = '';
  if (!to) {
    return { text: 'Where to? Say where you\'re going, and from where, ' +
      'like “directions from Orchard Road to Marina Bay Sands”.' };
  }
  return {
    text: from ? 'Here\'s the way from ' + from + ' to ' + to + ', on Google Maps.'
      : 'Here\'s ' + to + ' on Google Maps. Say where you\'re starting from, and it shows the way.',
    done: ['Opened Google Maps'],
    act: () => show({ src: directionsMap(from, to), title: from ? 'Directions' : to }),
  };
}
