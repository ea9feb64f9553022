// Short replies in a conversation ("yes", "no thanks", "never mind", "that's wrong", "shut up", "start over"),
// answered for what they are, by the last answer given: "yes" after "Shall I open uber.com?" opens it, "no"
// lets it go, "stop" stops what plays.
import { REAL, TRY } from './texts.js';
import { close, middle, siteView } from '../middle.js';

export { SHORT_REPLY, shortReply, noteAnswer, replyOfKind };

// The last answer given, for the next short reply: what it offered to do on a "yes".
const last = { offer: null };

function noteAnswer(a) {
  last.offer = a && typeof a.offer === 'function' ? a.offer : null;
}

const END = String.raw`(?:[\s,]+(?:please|thanks|thank you|then|mate|tolvane|claude))*[\s!.?]*$`;
const LEAD = String.raw`^\s*(?:(?:oh|well|um+|uh+|ok(?:ay)?|no|yes|yeah),?\s+)?`;
const said = (words) => new RegExp(LEAD + '(?:' + words + ')' + END, 'i');
const REPLIES = [
  ['wrong', said(String.raw`(?:that'?s|that is|it'?s|you'?re|you are|this is)\s+` +
    String.raw`(?:(?:so|all|just|totally|completely)\s+)?(?:wrong|incorrect|not right|not correct|not true|` +
    String.raw`not what i (?:asked|meant|wanted|said))|wrong(?: answer)?|incorrect|not (?:right|correct)|` +
    String.raw`you got (?:it|that) wrong|that'?s not it`)],
  ['good', said(String.raw`good (?:answer|job|one|work)|well done|nice (?:one|answer|job)|` +
    String.raw`(?:that'?s|you'?re|exactly|absolutely) (?:right|correct)|correct|exactly|spot on|` +
    String.raw`that'?s (?:it|true|great|helpful)|(?:very )?helpful|good (?:bot|girl|boy)`)],
  ['quiet', said(String.raw`shut up|be quiet|quiet|silence|hush|shh+|enough|stop (?:talking|it|that|now)|stop|` +
    String.raw`that'?s enough`)],
  ['over', said(String.raw`start (?:again|over|afresh)|(?:let'?s )?start from (?:the beginning|scratch)|restart|` +
    String.raw`reset|begin again|from the top|new conversation|clear (?:the |this )?(?:chat|conversation)`)],
  ['cancel', said(String.raw`never ?mind|forget (?:it|that|about it)|cancel(?: (?:it|that))?|nothing|no matter|` +
    String.raw`doesn'?t matter|skip it|ignore (?:it|that|me)|drop it`)],
  ['whatever', said(String.raw`i don'?t mind|i don'?t care|whatever|either(?: one| is fine| way)?|up to you|` +
    String.raw`you (?:choose|decide|pick)|any(?: one| is fine)?|doesn'?t matter to me`)],
  ['maybe', said(String.raw`maybe(?: later)?|perhaps|possibly|not sure|i'?m not sure|i don'?t know|dunno|` +
    String.raw`let me think(?: about it)?|we'?ll see`)],
  ['no', said(String.raw`no+|nope|nah|no way|not now|not really|no thanks?|no thank you|i don'?t think so|negative|` +
    String.raw`don'?t|please don'?t|not today|certainly not|of course not`)],
  ['yes', said(String.raw`y(?:es|eah?|ep|up|a)|yes please|sure(?: thing)?|ok(?:ay)?|alright|all right|go ahead|` +
    String.raw`go for it|do it|please do|of course|absolutely|definitely|affirmative|right|sounds good|why not|` +
    String.raw`correct|fine|yes do`)],
];
const SHORT_REPLY = new RegExp(REPLIES.map(([, p]) => '(?:' + p.source + ')').join('|'), 'i');

const playing = () => !!(middle.view || siteView.on);

const ANSWERS = {
  wrong: () => ({ text: 'Sorry I got that wrong. My answers here are written in advance, so I can miss what you ' +
    'meant: try saying it another way. ' + REAL }),
  good: () => ({ text: 'Glad that helped!' }),
  quiet: () => (playing() ? { text: 'Stopped.', act: close } : { text: 'Okay, I\'ll be quiet.' }),
  over: () => ({ text: 'Let\'s start again: what would you like? ' + TRY }),
  cancel: () => ({ text: last.offer ? 'All right, I\'ll leave it.' : 'No problem: forgotten.' }),
  whatever: () => (last.offer ? last.offer()
    : { text: 'Then I\'ll leave it as it is. Say what you\'d like any time.' }),
  maybe: () => ({ text: last.offer ? 'Take your time: say “yes” when you\'d like it.'
    : 'No rush: I\'m here when you decide.' }),
  no: () => ({ text: last.offer ? 'All right, I won\'t.' : 'All right.' }),
  yes: () => (last.offer ? last.offer() : { text: 'Okay. What would you like next? ' + TRY }),
};

function shortReply(text) {
  const found = REPLIES.find(([, p]) => p.test(text));
  return found ? ANSWERS[found[0]]() : null;
}

// The reader's kinds for short replies, answered the same way.
const KIND_REPLIES = { yes: 'yes', no: 'no', maybe: 'maybe', cancel: 'cancel' };
const replyOfKind = (kind) => (KIND_REPLIES[kind] ? ANSWERS[KIND_REPLIES[kind]]() : null);
