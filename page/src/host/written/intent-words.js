// Words said by a row of the intents table and by the reader's kind alike, and the rows that only say something.
import { JOKES, REAL } from './texts.js';
import { TIMER_INSTEAD } from './timers.js';

export { WORDS, joke, justWords };

const WORDS = {
  skip: 'I can\'t skip songs: the page plays its own calm piano, with no list of songs. ' +
    'Say “play” and a song\'s name, and YouTube\'s search for it is on the screen.',
  whatSong: 'I can\'t name music I hear: the page plays only its own calm piano, which has no name. ' +
    'Say “play” and a song\'s name, and YouTube\'s search for it is on the screen.',
  whisper: 'I can\'t whisper: the voice that reads answers aloud has one way of speaking. ' +
    'To make it quieter, say “volume 20”.',
  meaning: 'The meaning of life is one for a real AI, or a philosopher: ' +
    'Douglas Adams\'s computer thought about it for seven and a half million years, and said 42. ' + REAL,
  reminders: 'I can\'t keep reminders here: this page can\'t bring a note back to you later. ' + TIMER_INSTEAD,
  workOut: 'What should I work out? Say it as you would to a person, like “12 times 7”, “5 squared” or ' +
    '“15% of 80”.',
  howLong: 'How long should the timer be? Say it like “a timer for 10 minutes”.',
  convert: 'What should I convert? Say it like “10 kg in pounds” or “30 degrees Celsius in Fahrenheit”.',
  rename: 'What would you like me to call you? Say “call me” and the name.',
};
const joke = () => JOKES[Math.floor(Math.random() * JOKES.length)];

// A row that only says something: fixed words, or words worked out when it answers (the time, a joke).
const justWords = (words) => () => ({ text: typeof words === 'function' ? words() : words });
