// The written answers as a whole: which kind of answer a request gets from the intents table. A kind is the
// answer's words (a pattern), the Action it did, an answer looked up later, or a turn left to an AI.
import './browser-stand-in.mjs';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { answer } from '../../../page/src/host/written/intents.js';

globalThis.CO = new Proxy({}, { get: () => () => {} });
// Monday 10 March 2025, mid-afternoon.
const TODAY = new Date(2025, 2, 10, 15, 30).getTime();
// Chance fixed too: a coin comes up tails, a die of n sides rolls 1 + ⌊0.85 n⌋.
beforeEach((t) => {
  localStorage.clear();
  t.mock.timers.enable({ apis: ['Date'], now: TODAY });
  t.mock.method(Math, 'random', () => 0.85);
});

const LATER = 'looked up later';
const AI = 'left to an AI';
const did = (action) => ({ done: action });

// The expected kind when the answer is of it, else the answer itself, so a table shows every request that missed.
function kindOf(a, want) {
  const fits = want instanceof RegExp ? want.test(a.text ?? '')
    : want === LATER ? typeof a.later === 'function'
      : want === AI ? a.ai === true && a.text === undefined
        : (a.done ?? []).includes(want.done);
  return fits ? want : a.later ? { ...a, later: LATER } : a;
}
const kinds = (cases) => cases.map(([typed, want]) => [typed, kindOf(answer(typed), want)]);

test('requests the page answers itself, in words', () => {
  const cases = [
    ['hello', /^Hi! I'm Tolvane/],
    ['good morning claude', /^Hi! I'm Tolvane/],
    ['how are you', /^I'm good, thanks!/],
    ['thank you so much', /^Any time\.$/],
    ['bye', /^Bye for now!/],
    ['hola', /^¡Hola!/],
    ['what is 15% of 80', /^15% of 80 is 12\.$/],
    ['what is 5 minus 7', /^5 - 7 is -2\.$/],
    ['how much is 10 kg in pounds', /^10 kilograms are 22\.05 pounds\.$/],
    ['how many days until friday', /^Friday is in 4 days: Friday, 14 March 2025\.$/],
    ['is tolvane free', /^Tolvane itself is free\./],
    ['is my afternoon free', /^I can't see your calendar/],
    ['am i free on friday', /^I can't see your calendar/],
    ['what day is it tomorrow', /^Tomorrow is Tuesday, 11 March 2025\.$/],
    ['what time is it', /^It's \d{1,2}[:.]\d\d\b/],
    ['what is the time in tokyo', /^It's .+ in Tokyo \(Japan Standard Time, UTC\+9\)\.$/],
    ['what time zone is paris in', /^Paris is on Central European Standard Time/],
    ['how do you spell necessary', /N-E-C-E-S-S-A-R-Y/],
    ['flip a coin', /^Tails\.$/],
    ['heads or tails? I call heads', /^Tails\. Not your call this time\.$/],
    ['roll a d20', /^You rolled an 18 \(a 20-sided die\)\.$/],
    ['roll an 8 sided die', /^You rolled a 7 \(an 8-sided die\)\.$/],
    ['roll 3 dice', /^You rolled 6, 6 and 6: 18 in all \(3 dice of 6 sides\)\.$/],
    ['what is your name', /^I'm Tolvane/],
    ['what is my name', /^I don't know your name yet/],
    ['who made you', /independent project/],
    ['are you a bot', /^I'm a program/],
    ['what is the meaning of life', /\b42\b/],
    ['wake me up at 7', /^I can't set alarms here/],
    ['remind me to call mum', /^I can't keep reminders here/],
    ['skip this song', /^I can't skip songs/],
    ['speak more quietly', /^I can't whisper/],
    ['how far is paris', /^Where to\?/],
    ['asdfghjkl', /^I didn't catch that\./],
  ];
  assert.deepEqual(kinds(cases), cases);
});

test('requests that do something show their Action', () => {
  const cases = [
    ['call me Ann', did('Set your name to Ann')],
    ['set a timer for 5 minutes', did('Made a timer')],
    // Music is said, and recorded, only once the page hears it play.
    ['play some music', LATER],
    ['volume 20', did('Set the volume to 20%')],
    ['turn it up', did('Turned the volume up')],
    ['open google.com', did('Opened google.com')],
    ['directions to the airport', did('Opened Google Maps')],
    ['show me a map of tokyo', did('Opened openstreetmap.org')],
    ['play despacito', did('Showed a link to YouTube\'s search for “despacito”')],
  ];
  assert.deepEqual(kinds(cases), cases);
});

test('requests answered from a look-up, or left to an AI', () => {
  const cases = [
    ['weather in paris', LATER],
    ['wether tomorow in oslo', LATER],
    ['thanks, and what is the weather in rome', LATER],
    ['news', LATER],
    ['what does serendipity mean', LATER],
    ['I live in Paris', LATER],
    ['write me a poem about cats', AI],
    ['translate hello to french', AI],
    ['who won the world cup in 2022', AI],
    ['my phone is 555-1234', AI],
    ['tell me when my bill is due', AI],
    ['1 / 0', AI],
    ['', AI],
    // Read by the reader as music or as a work, but naming neither
    ['open sesame', AI],
    ['open youtube please', AI],
    ['show me oslo', AI],
    ['show me the film heat', LATER],
  ];
  assert.deepEqual(kinds(cases), cases);
  assert.equal(answer('who won the world cup in 2022').search, 'won the world cup in 2022');
  assert.equal(answer('show me the film heat').search, 'heat');
});

test('slips of a letter or two and words run together are mended in the words that pick a request', () => {
  const TIMER = /^A 5-minute timer/;
  const PLAYED = did('Showed a link to YouTube\'s search for “thriller”');
  const cases = [
    ['plau thriller', PLAYED],
    ['paly thriller', PLAYED],
    ['temprature in oslo', LATER],
    ['whats the tempreture in oslo', LATER],
    ['forcaste for rome tomorrow', LATER],
    ['settimer for 5 minutes', TIMER],
    ['whatstheweather in rome', LATER],
    ['weatherin london', LATER],
  ];
  assert.deepEqual(kinds(cases), cases);
  // Real words a letter away, and words that only split into pieces, are left as they are.
  for (const typed of ['plan a trip to rome', 'pray for me', 'playtime is over']) {
    assert.ok(!(answer(typed).done ?? []).some((d) => /YouTube|piano/.test(d)), typed);
  }
  // A song's name keeps its spelling, though it is a letter from a key word.
  assert.deepEqual(answer('play wether report').done, ['Showed a link to YouTube\'s search for “wether report”']);
});

test('other words for the page\'s own acts do those acts', () => {
  const MUTED = did('Muted the sound');
  const cases = [
    ['please silence the speakers', MUTED],
    ['could you turn off the sound', MUTED],
    ['go silent please', MUTED],
    ['adjust the loudness', did('Turned the volume down')],
    ['can you make the sound level higher', did('Turned the volume up')],
    ['tone it down a bit', did('Turned the volume down')],
    ['time me for 5 minutes', /^A 5-minute timer/],
    ['should i carry an umbrella in london', LATER],
    ['what time is it in central europe', /^It's .* in Central Europe \(Central European/],
    ['time in western australia', /^It's .* in Western Australia \(Australian Western/],
    // A sum asked for without one.
    ['can you do some calculations for me', /^What should I work out\?/],
    ['solve an equation for me', /^What should I work out\?/],
    ['can you add some numbers for me', /^What should I work out\?/],
  ];
  assert.deepEqual(kinds(cases), cases);
  // What plays is turned off, not muted.
  assert.equal(answer('turn off the music').text, 'Nothing\'s open.');
});

test('the user\'s own money and things are not Tolvane\'s price, today\'s date or its needs, and are not looked up', () => {
  const cases = [
    ['what date do i get my next paycheck', AI],
    ['what\'s the minimum payment on my card', AI],
    ['what do i need to make lasagna', AI],
    ['what are the minimum requirements', /^A Windows PC/],
    ['what song is this', /^I can't name music I hear/],
    ['who sings this song', /^I can't name music I hear/],
    ['on what date do i get paid', AI],
    ['how much money do i have in my bank account', AI],
    ['how much do i owe on my credit card', AI],
    ['how much is my rent', AI],
    ['how much gas is left', AI],
    ['how much air is in my tires', AI],
    ['when do i get paid', AI],
    ['how much does tolvane cost', /^Tolvane itself is free/],
    ['how much is my subscription', /^Tolvane itself is free/],
    ['how much is it?', /^Tolvane itself is free/],
    ['is it free for my kids', /^Tolvane itself is free/],
  ];
  assert.deepEqual(kinds(cases), cases);
  assert.deepEqual(cases.slice(0, 3).map(([typed]) => answer(typed).search), [undefined, undefined, undefined]);
});

test('hostile requests get an answer: huge, repeated, and broken text', () => {
  const cases = [
    ['a'.repeat(5000), /^I didn't catch that\./],
    ['call me '.repeat(2000), /./],
    ['what is the weather '.repeat(500), /./],
    ['1 + '.repeat(3000) + '1', / is 3001\.$/],
    ['\ud83d'.repeat(1000), /./],
    ['((((('.repeat(2000), /./],
  ];
  for (const [typed, want] of cases) {
    const a = answer(typed);
    assert.ok(a.ai === true || typeof a.later === 'function' || want.test(a.text), typed.slice(0, 40));
  }
});

test('a reminder is not taken for a question about Tolvane', () => {
  const cases = [
    ['remind me to buy milk', /^I can't keep reminders here/],
    ['remind me to pay rent', /^I can't keep reminders here/],
    ['remind me to download the report', /^I can't keep reminders here/],
  ];
  assert.deepEqual(kinds(cases), cases);
});
