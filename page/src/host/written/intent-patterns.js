// The patterns the intents table's rows match: how people ask for each thing the written answers know.
import { anyOf, or } from './patterns.js';

export {
  ABOUT_MINE, ADD_TO, CLOSE, COIN, COUNT_DOWN, DATE, DEFINE, DICE, DIRECTIONS, FOR_PARENT, FUN_FACT, GENRE_DECADE,
  INSTALL, JOKE, JUST_THANKS, KEEP_WINDOWS, MEANING_OF_LIFE, MUSIC, NAME_TALK, NEEDS, NOT_OUR_PRICE, ONLINE, PRICE,
  PRIVACY, REMINDERS, REQUIREMENTS, RUDE, SKIP, TIME, TIMER_ASKED, TRAFFIC, VIDEO, VOLUME, WEATHER, WEATHER_HERE,
  WEATHER_WORD, WHAT_IS_THIS, WHAT_SONG, WHERE_AM_I, WHISPER, WHO_ANSWERS, WHO_MADE, YOUR_NAME
};

// Any talk of a name: whose it is is worked out when it answers (`nameAsked`).
const NAME_TALK = anyOf('i',
  /\b(?:nick|user)?names?\b/,
  /\bnamed\b/,
  /\bnym\b/,
  /\bdesignation\b/,
  /\bcall(?:ing|ed)?\s+(?:me|you)\b/,
  /\b(?:refer(?:red|ring)?|address(?:ed|ing)?|speak|talk)\s+to\s+(?:me|you)\s+(?:as|by)\b/,
  /\brefer(?:red|ring)? to (?:me|you)\b/,
  /\baddress(?:ing)?\s+(?:me|you)\b/,
  /\b(?:called|referred to|known as)\b/,
  /\banswer to\s*[?.!]*$/,
  /\bintroduce yourself\b/,
  /\bwho (?:do you think )?i am\b/,
  /\b(?:saved|listed)\s+(?:as|under|for me)\b/,
  /\bhave me (?:saved|listed|down)\b/,
);
// The assistant's own name asked for.
const YOUR_NAME = anyOf('i',
  /\byour (?:full |real |first |own )?name\b(?! for me)/,
  /\bdo you have (?:a|any) name\b/,
  /\bwhat are you called\b/,
  /^(?=.*\b(?:what|how|which)\b)(?!.*\b(?:me|my|mine)\b).*\b(?:call|calling|refer to|address|name)\s+you\b/,
  /\byou\s+(?:go|like to go|prefer to go)\s+by\b/,
  /\bdo you like (?:being called|to be called)\b/,
  /\brefer to you by\b/,
);

// The words for making something, for whoever made it, and for what was made ("this assistant").
const MADE = or('made', 'built', 'makes', 'created', 'is behind', 'formed', 'designed', 'programmed', 'developed',
  'invented', 'coded', 'owns');
const MAKERS = or('creator', 'creater', 'maker', 'inventor', 'originator', 'designer', 'developer', 'manufacturer',
  'programmer');
const THIS_AI = or('this ai', 'this assistant');
// Words that say who is behind something ("which company is responsible for you").
const BEHIND = String.raw`made|built|created|design\w*|cod\w*|credit\w*|responsible|behind|sponsor\w*|` +
  String.raw`manufactur\w*|produc\w*|engineer\w*|programm\w*|wrote|develop\w*|own\w*`;
// Who made it, in the many words for making, and for whoever did it.
const WHO_MADE = anyOf('i',
  String.raw`\bwho (${MADE})\b`,
  /\bwho'?s behind\b/,
  /\bmade by\b/,
  /\banthropic\b/,
  String.raw`\b(?:what|which) (?:company|person|people|team|firm|organi[sz]ation)\b` +
    String.raw`.*\b(?:made|built|created|programmed|designed|developed|makes|owns)\b`,
  /\byour (?:creator|maker|developer|programmer|inventor|manufacturer|brand)s?\b/,
  /\bwhat (?:made|created) you\b/,
  String.raw`\bwho\b(?:\s+\S+){0,4}?\s+(?:\w+ed|built|made|wrote|gave|brought|taught|did the programming on)` +
    String.raw`\s+(?:you|your|${THIS_AI})\b`,
  /\b(?:were you|you were)\s+(?:\w+ed|built|made|born)\s+by\b/,
  String.raw`\b(?:${MAKERS}|engineer|author|founder)s?\s+(?:of\s+)?(?:you|your|yourself|${THIS_AI})\b`,
  String.raw`\b(?:your|this ai'?s|this assistant'?s)\s+` +
    String.raw`(?:${MAKERS}|author|founder|design(?:er)? company|code|programming|design|origins?)\b`,
  /\bresponsible for\s+(?:you|your|making you|creating you|who you are|this ai)\b/,
  /\bgave you life\b/,
  /\bhow did you come to be\b/,
  String.raw`\b(?:company|companies|firm|people|person|team)\s+(?:that|who|which)\s+` +
    String.raw`(?:\w+ed|made|built|makes|produces|designs|owns|wrote|runs|programs)\s+(?:you|your)\b`,
  String.raw`\b(?:what|which)(?:'s)? (?:company|companies|firm|team|business|corporation)\b` +
    String.raw`(?=.*\b(?:you|your)\b)(?=.*\b(?:${BEHIND})\b)`,
);
// Another song, which the page has none of.
const SKIP = anyOf('i',
  /\bskip\b/,
  String.raw`\b(?:next|previous|another|different|forward|past|pass|passed|change|after this|follows|following)\b` +
    String.raw`.*\b(?:songs?|tracks?|tunes?|hit|musical number|number on)\b`,
  /\b(?:songs?|tracks?)\b.*\b(?:skip|next|after this)\b/,
  /\b(?:play|hop|go|move|jump)(?: on)? (?:on )?(?:to |onto )?(?:the )?next\b/,
);
// Speaking more quietly, which the voice cannot.
const WHISPER = anyOf('i',
  /\bwhisper/,
  /\b(?:indoor|inside|quiet|soft|library|church|inch) voices?\b/,
  /\b(?:speak|talk)\w*(?:\s+\w+){0,3}?\s+(?:more\s+)?(?:quiet\w*|soft\w*|gently)\b/,
  /\b(?:be|keep) quiet\b/,
  /\bquiet mode\b/,
  /\bnormal (?:\w+ )?mode\b/,
  /\bdon'?t make (?:too much |any |so much )?noise\b/,
);
// Reminders, which the page keeps none of; "remind me in 10 minutes" is a timer, asked first.
const REMINDERS = new RegExp(String.raw`^(?!.*\bremind me (?:of|what) (?:the )?(?:date|time|day)\b)(?:` + or(
  /.*\bremind(?:ers?)?\b/,
  /.*\bto remember\b/,
  /.*\bremember (?:to|that)\b/,
  /.*\bhelp me remember\b/,
  /.*\btold you to\b.*\bremember\b/,
  /.*\blist of reminders?\b/,
  /.*\b(?:back|read|repeat|describe|tell)\b.*\bmy list\b/,
) + ')', 'i');

// The table's longer patterns, in the table's order.
// Closing or stopping what plays or shows ("stop the music", "turn it off").
const CLOSE = anyOf('i',
  /^(close|stop|pause)\b/,
  String.raw`\b(close|stop|pause|hide|turn off|switch off)\s+(the\s+|that\s+|this\s+|my\s+)?` +
    String.raw`(it|that|this|music|videos?|page|songs?|piano|playing|youtube|timer|map)\b`,
  /\b(turn|switch)\s+(it|that|this|the\s+(music|video|song|piano))\s+off\b/,
);
// The sound made louder or quieter, in words for the sound and for the change.
const SOUND = String.raw`sound|speakers?|audio|voice box|vocals`;
const LOUDER = String.raw`up|down|higher|lower|greater|bigger|smaller|more|less|too (?:low|loud|high|quiet|soft)`;
const VOLUME = anyOf('i',
  /\b(volume|louder|quieter|softer|mute|unmute)\b/,
  /\bturn\s+(up|down|(it|that|this|the\s+(music|sound|song|video|piano|volume))\s+(up|down))\b/,
  String.raw`\b(?:${SOUND})\b.*\b(?:${LOUDER})\b`,
  String.raw`\b(?:increase|decrease|raise|lower|reduce|boost|bring|turn|adjust)\b.*\b(?:${SOUND})\b`,
  /\bcan'?t hear (?:you|it|that|anything|the \w+)\b/,
  // Asked for without the word: "it's too loud", "keep it down", "I can barely hear it".
  String.raw`\b(?:it'?s|it is|that'?s|that is|this is|you'?re|you are|music is|sound is) ` +
    String.raw`(?:way |far |much |a bit |a little )?too (?:loud|quiet|soft|noisy)\b`,
  /\b(?:keep it down|turn it (?:up|down)|pump it up|crank it up|lower it|barely hear)\b/,
);
const COIN = anyOf('i',
  /\b(?:flip\w*|toss\w*|throw)\b.*\bcoins?\b/,
  /\bcoins?\b.*\b(?:flip|toss)/,
  /\bheads or tails\b/,
  /\bflip (?:a |that |the |this )?(?:dime|quarter|penny|nickel)\b/,
  /^\s*(?:(?:let'?s|can you|could you|please)\s+)?flip (?:it|for it)\b/,
);
const DICE = anyOf('i',
  /\b(?:dice|die|d\d{1,4})\b.*\b(?:roll|rolled|throw|thrown)\b/,
  /\b(?:roll\w*|role|throw|toss|cast|shoot)\b.*\b(?:dice|die|d\d{1,4})\b/,
  /\brandom number\b/,
  /\broll (?:the |them |some )?bones\b/,
);
// The meaning of life, and why we are here.
const MEANING_OF_LIFE = anyOf('i',
  /\b(?:meaning|point|purpose|secret|answer)\b.*\b(?:life|existence|exsistance|existance|everything)\b/,
  /\blife'?s (?:meaning|purpose|point)\b/,
  /\blife has (?:what|a|any) meaning\b/,
  /\bmeaning (?:in|to) life\b/,
  /\b(?:does|do|is there) (?:my |this |our )?life ha(?:ve|s) (?:a |any )?(?:meaning|purpose|point)\b/,
  /\bwhy (?:do you think )?(?:are )?we(?:'re| are)? (?:even )?here\b/,
  String.raw`\b(?:point|purpose|meaning|reason) (?:of|for) ` +
    String.raw`(?:sentience|existence|being alive|living|us|humans?|humanity|people)\b`,
  /\breason (?:people|we|humans) exist\b/,
  /\bour purpose\b/,
  /\bwhat (?:does|is) life (?:mean|all about)\b/,
  /\blife is all about\b/,
);
const DEFINE = anyOf('i',
  /\b(?:mean|means|meaning|meant|definition|definitions|define|defining|stand for|stands for)\b/,
  /\bin a sentence\b/,
  /\bwhat (?:the (?:heck|hell)|on earth) is\b/,
  /\b(?:etymology|origins? of the (?:word|term))\b/,
  /\bwhere (?:does|did) the (?:word|term)\b.*\bcome from\b/,
);
const FUN_FACT = anyOf('i',
  String.raw`\b(?:fun|interesting|random|cool|amazing|weird|strange|neat|intriguing|awesome|surprising|` +
    String.raw`little[- ]known)\s+(?:facts?|tidbits?|trivia|things?|stuff|information|info)\b`,
  /\btrivia\b/,
  /\bfacts? about\b/,
  /\b(?:a|some|any|one|random) facts?\b/,
  /\btidbits?\b/,
  /\bsomething (?:fun|interesting|neat|cool|intriguing|amazing|new|surprising)\b/,
  /\b(?:thing|fact)s? i (?:may|might|probably) (?:not|n't|never) know\b/,
);
// Asking where one is; asking the way somewhere is directions, further down.
const THE_WAY = String.raw`how far|distance|directions|how long|route|way to|get to|eta|closest|nearest|time to|` +
  String.raw`from (?:my |our )?(?:current |present )?location`;
const WHERE_AM_I = new RegExp(String.raw`^(?!.*\b(?:${THE_WAY})\b)(?:` + or(
  /.*\bwhere am i\b/,
  /.*\bwhere i am\b/,
  /.*\bmy (?:current |present |exact |gps )?(?:location|position|whereabouts|coordinates|gps)\b/,
  /.*\bgps\b/,
  /.*\bcoordinates\b/,
  /.*\bwhat (?:street|road|city|town|country|state|neighbou?rhood)(?: and \w+)? (?:am i|is this|are we)\b/,
  /.*\bwhere (?:i'?m|i am|am i|are we|we are) at\b/,
  /.*\bi'?m lost\b/,
  /.*\blocate me\b/,
  /.*\bme (?:up |out )?on (?:a|the) map\b/,
  /.*\b(?:current|present|exact) location\b/,
  /.*\b(?:what|which) location\b.*\b(?:me|i am|i'm)\b/,
  /.*\bshare (?:my |your |our )?location\b/,
  /.*\b(?:let|tell|show)\b.*\b(?:know|see)\b.*\bwhere (?:i'?m|i am|we are)\b/,
) + ')', 'i');
const TRAFFIC = anyOf('i',
  /\btraffic\b/,
  /\bgridlock\b/,
  /\bcongest\w*\b/,
  /\bcars on the road\b/,
  String.raw`\b(?:highway|expressway|freeway|motorway|interstate|road|roads|bridge|tunnel|commute)s? ` +
    String.raw`(?:is |are )?(?:slow|busy|jammed|backed up|clear|bad)\b`,
  /\brush hour\b/,
  /\bdifferent route\b/,
);
// Asking who or what answers: Claude, a person, a bot. What it might be, and a few ways of asking.
const WHAT_IT_IS = or('claude', 'chatgpt', 'gpt', 'gemini', 'ai', 'real', 'human', 'bot', 'model', 'person', 'people',
  'robot', 'computer', 'machine', 'program');
const ALIVE = or('real', 'bot', 'robot', 'human', 'person', 'alive', 'automated', 'machine', 'computer', 'ai',
  'sentient', 'conscious', 'live', 'living');
const ASKED_WHO = String.raw`are you|is this|who are you|which (ai|model)|what (ai|model)|` +
  String.raw`am i (talking|speaking|chatting) (to|with)`;
const WHO_ANSWERS = anyOf('i',
  String.raw`\b(${ASKED_WHO})\b.*\b(${WHAT_IT_IS})\b`,
  /\byou(?:'re| are) (?:a |an )?(?:real |actual )?(?:person|human|bot|robot|machine)\b/,
  /^(who are you|are you real)\b/,
  /\bwhat('s| is) (running|powering|behind) (you|this)\b/,
  /\bwho('s| is) (answering|talking|running this)\b/,
  String.raw`\b(?:are|r) (?:you|u) (?:a |an |really |actually |just |even |truly |some (?:kind|sort) of )*` +
    String.raw`(?:${ALIVE})\b`,
  String.raw`\byou(?:'re| are| sound| seem| look)(?: like)? (?:a |an )?(?:real |actual )?` +
    String.raw`(?:person|human|bot|robot|machine|computer|ai)\b`,
  String.raw`\b(?:consider|identify|regard|think of|describe|call)\b.*\b(?:yourself|you)\b` +
    String.raw`.*\b(?:bot|robot|human|person|computer|machine|ai)\b`,
  /\bnot (?:a )?human\b/,
  /\b(?:anything|something) real about you\b/,
  /\bhow real are you\b/,
  /^\s*what are you\s*[?.!]*$/,
  /\b(?:human|person) or (?:an? )?(?:computer|machine|bot|robot|ai)\b/,
  /\bbot\b.*\bare you\s*[?.!]*$/,
);
// Asking whether it can go online, unless it is files that are to be searched.
const ONLINE = new RegExp(String.raw`^(?!.*\b(files?|photos?|pictures?|documents?)\b)` +
  String.raw`.*\b(can|do|could|are|why can'?t|why don'?t|why won'?t)\s+you\b` +
  String.raw`.*\b(internet|online|the web|search|google|look (things|it|stuff|that|this) up|browse)\b`, 'i');
// Getting Tolvane.
const INSTALL = anyOf('i',
  String.raw`\b(install|download|get it|get this|buy|where (can|do) i get|` +
    String.raw`how (do|can) i (get|try|use) (it|this|tolvane)|sign ?up|waitlist)\b`,
  /^download\b/,
);
const PRICE = anyOf('i',
  /\b(price|cost|costs|paid|pay|subscription|charge)\b/,
  // "How much is it", "how much for a year"; not an amount of something ("how much gas is left").
  String.raw`\bhow much\b(?= *(?:$|[?.!,]|(?:is|are|was|were|does|do|did|will|would|should|can|could|for|to|` +
    String.raw`it|tolvane|this|that)\b))`,
  // Free of charge, not free of plans ("is my afternoon free", "am I free on Friday").
  String.raw`(?<!\b(?:am i|are we|be|(?:is|are) (?:my|our)(?: \w+){1,2}) )\bfree\b` +
    String.raw`(?! (?:to|on|at|this|next|tomorrow|today|tonight|time|slots?)\b)`,
);
// What Tolvane needs to run; not what a recipe needs or a minimum payment.
const REQUIREMENTS = anyOf('i',
  /\b(?:system )?requirements?\b|\bspecs\b/,
  /\bminimum (?:specs?|requirements?|system|hardware|computer|pc)\b/,
  /\b(?:what do i need (?:to (?:run|use|install|try|get) |for )|need to (?:run|use|install) )(?:it|this|tolvane)\b/,
);
// Not Tolvane's price: the user's own money ("how much do I owe on my card"), the user's own things with Tolvane
// not named ("how much gas is in my tank", "how much are taxes in my state"), and being paid ("when do I get paid").
const BEING_PAID = /\b(?:i|we)(?: \w+){0,2} paid\b|\bpaid (?:time off|leave|holidays?|days? off)\b|\bpto\b/;
const NOT_OUR_PRICE = anyOf('i',
  /\b(?:bank|account|balance|owe|debts?|loans?|mortgage|rent|bills?|salary|pay ?check|savings|budget|credit card)\b/,
  /\b(?:tax(?:es)?|fees?|income|earn\w*|cash|checking|wages?|expenses|insurance|utilities|mpg)\b/,
  /\b(?:spent|spend|money (?:do|did) (?:i|we))\b/,
  /^(?!.*\b(?:tolvane|it|this|you)\b).*\b(?:my|our)\b(?! (?:subscription|plan)\b)/,
  BEING_PAID,
);
// A timer asked about or called off ("how long is left on the timer", "cancel my timer"), not asked for.
const TIMER_ASKED = anyOf('i',
  /\b(?:cancel|delete|remove|clear|end|dismiss|kill|get rid of|check)\b.*\btimers?\b/,
  /\b(?:how (?:much|long)|time)\b.*\b(?:left|remaining|to go)\b.*\btimer\b/,
  /^(?:is|has) (?:the|my) timer\b/,
  /\bwhat timers\b|\bany timers?\b.*\b(?:on|running|set)\b/,
);
const KEEP_WINDOWS = anyOf('i',
  /\b(delete|remove|wipe|replace|erase|lose|keep|safe)\b.*\bwindows\b/,
  /\bwindows\b.*\b(safe|deleted?|removed?|stay|gone|still)\b/,
  /\bdual ?boot\b/,
);
// Data, unless it is the weather's ("weather data").
const NOT_WEATHER = String.raw`(?<!(?:meteorological|weather|forecast|climate) )`;
const PRIVACY = new RegExp(String.raw`\b(privacy|private|my data|${NOT_WEATHER}data|secure|security|safe to use|` +
  String.raw`track(?:s|ing)? (?:me|us|my|what|everything)|tracking|spy|listening to me)\b`, 'i');
const NEEDS = new RegExp(String.raw`\b(do i need|need|require|have to have)\b` +
  String.raw`.*\b(airpods|headphones|earbuds|a keyboard|a mouse|a touch ?screen)\b`, 'i');
const FOR_PARENT = new RegExp(String.raw`\b(father|mother|dad|mum|mom|parents?|grand(ma|pa|mother|father)|elderly|` +
  String.raw`older person|senior)\b.*\b(computer|laptop|pc|windows|struggles?|technology|tech)\b`, 'i');
// A bare hello or a wave, or asking what this is.
const WHAT_IS_THIS = anyOf('iu',
  String.raw`^\s*(hi|hello|hey|hiya|yo|good (morning|afternoon|evening)|\u{1F44B}|help)` +
    String.raw`( there| claude| tolvane| everyone| all)?[\s!.,?]*$`,
  /\bwhat can you do\b/,
  /\bhow does (this|it) work\b/,
  /\bwhat is (this|tolvane)\b/,
  /^what('?s| is) this\b/,
  /^\?+$/,
);
const RUDE = anyOf('i',
  /\b(useless|stupid|dumb|rubbish|sucks?|hate you)\b/,
  /\b(you'?re|you are|this is|that'?s|it'?s) (so )?(terrible|awful|the worst)\b/,
);
// A joke asked for, in the words for jokes and for laughing.
const FUNNY = or('jokes?', 'joking', 'puns?', 'one[- ]?liners?', 'knock[- ]knock',
  'make me (?:laugh|giggle|smile|chuckle)', '(?:a|good) laugh', 'giggle', 'chuckle',
  'something (?:funny|amusing|hilarious|humorous)', 'anything funny', 'funn(?:y|iest)', 'amuse me', 'amusing',
  'humou?r(?:ous)?');
const JOKE = new RegExp(String.raw`^(?!.*\b(?:videos?|youtube|movies?|films?|clips?)\b).*\b(${FUNNY})\b`, 'i');
// A video wanted ("funny cat videos"), or something to play that is no kind of music ("play despacito").
// What is seen or heard that is no video or music: the user's own records and messages.
const NOT_TO_PLAY = String.raw`transactions?|accounts?|balances?|bills?|statements?|lists?|reminders?|messages?|` +
  String.raw`e-?mails?|texts?|voicemails?|schedule|calendar|reservations?|orders?|results?|scores?`;
const VIDEO = anyOf('i',
  /^(?=.*\b(youtube|videos?)\b)(?=.*\b(cats?|dogs?|funny|of|about|music video)\b)/,
  /\bplay\s+(?!(some|me some|music|a song|songs|piano|lofi|jazz|something)\b)([a-z][\w' &-]{2,40})$/,
  String.raw`^(?:(?:can|could|would) you |please )?put on\s+` +
    String.raw`(?!(some|me some|music|a song|songs|piano|the kettle)\b|.*\bplaylists?\b)([a-z][\w' &-]{2,40})$`,
  // Something to watch, by its name.
  String.raw`^(?:i want to|i'd like to|i would like to|i wanna|let me|can i) (?:watch|see)\s+` +
    String.raw`(?!(?:the |a )?(?:weather|news|maps?|me|you|it|that|this|what|how|if|where|when|who|why)\b)` +
    String.raw`(?!.*\b(?:my|our|${NOT_TO_PLAY})\b)[a-z][\w' &:!,.-]{2,60}$`,
);
const MUSIC = new RegExp(String.raw`\b(music|song|songs|piano|play|playing|spotify|lofi|jazz|relax|calm|chill|listen|` +
  String.raw`tunes|album|radio|tracks? (?:by|from|called|named)|sound ?tracks?|ballads?|ep|hip ?hop|trip-hop|deezer|` +
  String.raw`iheart(?:radio)?|last ?fm|groove ?shark|slacker|pandora|itunes|google music|` +
  String.raw`(?:i want to|i'd like to|i would like to|let'?s|can i|i need to|i wanna) hear` +
  String.raw`(?! (?:everything|what|the news|my|about|from|you|back)\b)(?!.*\b(?:${NOT_TO_PLAY}|again)\b))\b`, 'i');
// Music asked for by its kind and its decade alone ("80s rock"): looked for on YouTube.
const GENRES = String.raw`rock|pop|jazz|blues|classical|country|hip ?hop|rap|reggae|metal|disco|soul|funk|techno|` +
  String.raw`house|indie|folk|punk|r&b|grunge|swing|motown|dance|electronic|songs|hits|music`;
const DECADES = String.raw`(?:19|20)?[0-9]0'?s|sixties|seventies|eighties|nineties|noughties`;
const GENRE_DECADE = new RegExp(String.raw`\b(?:${GENRES})\b.*\b(?:${DECADES})(?!\w)|` +
  String.raw`\b(?:${DECADES}) (?:${GENRES})\b`, 'i');
// The way somewhere, how far it is and how long it takes.
const DIRECTIONS = anyOf('i',
  String.raw`\b(directions|how (do|can|would|should) i get|how to get|route to|how far|get to|drive to|walk to|` +
    String.raw`nearest|closest|near me)\b`,
  /\bhow long\b.*\b(get|drive|walk|ride|fly|reach)\b/,
  String.raw`\b(?:take|catch|ride|get on|travel by) (?:a |the )?(?:bus|train|subway|metro|tube|taxi|cab|ferry|tram)\b` +
    String.raw`.*\bto\b`,
  /\b(?:bus|train|subway|metro) (?:go|goes|get me|gets me|run|runs) to\b/,
  /\b(?:way|path) to\b/,
  /\b(?:is there|are there)\b.*\b(?:near|close to|around|next to)\b/,
  /\beta\b/,
  /\bhow (?:long|much time)\b.*\b(?:take|reach|commute|bus|arrive|trip|journey)\b/,
  /\b(?:take|get|reach|commute|drive|ride)\b.*\bhow long\b/,
  /\b(?:estimated|travel|driving|journey) time\b/,
  /\b(?:amount of|much) time\b.*\b(?:reach|get to|take)\b/,
  /\btime (?:taken|it takes) to\b/,
  /\btime taken\b/,
  /\bcommute\b/,
  /\bdistance (?:to|from|between)\b/,
  /\bhow early\b.*\bleave\b/,
  /\b(?:what time|when) (?:will|would|do|should) (?:we|i) (?:arrive|get there|reach)\b/,
  /\barrive (?:at|in)\b/,
);
const COUNT_DOWN = anyOf('i',
  /\bcount(?:ing)? ?down\b/,
  /\b(?:alert|notify|ping|buzz|beep|signal|tell|let) me(?: know)? in\b/,
  // "Tell me when 10 minutes are up"; "tell me when my bill is due" is no timer.
  /\btell me when\b/,
);
// The weather's words, each maybe followed by when or where ("rain tomorrow", "cold outside"); "degrees" in a
// unit is a conversion.
const WEATHER_WORD = or('weather', 'rain', 'raining', 'rainy', 'forecast', 'temperature', 'temps?', 'umbrella',
  'sunny', 'hot', 'cold', 'snow(?:ing|y|fall)?', 'freez(?:e|ing)', 'frost', 'warm', 'chilly', 'humid(?:ity)?',
  'windy', 'storm(?:s|y)?', 'thunder(?:storms?)?', 'hail', 'sleet', 'drizzle', 'fog(?:gy)?', 'cloudy',
  String.raw`degrees(?!\s+(?:fahrenheit|celsius|centigrade|kelvin|f|c|k)\b)`, 'uv(?: index)?',
  String.raw`meteorolog\w*`, 'outside',
  // Asked by how it changes, or by what the sky and the wind will do.
  'warmer', 'colder', 'chillier', 'hotter', 'cooler', 'sunnier', 'windier', 'overcast', 'rainfall', 'snowstorms?',
  'blizzards?', 'winds?', 'clouds?', 'heat ?waves?', 'gales?', 'hurricanes?', 'tornado(?:es)?', 'misty', 'mist');
const WEATHER = anyOf('i',
  String.raw`\b(${WEATHER_WORD}) ?(today|tomorrow|outside|like|in|now)?\b`,
  /\b(?:temperatures|forecasts)\b/,
  /\b(?:weather|atmospheric) conditions\b/,
  /\bconditions (?:like )?(?:in|at|outside|today|tomorrow|there)\b/,
  /\b(?:the )?(?:high|low)s? (?:tonight|today|tomorrow|this week)\b/,
  // The weather asked through what to wear or take.
  /\bwhat (?:should|shall|do|can) i wear\b/,
  String.raw`\b(?:need|take|bring|wear) (?:a |an |my )?(?:coat|jacket|raincoat|umbrella|sunscreen|sun ?cream|scarf|` +
    String.raw`gloves|jumper|sweater|shorts|sunglasses)\b`,
);
// The weather where one is ("will there be fog at my current location"); not a name that is a weather word.
const WEATHER_HERE = new RegExp(String.raw`\b(?:weather|forecast|temperatures?|rain\w*|snow\w*|overcast|fog\w*|` +
  String.raw`cloud\w*|wind\w*|warmer|colder|chillier|hotter|cooler)\b`, 'i');
// The date asked for, or the day of the week, now or in some days.
const WEEKDAY = 'monday|tuesday|wednesday|thursday|friday|saturday|sunday';
const DATE = anyOf('i',
  /\b(what'?s the date|what day|(today|tomorrow|yesterday)'?s date|date today|what is the date|what'?s today)\b/,
  /^(date|today)[?.!]*$/,
  /\b(what|which|tell|give|know|have|the)\b.*\bdate\b/,
  /\bdate\b.*\b(today|tomorrow|yesterday|now|is it|will it be)\b/,
  /\bcurrent date\b/,
  /\bwhat(?:'s| is) (?:the )?day(?: of the week| today)?\s*[?.!]*$/,
  /\bday of the week\b/,
  /\b(?:what|which) (?:year|month) is it\b/,
  /\bmonth and day\b/,
  /\bcalend[ae]r\b/,
  /\bnext day\b/,
  /\bwhat(?:'s| is) tomorrow\b/,
  /\b(?:what|which) day (?:will|would) it be\b/,
  /\b(?:in|after) \S+ (?:days?|weeks?)\b.*\b(?:what|which|when) (?:will|would) it be\b/,
  /\b(?:what|which|when) (?:will|would) it be\b.*\b(?:in|after) \S+ (?:days?|weeks?)\b/,
  String.raw`\b(?:${WEEKDAY})\b.*\bor\b.*\b(?:${WEEKDAY})\b`,
);
const TIME = anyOf('i',
  String.raw`\b(what time|the time|time now|time is it|current time|local time|time in|exact time|time right now|` +
    String.raw`hour (?:and minute )?is it|hour and minute|on the clock|clock say)\b`,
  /^time[?.!]*$/,
  /^\s*when is it(?: right)? now\b/,
);
// Thanks or praise in a word or two, and nothing else.
const JUST_THANKS = new RegExp(String.raw`^\s*(thanks|thank you|thx|ty|cheers|cool|great|nice|awesome|ok(ay)?|` +
  String.raw`perfect)[\s!.,]*(very much|a lot|so much)?[\s!.]*$`, 'i');

// The user's own things ("how much is my rent", "what date is my next paycheck"): no encyclopedia has them, and
// the page knows none of them.
const ABOUT_MINE = anyOf('i', /\b(?:my|our)\b/, BEING_PAID);
// Something added to something: what is added to a list, a calendar, a timer or a basket is read before or after.
const ADD_TO = new RegExp(String.raw`^(?:(?:please|can you|could you|would you|i want to|i'd like to|i need to)\s+)*` +
  String.raw`(?:add|insert|include)\b(?!.*\b(?:timers?|alarms?|reminders?|minutes?|seconds?|hours?|lists?|` +
  String.raw`calendar|diary|cart|basket|contacts?|schedule|agenda|accounts?|requests?|money|dollars|pounds|euros)\b)` +
  String.raw`.*\b(?:to|in|into|onto)\b`, 'i');
// Which song is playing: music the page cannot name.
const WHAT_SONG = anyOf('i',
  /\b(?:what|which)(?:'s| is)? (?:this |that |the )?(?:song|track|tune)\b/,
  /\bname (?:of )?(?:this|that|the) (?:song|track|tune)\b|\bsong(?:'s)? (?:title|name)\b/,
  /\bwho (?:sings|sang|is singing|is this song)\b/,
  /\bwhat(?: music)?(?:'s| is) playing(?: (?:right )?now)?\s*[?.!]*$/,
  /\b(?:title|name|singer|artist) of (?:this|that|the) (?:song|track|tune)\b|\bwhat am i listening to\b/,
);
