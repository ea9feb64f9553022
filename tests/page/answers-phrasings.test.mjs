// The written answers as people actually ask: the same intent in many words, slips and missing
// apostrophes, lengths of time, sums and what only looks like one, and the rows the page works out by
// itself (a coin, dice, units, the time elsewhere, spelling, the days until a date).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open, table, geo, wikiPages, forecastOf } from './answers-fixture.mjs';

const browser = sharedBrowser();

const GENERIC = /^I can't answer that on this page without an AI/;
const JOKE = /^(I told my computer|Why did the computer|I'd tell you a joke)/;
const WIKI = 'https://en.wikipedia.org/w/api.php';
// Wikipedia has an article on whatever is searched for, named as asked.
const anyArticle = (url) => {
  const q = url.searchParams.get('gsrsearch');
  return q ? wikiPages({ title: q, extract: q + ' is the subject of this article.' }) : 404;
};
const looked = (q) => ['Searched Wikipedia for “' + q + '”'];

test('each intent in the words people use for it', async () => {
  const host = await open(browser, { routes: { [WIKI]: anyArticle } });
  await table(host, [
    // greetings, goodbyes and thanks
    ['hey there, friend!', 'Hi! I\'m Tolvane'],
    ['salutations', 'Hi! I\'m Tolvane'],
    ['nice to see you', 'Hi! I\'m Tolvane'],
    ['hi, how have you been?', 'I\'m good, thanks!'],
    ['what\'s up', 'I\'m good, thanks!'],
    ['ok bye for now', 'Bye for now!'],
    ['it was lovely chatting with you', 'Bye for now!'],
    ['talk to you tomorrow', 'Bye for now!'],
    ['peace in our time', (s) => !s.startsWith('Bye')],
    ['well hello, Marvin', 'Hi! I\'m Tolvane'],
    ['hello, is anybody there?', 'Hi! I\'m Tolvane'],
    ['how\'re things going', 'I\'m good, thanks!'],
    ['tolvane, are you doing alright today?', 'I\'m good, thanks!'],
    ['what\'s new?', 'I\'m good, thanks!'],
    ['how are you made?', (s) => !s.startsWith('I\'m good')],
    ['it was a pleasure speaking with you', 'Bye for now!'],
    ['thanks for the chat', 'Bye for now!'],
    ['I really must get going', 'Bye for now!'],
    ['I need to go to the shops', (s) => !s.startsWith('Bye')],
    ['I really appreciate your help', 'Any time.'],
    ['thanks so much for that answer', 'Any time.'],
    ['you\'ve been very helpful', 'Any time.'],
    ['I\'m so grateful for this', 'Any time.'],
    ['great work, cheers', 'Any time.'],
    ['thanks, and what time is it', /^It's \d{1,2}:\d{2}/],
    ['that\'s all for now, thanks!', 'Any time.'],
    ['I\'m leaving, goodbye!', 'Bye for now!'],
    ['how are you classified', (s) => !s.startsWith('I\'m good')],
    // about the assistant
    ['what should I call you?', 'I\'m Tolvane'],
    ['do you have a name', 'I\'m Tolvane'],
    ['am I talking to a person or a machine?', 'I\'m a program, not a person.'],
    ['are you alive?', 'I\'m a program, not a person.'],
    ['would you describe yourself as a robot', 'I\'m a program, not a person.'],
    ['what name should I use for you?', 'I\'m Tolvane'],
    ['does this assistant have a name', 'I\'m Tolvane'],
    ['who engineered this assistant?', /independent project/],
    ['which company is responsible for your design', /independent project/],
    ['who is the creator of your AI', /independent project/],
    ['who gave you your name?', /^I'm Tolvane.*independent project/s],
    ['how would you like me to refer to you', 'I\'m Tolvane'],
    ['what can you tell me about the moon', (s) => !s.startsWith('Hi! I\'m Tolvane')],
    ['which company do you recommend for insurance', (s) => !/independent project/.test(s)],
    ['which sorts of questions can I ask you?', 'Hi! I\'m Tolvane'],
    ['what subjects do you know about?', 'Hi! I\'m Tolvane'],
    ['how can you assist me', 'Hi! I\'m Tolvane'],
    // the user's name
    ['I\'d like to be called Wren', 'Nice to meet you, Wren!', ['Set your name to Wren']],
    ['what name do you have for me', 'You\'re Wren.'],
    ['how do you refer to me?', 'You\'re Wren.'],
    ['can you call me something else', 'What would you like me to call you?'],
    ['change my name to Ottoline', 'Nice to meet you, Ottoline!'],
    ['what name have you got saved for me', 'You\'re Ottoline.'],
    ['do you remember my name?', 'You\'re Ottoline.'],
    ['is there a way to change the name you use for me', 'What would you like me to call you?'],
    ['my friends call me Robin', 'Nice to meet you, Robin!'],
    ['you can address me as Dr Wu', 'Nice to meet you, Dr Wu!'],
    ['Juniper is my name', 'Nice to meet you, Juniper!'],
    ['my name is Stu, not Sue!', 'Nice to meet you, Stu!'],
    ['hi, I\'m Esme', 'Nice to meet you, Esme!'],
    ['I am tired', (s) => !s.startsWith('Nice to meet')],
    ['call me back', (s) => !/^(Nice to meet|You're)/.test(s)],
    ['what is the name you call me saved as', 'You\'re Esme.'],
    // words, looked up without the question around them
    ['what is the definition of gregarious', 'From Wikipedia', looked('gregarious')],
    ['tell me what petrichor means', 'From Wikipedia', looked('petrichor')],
    ['define "sonder" please', 'From Wikipedia', looked('sonder')],
    ['quixotic means what', 'From Wikipedia', looked('quixotic')],
    ['use the word ephemeral in a sentence', 'From Wikipedia', looked('ephemeral')],
    ['tell me something interesting about volcanoes', 'From Wikipedia', looked('volcanoes')],
    ['give me an interesting fact about octopuses', 'From Wikipedia', looked('octopuses')],
    // dates a few days away
    ['what\'s the date the day after tomorrow', /^In 2 days it's \w+day,? \d{1,2} \w+ \d{4}\.$/],
    ['what will the date be in three weeks', /^In 21 days it's /],
    ['tomorrow\'s date please', /^Tomorrow is /],
    ['which year is it', /^It's \w+day,? \d{1,2} \w+ \d{4}\.$/],
    ['what day will it be in 4 days', /^In 4 days it's /],
    ['what is the exact time', /^It's \d{1,2}:\d{2}/],
    ['what hour is it', /^It's \d{1,2}:\d{2}/],
    // jokes, asked for many ways
    ['know any good puns?', (s) => JOKE.test(s)],
    ['I could use a laugh', (s) => JOKE.test(s)],
    ['I\'d like to listen to a funny joke', (s) => JOKE.test(s)],
    ['play a funny cat video', (s) => !JOKE.test(s)],
    // what the page cannot do, said plainly
    ['wake me up at 6:30 am', /^I can't set alarms here: .*set a timer for 20 minutes/],
    ['wake me in twenty minutes', 'A 20-minute timer', ['Made a timer']],
    ['what are my reminders', /^I can't keep reminders here/],
    ['switch to whisper mode', /^I can't whisper/],
    ['skip to the next track', /^I can't skip songs/],
    ['say that again please', /^What I said is just above/],
    ['what is the meaning of life', /^The meaning of life is one for a real AI/],
    ['how is the traffic on the way to the stadium', 'I can\'t see the traffic from here, but Google Maps shows it on the way: here\'s stadium.', ['Opened Google Maps']],
    ['share my location with my brother', /^I can't share your location/],
    ['let my sister see where I am', /^I can't share your location/],
    ['what street am I on', /^I can't see your location/],
    ['is the motorway busy right now', /^I can't see the traffic/],
    ['could you say that once more', /^What I said is just above/],
    ['read my list back to me', /^I can't keep reminders/],
    ['help me get up at 7 tomorrow', /^I can't set alarms/],
    ['go on to the next track', /^I can't skip songs/],
    ['stop this song and play the next one', /^I can't skip songs/],
    ['please talk more quietly', /^I can't whisper/],
    ['does my life have a purpose', /^The meaning of life is one for a real AI/],
    ['how do I say good night in portuguese', /^I can't translate on this page without an AI/],
    ['what do Italians say for thank you', /^I can't translate on this page without an AI/],
    ['what is Latin for the sea', /^I can't translate on this page without an AI/],
    ['if I were Japanese how would I say sorry', /^I can't translate on this page without an AI/],
    ['what\'s in these boxes', (s) => !/^I can't translate/.test(s)],
    ['help me with some maths', /^What should I work out\?/],
    // directions, in other words
    ['where is the closest pharmacy', 'Here\'s pharmacy near me on Google Maps.', ['Opened Google Maps']],
    ['how long will it take to drive to the lake by car', 'Here\'s the lake on Google Maps.'],
    ['can I catch a bus to the museum', 'Here\'s the museum on Google Maps.', ['Opened Google Maps']],
    ['is there a bakery near the station', 'Here\'s bakery near the station on Google Maps.'],
    ['how long will the drive to the coast take', 'Here\'s the coast on Google Maps.'],
    ['how much time does the trip to the zoo take', 'Here\'s the zoo on Google Maps.'],
    // music and the volume, in other words
    ['put on my running playlist', /“running playlist”/, ['Showed a link to YouTube\'s search for “running playlist”']],
    ['bring the sound up a bit', 'Volume is 60%.'],
    ['the speakers are too loud', 'Volume is 40%.'],
    ['I didn\'t hear you, repeat that louder', /^What I said is just above/],
  ]);
  assert.deepEqual(host.errors, []);
  assert.deepEqual(host.outside, []);
  await host.close();
});

test('mended: lengths of time in hours, minutes and seconds, in words and digits, said as set', async () => {
  const host = await open(browser);
  const cases = [
    ['set a timer for 1 hour', 'A 1-hour timer, on the screen', '60:00'],
    ['timer for 2 hours 30 minutes', 'A timer for 2 hours and 30 minutes, on the screen', '150:00'],
    ['90 seconds timer', 'A timer for 1 minute and 30 seconds, on the screen', '1:30'],
    ['timer for an hour and a half', 'A timer for 1 hour and 30 minutes', '90:00'],
    ['timer 1h30', 'A timer for 1 hour and 30 minutes', '90:00'],
    ['set a timer for half an hour', 'A 30-minute timer', '30:00'],
    ['a quarter of an hour timer please', 'A 15-minute timer', '15:00'],
    ['set a timer for twelve seconds', 'A 12-second timer', '0:12'],
    ['tiemr for 5 minutes', 'A 5-minute timer', '5:00'],
    ['a timer for 1.5 hours', 'A timer for 1 hour and 30 minutes', '90:00'],
    ['timer for 4 hours', 'A timer here runs for at most 3 hours, so this one is for 3 hours, not 4 hours. A 3-hour timer', '180:00'],
    ['alert me in 25 minutes', 'A 25-minute timer', '25:00'],
    ['count down from 3 minutes', 'A 3-minute timer', '3:00'],
  ];
  for (const [text, words, left] of cases) {
    const said = await host.answer(await host.send(text));
    assert.ok(said.startsWith(words), text + ' → ' + said);
    assert.ok(((await host.viewFrame())?.srcdoc || '').includes('<p id="left">' + left + '</p>'), text);
  }
  await host.close();
});

test('mended: sums people say are worked out, and numbers that only look like sums are not', async () => {
  const host = await open(browser);
  const NOT_A_SUM = (s) => !/ is -?\d/.test(s);
  await table(host, [
    ['12 x 12', '12 * 12 is 144.'],
    ['12 × 12', '12 * 12 is 144.'],
    ['2^10', '2 ** 10 is 1024.'],
    ['square root of 144', '√144 is 12.'],
    ['5 squared', '5 ** 2 is 25.'],
    ['what is three to the 4th power', '3 ** 4 is 81.'],
    ['what\'s the sum of 10 and 5', '10 + 5 is 15.'],
    ['subtract 4 from 10', '10 - 4 is 6.'],
    ['what is twenty five times four', '25 * 4 is 100.'],
    ['what is half of 30', '(1/2) * 30 is 15.'],
    ['what is 30% off 80', '30% off 80 is 56.'],
    ['a 15 percent tip on 40 dollars', '15% of 40 is 6.'],
    ['what is 20% of $1,500', (s) => !/ is 0\b/.test(s)],
    ['what is 3/4 of 20', '(3/4) * 20 is 15.'],
    ['what is 6 factorial', '6! is 720.'],
    ['what is 5+3!', '5+3 is 8.'],
    ['how many times does 4 go into 100', '100 / 4 is 25.'],
    ['split 90 dollars 3 ways', '90 / 3 is 30.'],
    ['how many square feet is a 10 by 12 room', '10 * 12 is 120.'],
    ['what is 200 factorial', NOT_A_SUM],
    ['555-1234', NOT_A_SUM],
    ['call 1-800-555-0199', NOT_A_SUM],
    ['12/5/2024', NOT_A_SUM],
    ['2024-12-05', NOT_A_SUM],
    ['version 1.2.3', NOT_A_SUM],
    ['+44 20 7946 0958', NOT_A_SUM],
    ['square root of -4', NOT_A_SUM],
  ]);
  await host.close();
});

test('mended: "look it up" refers back, and "/" names count as whole words', async () => {
  const host = await open(browser, { routes: { [WIKI]: anyArticle } });
  await table(host, [
    ['what does ubiquitous mean?', 'From Wikipedia', looked('ubiquitous')],
    ['search for that', 'From Wikipedia', looked('ubiquitous')],
    ['google it', 'From Wikipedia', looked('ubiquitous')],
    ['search the web for it', 'From Wikipedia', looked('ubiquitous')],
    ['look up AI', 'From Wikipedia', looked('AI')],
    ['look up the haze with a map', 'From Wikipedia', looked('the haze with a map')],
  ]);
  await host.close();
});

test('mended: places are whole words, directions read both ways, slips and missing apostrophes', async () => {
  const asked = [];
  const host = await open(browser, { routes: {
    [WIKI]: anyArticle,
    'https://geocoding-api.open-meteo.com/v1/search': (url) => { asked.push(url.searchParams.get('name')); return geo(url.searchParams.get('name'), 'France', 48.85, 2.35); },
    'https://api.open-meteo.com/v1/forecast': () => forecastOf(),
  } });
  await table(host, [
    ['weather comparison', (s) => !/Paris/i.test(s)],
    ['directions to London from Paris', 'Here\'s the way from Paris to London, on Google Maps.', ['Opened Google Maps']],
    ['whats the wether in paris', /^Today in paris: /i],
    ['tel me abuot the eiffel tower', 'From Wikipedia', looked('the eiffel tower')],
    ['whats the time', /^It's \d{1,2}:\d{2}/],
    ['plya some music', 'Playing some calm piano.'],
    // real words a letter away from an intent's word are left alone
    ['what times suit you', (s) => !/^A .*timer/.test(s)],
    ['tell me about the feather', 'From Wikipedia', looked('the feather')],
    ['if I were Italian how would I say hello', /^I can't translate/],
    ['will it snow in oslo this weekend', /^(Today|Tomorrow) in oslo/i],
    ['what are the conditions like in Paris', /^Today in Paris/i],
  ]);
  assert.ok(!asked.some((n) => /comparison/i.test(n)), asked.join());
  await host.close();
});

test('new rows: a coin, dice and conversions', async () => {
  const host = await open(browser);
  await table(host, [
    ['flip a coin', /^(Heads|Tails)\.$/],
    ['toss a coin, I call heads', /^(Heads\. You called it\.|Tails\. Not your call this time\.)$/],
    ['heads or tails?', /^(Heads|Tails)\.$/],
    ['grab a coin and flip it', /^(Heads|Tails)\./],
    ['could you role a 12 sided die', /\(a 12-sided die\)/],
    ['roll a die', /^You rolled an? [1-6] \(a 6-sided die\)\.$/],
    ['roll a d20', (s) => { const m = /^You rolled an? (\d+) \(a 20-sided die\)\.$/.exec(s); return m && m[1] >= 1 && m[1] <= 20; }],
    ['roll two dice', /^You rolled [1-6] and [1-6]: \d+ in all \(2 dice of 6 sides\)\.$/],
    ['pick a random number between 10 and 12', /^You rolled 1[0-2] \(a number from 10 to 12\)\.$/],
    ['roll a 1-sided die', 'A die needs between 2 and 1000 sides.'],
    ['5 km in miles', '5 kilometres are 3.107 miles.'],
    ['70 f to c', '70 degrees Fahrenheit are 21.11 degrees Celsius.'],
    ['what is -40 celsius in fahrenheit', '-40 degrees Celsius are -40 degrees Fahrenheit.'],
    ['how many centimetres in an inch', '1 inch is 2.54 centimetres.'],
    ['how many kilos are in 150 pounds', '150 pounds are 68.04 kilograms.'],
    ['how much is 10kg in pounds', '10 kilograms are 22.05 pounds.'],
    ['how many ounces in a cup', '1 cup is 8 fluid ounces.'],
    ['convert tablespoons to teaspoons', '1 tablespoon is 3 teaspoons.'],
    ['60 mph in km/h', '60 miles an hour are 96.56 kilometres an hour.'],
    ['how many seconds in a day', '1 day is 86400 seconds.'],
    ['5 kg in miles', (s) => !/ are \d/.test(s)],
    ['what would three feet be in inches', '3 feet are 36 inches.'],
    ['how many weeks are there in a year', '1 year is 52.18 weeks.'],
    ['32 degrees fahrenheit in celsisus', '32 degrees Fahrenheit are 0 degrees Celsius.'],
    ['alert me in 1 hour 30 minutes', 'A timer for 1 hour and 30 minutes'],
  ]);
  await host.close();
});

test('new rows: the time and the zone elsewhere, spelling, and days until a date', async () => {
  const host = await open(browser, {
    clock: new Date('2026-12-16T10:00:00Z'),
    routes: { 'https://geocoding-api.open-meteo.com/v1/search': (url) => ({ results: [{ id: 1, name: 'Boise City', latitude: 36.7, longitude: -102.5, country: 'United States', timezone: 'America/Chicago' }], q: url.href }) },
  });
  await table(host, [
    ['what time is it in Tokyo', /^It's (19:00|7:00 ?pm) in Tokyo \(Japan Standard Time, UTC\+9\)\.$/i],
    ['time in new york please', /^It's 0?5:00( ?am)? in New York \(Eastern Standard Time, UTC−5\)\.$/i],
    ['what\'s the time in the pacific time zone', /^It's 0?2:00( ?am)? in Pacific \(Pacific Standard Time, UTC−8\)\.$/i],
    ['what time zone is india in', /^India is on India Standard Time \(UTC\+5:30\)/],
    ['which timezone is guymon in', /^Boise City is on Central Standard Time \(UTC−6\)/],
    ['what time zone am I in', /^This device is on Coordinated Universal Time \(UTC\)/],
    ['what time is it', /^It's (10:00|10:00 ?am)\.$/i],
    ['how do you spell necessary', '“necessary” is spelt N-E-C-E-S-S-A-R-Y.'],
    ['spell "rhythm" for me', '“rhythm” is spelt R-H-Y-T-H-M.'],
    ['how many s\'s are in mississippi', 'There are 4 s\'s in “mississippi”: M-I-S-S-I-S-S-I-P-P-I.'],
    ['how is rhythm spelled', '“rhythm” is spelt R-H-Y-T-H-M.'],
    ['tell me how queue is spelled', '“queue” is spelt Q-U-E-U-E.'],
    ['how many letters are in banana', '“banana” has 6 letters: B-A-N-A-N-A.'],
    ['what time is it in the IST time zone', /^It's \d{1,2}:\d{2}( ?[ap]m)? in IST \(India Standard Time, UTC\+5:30\)\.$/i],
    ['how many days until christmas', /^Christmas is in 9 days: Friday,? 25 December 2026\.$/],
    ['how long until new year\'s eve', /^New Year's Eve is in 15 days \(2 weeks and 1 day\): Thursday,? 31 December 2026\.$/],
    ['days till halloween', /^Halloween is in 319 days \(45 weeks and 4 days\): Sunday,? 31 October 2027\.$/],
    ['how many days until 1 march', /^1 March is in 75 days/],
    ['how many days until friday', /^Friday is in 2 days: Friday,? 18 December 2026\.$/],
    ['how many days until new year', /^New Year's Day is in 16 days /],
    ['how many days until easter', /^Easter is in 102 days .*: Sunday,? 28 March 2027\.$/],
  ]);
  await host.close();
});

test('in the app, hello, limits and privacy speak of this computer, not a browser', async () => {
  const host = await open(browser, { app: true });
  const notBrowser = (s) => !/your browser|Chrome and Edge/.test(s) && /this computer/.test(s);
  await table(host, [
    ['hello', (s) => s.startsWith('Hi! I\'m Tolvane') && notBrowser(s)],
    ['what can\'t you do?', (s) => s.startsWith('In this app') && notBrowser(s)],
    ['is my data private?', (s) => s.startsWith('In this app') && notBrowser(s)],
    ['do you have internet access?', (s) => s.startsWith('I can:') && notBrowser(s)],
  ]);
  await host.close();
});

// Words that are true only of the browser demo, or of a Tolvane where Claude runs the whole computer.
const DEMO_WORDS = /On a Tolvane|On Tolvane|On a real Tolvane|this browser|your browser|the demo|swipe|installed in place of a desktop|running the whole computer|Claude Pro or Max|runs on Claude|your own Claude account/;

test('in the app, what the page says of itself and of who answers is true of the app', async () => {
  const host = await open(browser, { app: true, routes: {
    'https://geocoding-api.open-meteo.com/v1/search': () => ({ generationtime_ms: 0.4 }),
    'https://en.wikipedia.org/w/api.php': () => 500,
  } });
  const app = (start) => (s) => s.startsWith(start) && !DEMO_WORDS.test(s);
  await table(host, [
    ['hello', app('Hi! I\'m Tolvane. You type or talk, and I do it, right here: open websites, play music, show maps, the weather and the news, set timers, and find the files on this computer and open them.\n\nIn this app my answers are written in advance')],
    ['what\'s your name?', app('I\'m Tolvane. In this app my answers are written in advance.')],
    ['who is answering?', app('In this app my answers are written in advance. Connected, Claude answers')],
    ['write me a poem about rain', app('I can\'t write a poem in this app without an AI: my answers here are written in advance.')],
    ['what can\'t you do?', app('In this app I can only do a few things myself')],
    ['are these messages real?', app('There are none here: the app doesn\'t connect your accounts yet (open them as sites instead, like “open mail.google.com”).')],
    ['can you control my computer?', app('Your files, yes')],
    ['who made you?', (s) => s === 'Tolvane is an independent project, not made by Anthropic.'],
    ['is my data private?', (s) => app('In this app')(s) && s.endsWith('. Speech is turned into text on this computer itself.')],
    ['weather in Atlantis', (s) => s === 'I couldn\'t find Atlantis on the map, so I have no weather for it. ' +
      'Is there another name for it, or a town near it?'],
    ['headlines', app('I couldn\'t get the news just now.')],
  ]);
  const news = (await host.viewFrame()).srcdoc;
  assert.match(news, /News sites open right here, in this window\./);
  assert.ok(!DEMO_WORDS.test(news), news);
  await host.close();
});

test('the slips that are mended never reach the generic note for a plain request', async () => {
  const host = await open(browser, { routes: { [WIKI]: anyArticle } });
  await table(host, [
    ['whats the date', /^It's \w+day/],
    ['tel me a joke', (s) => !GENERIC.test(s) && s.length > 20],
    ['wats your name', 'I\'m Tolvane'],
  ]);
  await host.close();
});
