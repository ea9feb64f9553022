// Saying hello, goodbye and thanks, and asking what this is, as people do: the patterns the intents table
// answers them by, and the hello it answers with.
import { anyOf, or } from './patterns.js';
import { HERE, hereSays } from './here-words.js';
import { REAL, TRY } from './texts.js';

export { hello, GREETING, HOW_ARE_YOU, GOODBYE, THANKS, THANKFUL, WHAT_TO_ASK };

// The hello: what Tolvane does where the page runs, and who answers there now.
const hello = () => hereSays('intro') + '\n\n' + hereSays('answering') + ' ' + REAL + ' ' + HERE.indie + ' ' + TRY;
// The hellos themselves, and who or what may follow one ("hello there", "hi again", "is anybody home").
const HELLO_WORD = or('hi', 'hello', 'hey', 'hiya', 'heya', 'howdy', 'greetings', 'salutations', 'bonjour', 'yo',
  'ahoy(?: hoy)?', 'aloha', 'hallo', 'hullo', "g'?day", 'good (?:morning|afternoon|evening|day)');
const HELLO_TO = or('hi', 'hello', 'hey', 'there', 'friend', 'buddy', 'pal', 'everyone', 'all', 'claude', 'tolvane',
  'ai', 'assistant', 'again', 'you', 'to you', '(?:is )?any(?:one|body) (?:there|home|around)');
// Words that ask for something, so cannot be a name after a hello ("hi weather").
const ASKING = or('weather', 'forecast', 'music', 'time', 'date', 'joke', 'news', 'timer', 'map', 'help');
// A greeting may end with a name of its own ("hi there alexa"), unless that word asks for something.
const GREETING = anyOf('iu',
  String.raw`^\s*(?:(?:well|oh|why|and|so),?\s+)?(?:${HELLO_WORD})\b(?:[\s,!.]+(?:${HELLO_TO}))*` +
    String.raw`(?:[\s,!.]+(?!(?:${ASKING})\b)\p{L}+)?[\s!.,?]*$`,
  /^\s*(?:it'?s|it is|so|(?:very )?nice|good|great|glad) (?:good |nice |great )?to (?:see|meet|hear from) you\b/,
  /^\s*(?:i\s+)?(?:just\s+)?(?:wanted|want|came|stopped by|dropped in) to say (?:hi|hello|hey)\b/,
);
// A hello or a name said first ("hi there, how are you").
const HELLO_FIRST = /(?:hi|hello|hey|yo|so|well|ok(?:ay)?|ai|tolvane|claude|howdy)(?: there)?[\s,!]+/;
// Words after "how are you" that ask what it is or how it was made, not how it feels.
const HOW_IT_IS = String.raw`\w+ed|made|built|able|going to|gonna|different|real|alive|a|an|so`;
const HOW_ASKED = or(
  String.raw`how(?:'re| are| r) (?:you|u|ya|things)\b(?!\s+(?:${HOW_IT_IS})\b)`,
  /how(?:'s| is) it (?:going|hanging)/,
  /how goes it/,
  /how do you (?:do|feel)\b/,
  /how(?:'s| is) (?:everything|life|your day|things|the ai doing|[\p{L}]+ treating you)/u,
  /how(?:'ve| have) you been/,
  /have you been (?:good|well|ok)/,
  /(?:are|r) (?:you|u) (?:doing )?(?:ok(?:ay)?|well|good|alright|all right|fine)\b/,
  /are things (?:going )?(?:well|good|ok(?:ay)?)/,
  /what'?s up/,
  /wassup/,
  /sup\b/,
  /what'?s (?:going on|happening|new|good|cracking)\s*[?!.]*$/,
);
// "How are you", said many ways, maybe after a hello or a name; "how are you made" asks something else.
const HOW_ARE_YOU = anyOf('iu',
  String.raw`^\s*(?:${HELLO_FIRST.source})*(?:${HOW_ASKED})`,
  /^\s*(?:(?:can|could) you\s+)?tell me how (?:you(?:'ve| have) been|you(?:'re| are) (?:doing|feeling))/,
);
// The goodbyes themselves, and what makes one of "I have to go" ("to the shops" is an errand, not a goodbye).
const BYE_WORD = or('bye', 'goodbye', 'good ?bye', 'bye[ -]?bye', 'buh[ -]?bye', 'good night', 'goodnight',
  'see (?:you|ya)', 'fa(?:re|ir|ire)well', 'ttyl', 'cya', 'take care', 'take it easy', 'so long', 'adios', 'sayonara',
  'syonara', 'ciao', 'ta ?ta', 'cheerio', 'toodles', 'tootles', 'toodle-?oo', 'catch you (?:later|around|soon)',
  'have a (?:good|nice|great|lovely) (?:one|day|night|evening|weekend)',
  "i'?m (?:off|leaving|going now|out of here|outta here)", 'gotta go', 'got to go', 'i have to go');
const BYE_LEAD = /(?:ok(?:ay)?|well|alright|right|thanks|thank you|that'?s all|that is all),?\s+/;
const NICE = or('nice', 'good', 'great', 'lovely', 'fun', 'glad', 'enjoyable', 'pleasure', 'enjoyed', 'cool',
  'pleasant');
const TALKING = or('talking', 'chatting', 'to talk', 'to chat', 'talked', 'chatted', 'speaking', 'to speak', 'spoke',
  'conversing', 'to converse', 'conversation', 'catch(?:ing)? up', 'to get in touch', 'seeing you');
const MUST = or('have to', 'need to', 'must', 'got to', 'gotta', 'have got to', 'should');
const LEAVE = or('get going', 'go', 'run', 'leave', 'head out', 'be going', 'take off', 'split');
const GOODBYE = anyOf('i',
  String.raw`^\s*(?:${BYE_LEAD.source})?(?:${BYE_WORD})\b[^?]{0,40}$`,
  /^\s*(?:later|peace(?: out)?|laters)[\s!.,]*$/,
  String.raw`\b(?:${NICE})\b.*\b(?:${TALKING})\b`,
  /\bthanks? (?:you )?for (?:the )?(?:talking|chatting|chat|conversation)\b/,
  /\b(?:talk|chat|speak) (?:to you |with you )?(?:later|soon|again|tomorrow)\b/,
  /\bsee you (?:later|soon|again|tomorrow|around|next|then)\b/,
  /\buntil next time\b/,
  /\bsay(?:ing)? (?:good ?bye|bye)\b(?! (?:in|to) \w)/,
  String.raw`\b(?:i|we|i've|we've)(?: really| just)? (?:${MUST}) (?:${LEAVE})\b` +
    String.raw`(?!\s+(?:to|and|get|buy|see|for|home)\b)`,
);
// What may follow a thanks ("thanks so much", "thanks for the tip"); thanks for the talk is a goodbye. The words
// after "for" never take another "for": else each "for" could start a new thanks or be one of those words, and
// "thanks for a b for a b …" would be tried every way there is.
const THANKS_MORE = or('so much', 'so very much', 'very much', 'a lot', 'again', 'a bunch', 'a ton', 'kindly',
  String.raw`for(?!\s+(?:the\s+)?(?:talking|chatting|chat|conversation))(?:\s+(?!for\b)[\w']+){1,6}`,
  'you', 'buddy', 'friend', 'mate', 'ai', 'tolvane', 'claude');
const THANKS = anyOf('i',
  String.raw`^\s*(?:(?:oh|ok(?:ay)?|well|great|cool),?\s+)?(?:thanks|thank you|thx|ty|cheers|many thanks)` +
    String.raw`(?:[\s,!.]+(?:${THANKS_MORE}))*[\s!.,]*$`,
  /\b(?:i|we) (?:really |truly )?(?:appreciate|am grateful|'m grateful|am thankful|'m thankful)\b/,
  /\bappreciate (?:it|that|the help|your help)\b/,
  /\byou(?:'ve| have)? (?:been )?(?:a (?:big |great )?help|(?:so |very )?helpful)\b/,
);
// Praise in a word ("brilliant", "that's lovely, thank you").
const PRAISE = or('cool', 'great', 'nice', 'awesome', 'excellent', 'perfect', 'wonderful', 'fantastic', 'brilliant',
  'amazing', 'superb', 'sweet', 'lovely', 'neat', 'splendid');
// Thanks in more words, and praise, said with nothing else to do: late in the table, so "thanks, and
// what's the weather" is the weather.
const THANKFUL = anyOf('i',
  /\bthank(?:s|ing)?\s+(?:you|u|ya)\b/,
  /\b(?:thanks|thank you|thx|cheers)\s*[!.]*\s*$/,
  /\b(?:want|wanted|would like|'d like|need|have) to thank\b/,
  /\blet me thank\b/,
  /\bi (?:really |truly )?thank you\b/,
  /\bgrat(?:eful|itude)\b/,
  /\bappreciated?\b/,
  /\bmuch obliged\b/,
  /\bmerci\b/,
  /\bi owe you\b/,
  /\bgood looking out\b/,
  /\byou(?:'re| are) (?:the best|a (?:star|gem|doll|legend|lifesaver|life saver|genius|champ))\b/,
  /\b(?:good|great|nice|excellent) (?:job|work|answer)\b/,
  /\bwell done\b/,
  /\b(?:your|that|the) answer (?:was|is) (?:good|great|helpful|perfect|right|excellent)\b/,
  /\b(?:happy|pleased|satisfied) with (?:your|the|that) (?:answer|help)\b/,
  /\byour answer pleased\b/,
  /\byou(?:'re| are| were) (?:so |very )?(?:kind|sweet)\b/,
  /\b(?:glad|happy) you helped\b/,
  String.raw`^\s*(?:(?:really|so|very|just|that'?s|that is|it'?s|this is|oh)\s+)*(?:thanks|${PRAISE})` +
    String.raw`(?:[\s,!.]+(?:thanks|thank you|${PRAISE}))*[\s!.]*$`,
);
// Kinds of thing that can be asked about ("what topics do you know").
const KINDS = String.raw`subjects?|topics?|areas?|types?|kinds?|sorts?`;
const WHAT_TO_ASK = anyOf('i',
  /\bwhat (?:can|could|should|may) (?:i|we) ask\b/,
  /\bwhat (?:can|could) you (?:do|help)\b/,
  /\b(?:what|which) (?:things|kinds?|sorts?|types?|subjects?|topics?|questions?)\b.*\b(?:you|ask)\b/,
  /\b(?:help|assist) me with\b(?!.*\b(?:maths?|sums?|calculat\w*|arithmetic)\b)/,
  /\bwhat are you (?:able|good|capable)\b/,
  /\bwhat do you (?:know|do)\b/,
  /\bhow can you help\b/,
  /\byour (?:skills|abilities|capabilities|functions|features)\b/,
  String.raw`\b(?:${KINDS})\b.*\b(?:familiar|knowledg\w*|aware|know|ask|permissible|allowed)\b`,
  /\bwhat are you (?:familiar|knowledg\w*)\b/,
  String.raw`\bfamiliar with\b.*\b(?:${KINDS})\b`,
  /\bcapable of\b/,
  /\bcan i ask (?:you )?(?:about )?anything\b/,
  /\banything i can'?t ask\b/,
  /\bwhat all can you\b/,
  /\bwhat (?:can|could) you (?:answer|be asked)\b/,
  /\bwhat (?:can|could) you tell me about\s*[?.!]*$/,
  /\bwhat do you have answers\b/,
  /\bhow (?:can|could|do|should) i (?:use you|benefit from using you|get you to help)\b/,
  /\bhow can you (?:assist|help)\b/,
  /\bwhat (?:skills|tasks|commands|questions|information)\b.*\b(?:you|have|ask|permissible|allowed)\b/,
  /\blist of commands\b/,
  /\bwhat (?:am i able|can i|may i) (?:to )?ask\b/,
);
