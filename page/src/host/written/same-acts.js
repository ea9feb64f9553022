// Other words for the page's own acts, said in the page's words, so that the rows and the reader read them as
// those: silence asked for politely is "mute", the sound's loudness or its level is its "volume", "pull up
// Google" is "open Google", "time me for 5 minutes" is a timer.
export { sameActs };

// The sound, in the words people use for it; what plays is only turned off by those for the sound alone ("turn
// off the music" closes it).
const THE_SOUND = String.raw`(?:the |your |my |this |that )?` +
  String.raw`(?:sound|audio|speakers?|music|noise|volume|device|phone|it|everything)`;
const SOUND_ONLY = String.raw`(?:the |your |my )?(?:sound|audio|speakers?|volume|noise)`;

// Each pattern, and the page's words for what it matches.
const SAME_ACTS = [
  [new RegExp(String.raw`\b(?:silence|hush|shush|quieten|quiet down) ${THE_SOUND}\b`, 'gi'), 'mute'],
  [new RegExp(String.raw`\b(?:kill|cut) ${SOUND_ONLY}\b`, 'gi'), 'mute'],
  [new RegExp(String.raw`\b(?:make|put|turn|switch|set) ${THE_SOUND} ` +
    String.raw`(?:on )?(?:silent|to silent|on silent|silent mode)\b`, 'gi'), 'mute'],
  [new RegExp(String.raw`\b(?:go|be|stay|keep) (?:completely |totally )?silent\b|\bsilent mode\b|` +
    String.raw`\b(?:no|zero) (?:sound|audio|noise)\b`, 'gi'), 'mute'],
  [new RegExp(String.raw`\b(?:turn|switch|shut) off ${SOUND_ONLY}\b|\b(?:sound|audio) off\b`, 'gi'), 'mute'],
  [new RegExp(String.raw`\b(?:loudness|sound level|noise level|audio level|volume level|` +
    String.raw`level of (?:the )?(?:sound|audio|volume))\b`, 'gi'), 'volume'],
  [/\b(?:tone|dial|bring) (?:it|that|this|the sound|the music) down\b/gi, 'turn it down'],
  [/\bnot so loud\b|\b(?:too|a bit|way) (?:noisy|blaring|deafening)\b/gi, 'quieter'],
  [/\bspeak up\b|\bamplify\b|\bmore sound\b/gi, 'louder'],
  [new RegExp(String.raw`^(?:(?:please|can you|could you|would you)\s+)?` +
    String.raw`(?:launch|pull up|bring up|load up|load|navigate to|take me to)` +
    String.raw`(?=\s+(?:\S+\.[a-z]{2,}|google|youtube|wikipedia|(?:a |the )?maps?)\b)`, 'gi'), 'open'],
  [/^(?:(?:please|can you|could you|would you)\s+)?(?:blast|queue up|throw on|crank out)\b/gi, 'play'],
  [/\btime me for\b/gi, 'set a timer for'],
  [/\b(?:should|shall|do) i (?:carry|pack|grab|bring along)\b/gi, 'should i take'],
];

function sameActs(text) {
  return SAME_ACTS.reduce((said, [pattern, words]) => said.replace(pattern, words), text);
}
