// Errands the page cannot run itself (the lights and the rest of the home, the calendar, orders, rides,
// tickets, posts), answered honestly with the nearest thing it can do; and lists, which it keeps: "add milk to
// my shopping list", "what's on my shopping list", "take milk off it", "clear my to-do list".
import { anyOf, or } from './patterns.js';
import { TIMER_INSTEAD } from './timers.js';
import { address } from '../addresses.js';
import { siteAnswer } from '../sites.js';
import { KEYS, store } from '../../shared/storage.js';

export { ERRAND, errand, LIST_TALK, listAnswer, listOfKind, errandOfKind };

// Lists: kept in local storage by name, each a list of items as they were said.
const LIST_TALK = anyOf('iu',
  String.raw`\b(?:shopping|grocery|groceries|to-?\s?do|todo|packing|wish|reading|bucket|christmas|gift)\s+lists?\b`,
  String.raw`\b(?:add|put|append|include|remove|take|delete|cross|clear|empty|create|make|start|read|show)\b` +
    String.raw`.*\blists?\b`,
  String.raw`\bwhat(?:'s| is| do i have| have i got)?\b.*\bon (?:my|the)\b.*\blists?\b`,
  /\bmy lists\b/,
);

const kept = () => {
  const lists = store(KEYS.lists);
  return lists && typeof lists === 'object' && !Array.isArray(lists) ? lists : {};
};
const keep = (lists) => store(KEYS.lists, lists);
const namesOf = (lists) => Object.keys(lists).filter((n) => Array.isArray(lists[n]));

// Which list: the words just before "list" that name it ("shopping", "christmas gift"), or none ("read my
// list back"): the verbs and little words before them are no part of a name.
const NOT_NAMING = new Set(['my', 'the', 'a', 'an', 'our', 'new', 'this', 'that', 'whole', 'entire', 'current', 'me',
  'to', 'from', 'of', 'on', 'in', 'into', 'onto', 'off', 'and', 'is', 'what', 'what\'s', 'whats', 'read', 'show',
  'open', 'see', 'check', 'tell', 'give', 'add', 'put', 'take', 'remove', 'delete', 'clear', 'empty', 'create', 'make',
  'start', 'begin', 'set', 'up', 'keep', 'get', 'list', 'lists']);
const SAME_LISTS = { grocery: 'shopping', groceries: 'shopping', shop: 'shopping', todo: 'to-do' };

function listNameOf(text) {
  if (/\bto-?\s?do\b|\btodo\b/i.test(text)) return 'to-do';
  const before = /((?:[\p{L}'’-]+\s+){1,3})lists?\b/iu.exec(text);
  const words = before ? before[1].toLowerCase().replace(/’/g, '\'').trim().split(/\s+/) : [];
  let at = words.length;
  while (at > 0 && !NOT_NAMING.has(words[at - 1])) at -= 1;
  const name = words.slice(at).slice(-2).join(' ');
  return SAME_LISTS[name] || name;
}

// The items named: "milk, eggs and bread" is three.
function itemsIn(words) {
  return words.split(/\s*,\s*|\s+and\s+|\s*&\s*/i).map((w) => w.trim().replace(/^(?:some|a|an|the|more)\s+/i, ''))
    .filter((w) => w && w.length <= 60).slice(0, 20);
}

const said = (items) => (items.length > 1 ? items.slice(0, -1).join(', ') + ' and ' + items.at(-1) : items[0]);
const titled = (name) => (name === 'to-do' ? 'to-do list' : name + ' list');

const ADD = new RegExp(String.raw`^\s*(?:(?:please|can you|could you|would you|i need to|i want to|let'?s)\s+)*` +
  String.raw`(?:add|put|append|include|write down|note down|stick)\s+(.+?)\s+(?:on|onto|to|in|into)\s+` +
  String.raw`(?:my|the|our|a)?\s*(?:[\p{L}'-]+\s+){0,2}?lists?\b`, 'iu');
const REMOVE = new RegExp(String.raw`^\s*(?:(?:please|can you|could you)\s+)*` +
  String.raw`(?:remove|take|delete|cross|strike|scratch)\s+(.+?)\s+(?:off|from|out of)\s+` +
  String.raw`(?:of\s+)?(?:my|the|our)?\s*(?:[\p{L}'-]+\s+){0,2}?lists?\b`, 'iu');
const CLEAR = /\b(?:clear|empty|delete|erase|wipe|remove)\b.*\b(?:list|lists)\b/i;
const CREATE = /\b(?:create|make|start|new|set up|begin)\b.*\blist\b/i;

// A list asked for without its name is the only one kept; one to change is else the shopping list.
// Reading a list that is not kept gives way to the rows after this one ("show my packing list" is the
// page's own, "read my list back" a reminder), unless it is one people keep here.
const GIVES_WAY = new Set(['', 'packing']);

function listAnswer(text) {
  const lists = kept();
  const names = namesOf(lists);
  const named = listNameOf(text);
  const name = named || (names.length === 1 ? names[0] : 'shopping');
  const list = Array.isArray(lists[name]) ? lists[name] : [];
  const add = ADD.exec(text);
  if (add) {
    const items = itemsIn(add[1]).filter((i) => !list.some((x) => x.toLowerCase() === i.toLowerCase()));
    if (!items.length) return { text: 'That\'s on your ' + titled(name) + ' already.' };
    keep({ ...lists, [name]: [...list, ...items] });
    return { text: 'Added ' + said(items) + ' to your ' + titled(name) + ': ' + (list.length + items.length) +
      ' thing' + (list.length + items.length === 1 ? '' : 's') + ' on it now.',
      done: ['Added to your ' + titled(name)] };
  }
  const remove = REMOVE.exec(text);
  if (remove) {
    const gone = itemsIn(remove[1]).map((i) => i.toLowerCase());
    const left = list.filter((x) => !gone.includes(x.toLowerCase()));
    if (left.length === list.length) return { text: 'That isn\'t on your ' + titled(name) + '.' };
    keep({ ...lists, [name]: left });
    return { text: 'Took it off your ' + titled(name) + '. ' + onIt(name, left),
      done: ['Changed your ' + titled(name)] };
  }
  if (CLEAR.test(text)) {
    if (!list.length) return { text: 'Your ' + titled(name) + ' is empty already.' };
    const { [name]: _, ...rest } = lists;
    keep(rest);
    return { text: 'Cleared your ' + titled(name) + '.', done: ['Cleared your ' + titled(name)] };
  }
  if (CREATE.test(text) && !list.length) {
    keep({ ...lists, [name]: [] });
    return { text: 'Your ' + titled(name) + ' is ready. Say “add” and what, like “add milk to my ' +
      titled(name) + '”.' };
  }
  if (/\bmy lists\b|\bwhat lists\b/i.test(text) || (!named && names.length > 1)) return listsKept(names);
  if (GIVES_WAY.has(named) && !names.includes(name)) return null;
  return { text: onIt(name, list) };
}

function listsKept(names) {
  return { text: names.length ? 'You have your ' + said(names.map(titled)) + '.'
    : 'You have no lists yet. Say “add milk to my shopping list”, and I keep one here.' };
}

// The reader's list kind: a list, or the lists kept when none is named.
const listOfKind = (text) => listAnswer(text) || listsKept(namesOf(kept()));

function onIt(name, list) {
  return list.length ? 'On your ' + titled(name) + ': ' + said(list) + '.'
    : 'Your ' + titled(name) + ' is empty. Say “add” and what, like “add milk to my ' + titled(name) + '”.';
}

// The errands this page cannot run, each with the nearest thing it can do.
const HOME_THINGS = String.raw`lights?|lamps?|bulbs?|plugs?|sockets?|switch(?:es)?|vacuum|hoover|roomba|robot|` +
  String.raw`coffee(?: machine| maker)?|kettle|heating|heater|thermostat|air ?con(?:ditioning|ditioner)?|a\/c|ac|fan|` +
  String.raw`blinds|curtains|doors?|locks?|garage|oven|dishwasher|washing machine|dryer|tv|television|alarm system|` +
  String.raw`smart home|appliances?`;
const PLACES_TO_EAT = String.raw`restaurants?|bistros?|brasseries?|caf[eé]s?|diners?|pubs?|bars?|steakhouses?|` +
  String.raw`pizzerias?|taverns?|trattorias?|eateries|eatery|food trucks?|taquerias?|sushi bars?`;
// What else is booked: not a table.
const NOT_A_TABLE = String.raw`tickets?|flights?|trains?|bus|coach|plane|hotels?|rooms?|taxi|cab|uber|lyft|cars?|` +
  String.raw`appointments?|meetings?|doctor|dentist|haircut|match|game|concert|shows?|theat(?:er|re)|cinema|` +
  String.raw`movies?|films?|stay|oil|service|maintenance|repairs?|calendar|wait|how long|busy`;
const THE_WAY_THERE = 'traffic|directions|route|how far|how long|get to|way to|distance';
const SCORES = String.raw`\d+|zero|one|two|three|four|five|six|seven|eight|nine|ten`;
const BOOKS = String.raw`books?|novels?|essays?|textbooks?|albums?|sagas?|chronicles?|series|trilogy`;
const ERRANDS = [
  // A table booked, before the tickets of a ride ("book seats for 4"); a taxi to a restaurant is a ride, and the
  // wait for a table no booking.
  ['booking', new RegExp('^(?!.*\\b(?:taxi|cab|uber|lyft|wait|how long|busy)\\b).*?(?:' + or(
    String.raw`\b(?:book|booking|reserve|reservations?)\b.*\b(?:${PLACES_TO_EAT}|tables?)\b`,
    String.raw`\b(?:${PLACES_TO_EAT})\b.*\b(?:book|reserve|reservations?)\b`,
    /\btable for (?:\d+|one|two|three|four|five|six|seven|eight|nine|ten)\b/,
    /\bbook (?:a |the )?(?:spot|seat|place) for (?:\d+|one|two|three|four|five|six|seven|eight|nine|ten)\b/,
    /\bbook a party of\b/,
    // A booking in the words for going out to eat: who comes, where and when.
    String.raw`^(?:(?:please|can you|could you|i want to|i'd like to|i would like to|i need to|help me)\s+)*book\b` +
      String.raw`(?!.*\b(?:${NOT_A_TABLE})\b)`,
    String.raw`\bparty of\b|\b(?:seats?|seating|tables?)\b.*\b(?:for|at|reserved|right now|tonight|somewhere)\b` +
      String.raw`(?!.*\b(?:${NOT_A_TABLE})\b)`,
    /\b(?:eat|dine|dinner|lunch|brunch)\b(?:\s+\w+){0,3}?\s+(?:at|in|around|somewhere|out|near)\b/,
    String.raw`\b(?:go|going|get together|meet|find|locate|get)\b.*\b(?:${PLACES_TO_EAT}|taverna|coffeehouse)\b`,
    String.raw`^(?:a |the )?(?:${PLACES_TO_EAT})\b.*\bfor\b`,
  ) + ')', 'i')],
  // A rating given: stars or points, or so many out of so many.
  ['rating', anyOf('i',
    /\b(?:rate|rating)\b.*\b(?:stars?|points?|out of|(?:\d|zero|one|two|three|four|five|six) of (?:\d|five|six|ten))\b/,
    /^\s*(?:(?:please|i want to|i'd like to|i would like to|can you|could you)\s+)?rate\b(?!\s+of\b)|\ba rating of\b/,
    String.raw`^(?!.*\b(?:dice|die|coin)\b).*\b(?:give|gave|award)\b` +
      String.raw`.*\b(?:${SCORES})\s*(?:\/\s*\d+\s*)?(?:stars?|points?)\b`,
    /^(?!.*\b(?:dice|die|coin)\b).*\b(?:give|gave|award)\b.*\bout of (?:\d|five|six|ten)\b/,
    String.raw`\brate (?:this|that|the|my|current|a)\b.*\b(?:${BOOKS})\b`,
    String.raw`\b(?:give|gave)\s+(?:this|that|the|my|current)\s+(?:${BOOKS})\s+` +
      String.raw`(?:a|an|\d|zero|one|two|three|four|five|six)\b`,
    // A score said: so many out of so many, so many stars or points, a rating's value, what a work gets.
    String.raw`\b(?:${SCORES})\s+(?:out\s+(?:of\s+)?|of\s+)(?:\d+|five|six|ten)\b`,
    String.raw`^(?!.*\b(?:hotels?|restaurants?|resorts?|rewards?|credit|general)\b)` +
      String.raw`.*\b(?:${SCORES})\s+(?:stars?|points?)\b`,
    /\b(?:best )?rating(?: value)? of\b|\bi rate\b|\brated\b.*\b(?:stars?|points?)\b/,
    String.raw`\bgive\b.*\ban? (?:${SCORES})\s*[.!]*$`,
    String.raw`\b(?:gets?|deserves?|is worth|nets?|earns?)\b(?:\s+(?:at least|only|a|an))*\s+(?:${SCORES})` +
      String.raw`(?=\s*(?:stars?|points?|out\b|of\b|[.!]*$))`,
  )],
  // What is on at the cinema; not the way there or the traffic on it.
  ['screening', new RegExp(String.raw`^(?!.*\b(?:${THE_WAY_THERE})\b).*?(?:` + or(
    /\b(?:showtimes?|show ?times?|screenings?|(?:movie|film) (?:schedules?|times?|listings?))\b/,
    /\bschedules? (?:of|for) (?:the )?(?:movies?|films?)\b/,
    /\b(?:cinemas?|movie ?(?:theat(?:er|re)|house)s?|imax|multiplex|cineplex|theat(?:er|re)s)\b/,
    /^(?!.*\b(?:songs?|music|radio|tracks?|tunes?|games?|match)\b).*\b(?:what time|when)\b.*\b(?:playing|showing)\b/,
    /\b(?:when|where|what time)\b.*\b(?:can|could) i (?:see|watch)\b|\bmovie ?times\b/,
    /\b(?:find|any|animated|new) (?:movies|films)\b.*\b(?:near|nearby|close|around|neighbou?rhood|tonight|today)\b/,
    /\b(?:what|which)\b.*\b(?:movies?|films?)\b.*\b(?:playing|showing)\b/,
    /\b(?:movies?|films?)\b.*\b(?:playing|showing) (?:near|nearby|today|tonight|tomorrow|at|in)\b/,
    /\btheat(?:er|re)s?\b.*\b(?:playing|showing|movies?|films?)\b/,
  ) + ')', 'i')],
  ['home', anyOf('i',
    String.raw`\b(?:turn|switch|put|shut|flip|power)\s+(?:\w+\s+){0,3}?(?:on|off|up|down)\b.*\b(?:${HOME_THINGS})\b`,
    String.raw`\b(?:turn|switch|shut|put|flip|power)\s+(?:on|off|up|down)\b.*\b(?:${HOME_THINGS})\b`,
    String.raw`\b(?:dim|brighten|lighten|darken)\b`,
    String.raw`\b(?:lights?|lamps?|bulbs?)\b.*\b(?:colou?r|brightness|bright|dim|red|blue|green|yellow|purple|pink|` +
      String.raw`orange|white|warm|cool|on|off)\b`,
    String.raw`\b(?:colou?r|brightness)\b.*\b(?:lights?|lamps?|bulbs?)\b`,
    String.raw`\b(?:vacuum|hoover|roomba|robot vacuum|clean(?:ing)? robot)\b`,
    String.raw`\b(?:make|brew|start|prepare|pour)\b.*\b(?:coffee|espresso|latte|cappuccino|tea)\b`,
    String.raw`\b(?:heating|thermostat|heater|air ?con\w*)\b`,
    // A plug of the home's, not the kind a country uses ("what type of plug do I need in Japan").
    String.raw`\bsmart (?:plugs?|sockets?)\b`,
    String.raw`\b(?:the|my) (?:\w+ )?(?:plugs?|sockets?)\b(?!.*\b(?:types?|kinds?|adapt[eo]rs?|convert\w*)\b)`,
    /\bsmart home\b/,
  )],
  // The calendar, unless it is the date that is asked ("what's the date on the calendar").
  ['calendar', anyOf('i',
    /^(?!.*\b(?:date|what day)\b).*\bcalend[ae]r\b/,
    /\b(?:am i|are we) (?:free|busy|available)\b/,
    /\b(?:meetings?|appointments?|events?|schedule|agenda|plans)\b.*\b(?:today|tomorrow|this|next|on|at|for|my)\b/,
    /\b(?:my|the) (?:meetings?|appointments?|events?|schedule|agenda|diary)\b/,
    /\b(?:cancel|move|reschedule|postpone|book|schedule|set up|add|put)\b.*\b(?:meeting|appointment|event)\b/,
    String.raw`\bwhat(?:'s| is| do i have) (?:on|planned|happening)\b` +
      String.raw`.*\b(?:today|tomorrow|week|weekend|monday|tuesday|wednesday|thursday|friday|saturday|sunday)\b`,
  )],
  ['order', anyOf('i',
    String.raw`\b(?:order|deliver|delivery|takeaway|take-?out|take away)\b.*\b(?:food|pizza|burgers?|sushi|curry|` +
      String.raw`chinese|indian|thai|takeaway|take-?out|meal|dinner|lunch|breakfast|from)\b`,
    /\b(?:takeaway|take-?out|food delivery|deliveroo|uber ?eats|just ?eat|doordash|grubhub|seamless)\b/,
    /\b(?:my|the) (?:order|delivery|parcel|package)\b/,
    /\b(?:order|buy|purchase)\s+(?:me\s+)?(?:some|a|an|more|new)\b/,
  )],
  ['ride', anyOf('i',
    /\b(?:taxi|cab|uber|lyft|minicab|bolt)\b/,
    // "Get" only with what is bought: "how do I get to the beach by bus" asks the way.
    /\b(?:book|buy|reserve|order)\b.*\b(?:tickets?|seats?|train|flight|bus|coach|plane)\b/,
    /\bget (?:me |us )?(?:a |an |two |\d+ )?(?:tickets?|seats?)\b/,
    /\btickets?\b.*\b(?:to|for|from)\b/,
    /\b(?:next|last|first) (?:train|bus|tram|ferry|flight)\b/,
    /\b(?:train|bus|tram|ferry|flight)s?\b.*\b(?:times?|timetable|schedule|leave|leaves|depart\w*|arrive\w*)\b/,
  )],
  ['post', anyOf('i',
    String.raw`\b(?:post|tweet|share|update|upload|put)\b.*\b(?:facebook|twitter|x\.com|instagram|linkedin|tiktok|` +
      String.raw`social media|status|my feed|my wall|mastodon|bluesky)\b`,
    // A site named alone is no errand ("a fun fact about facebook"): reading it is.
    String.raw`\b(?:check|read|see|show|scroll|catch up on|what(?:'s| is) (?:new|happening))\b` +
      String.raw`.*\b(?:facebook|twitter|instagram|linkedin|tiktok|social media)\b`,
    /\btweet\b/,
    /\b(?:complain|complaint)\b.*\b(?:to|about)\b/,
  )],
];
const ERRAND = new RegExp(ERRANDS.map(([, p]) => '(?:' + p.source + ')').join('|'), 'i');

// What each errand says, and the site it offers to open instead ("yes" opens it).
const NEAREST = {
  home: (text) => ({ words: 'I can\'t reach ' + thingIn(text) + ': this page isn\'t connected to anything in your ' +
    'home, so its own app or switch does that. For a nudge later, ' + lowerFirst(TIMER_INSTEAD) }),
  calendar: () => ({ words: 'I can\'t see your calendar: it isn\'t connected to this page, so I can\'t say when ' +
    'you\'re free, or add, move or cancel anything in it. For a nudge in a while, ' + lowerFirst(TIMER_INSTEAD),
  site: 'calendar.google.com' }),
  order: () => ({ words: 'I can\'t order or track anything for you: this page has no shop or account of yours. ' +
    'Say “add pizza to my shopping list”, and I keep the list here.', site: 'deliveroo.com' }),
  ride: (text) => (/\b(?:tickets?|seats?|train|flight|bus|coach|plane|tram|ferry)\b/i.test(text)
    ? { words: 'I can\'t buy tickets or read timetables from here: this page has no account with anyone who ' +
      'sells them. Say “directions to” and where, and Google Maps shows the way.', site: 'thetrainline.com' }
    : { words: 'I can\'t book a taxi from here: this page has no account with anyone who runs them. ' +
      'Say “directions to” and where, and Google Maps shows the way.', site: 'uber.com' }),
  booking: () => ({ words: 'I can\'t book a table for you: this page has no account with any restaurant or ' +
    'booking service, so it can\'t reserve, confirm or cancel one.', site: 'opentable.com' }),
  rating: () => ({ words: 'I can\'t rate books or anything else for you: this page has no account with a book ' +
    'site or shop to give the rating to.', site: 'goodreads.com' }),
  screening: () => ({ words: 'I can\'t see what\'s on at the cinema: this page has no film listings or cinema ' +
    'times.', site: 'imdb.com' }),
  post: (text) => ({ words: 'I can\'t post or read posts for you: this page isn\'t signed in to your accounts.',
    site: (SOCIAL.find(([p]) => p.test(text)) || [null, 'facebook.com'])[1] }),
};
// The site a post is for, by the name or the word for it; Facebook when none is said.
const SOCIAL = [
  [/\b(?:twitter|tweet\w*|x\.com)\b/i, 'x.com'],
  [/\binstagram\b/i, 'instagram.com'],
  [/\blinkedin\b/i, 'linkedin.com'],
  [/\btiktok\b/i, 'tiktok.com'],
  [/\bmastodon\b/i, 'joinmastodon.org'],
  [/\bbluesky\b/i, 'bsky.app'],
];
const lowerFirst = (s) => s.charAt(0).toLowerCase() + s.slice(1);

const THINGS = [
  [/\b(?:lights?|lamps?|bulbs?|dim|brighten|lighten|darken)\b/i, 'your lights'],
  [/\b(?:vacuum|hoover|roomba|robot)\b/i, 'your vacuum cleaner'],
  [/\b(?:coffee|espresso|latte|cappuccino|kettle|tea)\b/i, 'your coffee machine'],
  [/\b(?:heating|heater|thermostat|air ?con\w*|a\/c|fan)\b/i, 'your heating'],
  [/\b(?:plugs?|sockets?)\b/i, 'your plugs'],
];
const thingIn = (text) => (THINGS.find(([p]) => p.test(text)) || [null, 'things in your home'])[1];

// The errand a text asks for, by the first pattern that matches; the reader names a kind, and it is answered
// the same way.
function errand(text) {
  const found = ERRANDS.find(([, p]) => p.test(text));
  return found ? errandOfKind(found[0], text) : null;
}
function errandOfKind(kind, text) {
  if (!NEAREST[kind]) return null;
  const { words, site } = NEAREST[kind](text);
  if (!site) return { text: words };
  return { text: words + ' Shall I open ' + site + ', where you can do it yourself?',
    offer: () => siteAnswer(address(site)) };
}
