// The reader behind the rules, short replies by the last answer, lists kept in the page, and honest answers
// for errands the page cannot run; timers past their cap and times in other hours and places.
import './browser-stand-in.mjs';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { answer } from '../../../page/src/host/written/intents.js';
import { readIntent } from '../../../page/src/host/written/reading.js';

globalThis.CO = new Proxy({}, { get: () => () => {} });
beforeEach(() => localStorage.clear());

const texts = (list) => list.map((typed) => [typed, answer(typed)?.text ?? null]);

test('the reader names the kind of requests written in words no rule knows', () => {
  const cases = [
    ['turn the bedroom lights off please', 'home'],
    ['put eggs and flour on the grocery list', 'list'],
    ['yep go ahead', 'yes'],
    ['nope not that', 'no'],
    ['is it going to be chilly this weekend', 'weather'],
    ['what is my checking account balance', 'bank'],
    // The third crowd's kinds, in words of its own.
    ['book me a table at an italian place for friday', 'booking'],
    ['give this novel four stars', 'rating'],
    ['which animated films can i see at the regal tonight', 'screening'],
    ['i want to watch the tv series the expanse', 'creative_work'],
    ['add this tune to my road trip mix', 'playlist'],
  ];
  assert.deepEqual(cases.map(([typed]) => [typed, readIntent(typed)?.kind]), cases);
  assert.equal(readIntent('?!'), null);
  const sure = readIntent('add bread to my shopping list').chance;
  assert.ok(sure > 0.5 && sure <= 1);
});

test('the reader\'s kinds answered alike count together, and a kind whose words are not said gives way', () => {
  // Split between where one is and sharing one's location, which are answered alike.
  assert.match(answer('where are we located').text, /^I can't see your location here/);
  // A rating without a score, a booking without a table or a meal, the weather without a time or the sky.
  assert.match(answer('give the dice a whirl').text, /^You rolled a \d+/);
  assert.doesNotMatch(answer('is a bar close to my church').text ?? '', /^I can't book/);
  assert.equal(answer('what\'s in these boxes').later, undefined);
});

test('a list is kept: added to, read, taken from and cleared', () => {
  const cases = [
    ['add milk, eggs and bread to my shopping list', 'Added milk, eggs and bread to your shopping list: 3 things on it now.'],
    ['add milk to my shopping list', 'That\'s on your shopping list already.'],
    ['what\'s on my shopping list', 'On your shopping list: milk, eggs and bread.'],
    ['remove eggs from my shopping list', 'Took it off your shopping list. On your shopping list: milk and bread.'],
    ['add call the bank to my to-do list', 'Added call the bank to your to-do list: 1 thing on it now.'],
    ['clear my shopping list', 'Cleared your shopping list.'],
    ['what is on my shopping list', 'Your shopping list is empty. Say “add” and what, like “add milk to my shopping list”.'],
  ];
  assert.deepEqual(texts(cases.map(([t]) => t)), cases);
});

test('a list asked for without its name is the one kept; the page\'s own rows answer when none is', () => {
  const notList = (said) => !/\blist\b.*\b(?:empty|On your)\b|^On your/.test(said ?? '');
  assert.ok(notList(answer('read my list back to me').text), 'no list kept');
  assert.ok(notList(answer('show my packing list').text), 'no packing list kept');
  assert.equal(answer('add socks to my packing list').text, 'Added socks to your packing list: 1 thing on it now.');
  assert.equal(answer('show my packing list').text, 'On your packing list: socks.');
  assert.equal(answer('read my list back to me').text, 'On your packing list: socks.');
  answer('put tea on my shopping list');
  assert.equal(answer('what\'s on my list').text, 'You have your packing list and shopping list.');
});

test('what only reads like a request is not answered as one: a name refused, a place no table knows', () => {
  for (const typed of ['call me back', 'call me later please', 'my name is Mary Ann Lee Smith']) {
    assert.ok(!/^What would you like me to call you/.test(answer(typed).text ?? ''), typed);
  }
  assert.equal(answer('peace in our time').later, undefined, 'no map look-up for "peace"');
  // The request before, again on something else, is not read for its topic alone.
  for (const typed of ['and one about the sea', 'another about dogs']) assert.equal(answer(typed).search, undefined, typed);
});

test('short replies answer for what they are, by the last answer', () => {
  assert.match(answer('get me a taxi to the station').text, /^I can't book a taxi .* Shall I open uber\.com/);
  assert.equal(answer('no thanks').text, 'All right, I won\'t.');
  answer('order a pizza from dominos');
  assert.match(answer('yes please').done?.[0] ?? answer('yes please').text, /deliveroo\.com/);
  answer('what time is it');
  const cases = [
    ['yes', /^Okay\. What would you like next\?/],
    ['no', /^All right\.$/],
    ['never mind', /^No problem: forgotten\.$/],
    ['that\'s wrong', /^Sorry I got that wrong\./],
    ['good answer', /^Glad that helped!$/],
    ['shut up', /^Okay, I'll be quiet\.$/],
    ['start over', /^Let's start again/],
    ['i don\'t mind', /^Then I'll leave it as it is\./],
  ];
  for (const [typed, want] of cases) assert.match(answer(typed).text, want, typed);
});

test('errands the page cannot run are said plainly, with what comes closest', () => {
  const cases = [
    ['dim the living room lights to 30 percent', /^I can't reach your lights/],
    ['start the robot vacuum', /^I can't reach your vacuum cleaner/],
    ['make me a cup of coffee', /^I can't reach your coffee machine/],
    ['turn the heating up', /^I can't reach your heating/],
    ['am i free on friday afternoon', /^I can't see your calendar/],
    ['cancel my meeting with sam tomorrow', /^I can't see your calendar/],
    ['order a curry for delivery', /^I can't order or track anything/],
    ['book me a train ticket to leeds', /^I can't buy tickets/],
    ['post on twitter that the match was great', /^I can't post or read posts.* Shall I open x\.com,/],
    ['share my holiday photos on instagram', /^I can't post or read posts.* Shall I open instagram\.com,/],
    ['switch the kitchen plug off', /^I can't reach your plugs/],
  ];
  for (const [typed, want] of cases) assert.match(answer(typed).text, want, typed);
  // Only naming a bus, a site or a country's plugs is no errand: the way there, a look-up, a question.
  assert.doesNotMatch(answer('what type of plug do i need to bring to japan').text ?? '', /^I can't reach/);
  assert.match(answer('how do i get to the zoo by bus').text, /on Google Maps/);
  assert.equal(answer('tell me a fun fact about facebook').search, 'facebook');
});

test('what needs an account or a catalogue is said plainly, named for what was asked', () => {
  const cases = [
    ['Book a table for 6 in New Hampshire for next week.', /^I can't book a table .* Shall I open opentable\.com,/],
    ['I need reservations at Khedive Palace that\'s close in town', /^I can't book a table/],
    ['rate The Lotus and the Storm zero of 6', /^I can't rate books .* Shall I open goodreads\.com,/],
    ['Give A Kentucky Cardinal four points', /^I can't rate books/],
    ['What films are playing at Goodrich Quality Theaters', /^I can't see what's on at the cinema.* imdb\.com/],
    ['find the movie schedules near me', /^I can't see what's on at the cinema/],
    ['Add another song to the Cita Romántica playlist.', /^I can't add to your playlists/],
    ['my Disco Forever playlist needs an album by sawai gandharva', /^I can't add to your playlists/],
    ['add Salil Chowdhury to my soul classics playlsit', /^I can't add to your playlists/],
    ['Add Cake to Bake to lo que suena new york', /^I can't add to your playlists/],
    ['I want to dine in Luray', /^I can't book a table/],
    ['Restaurant in Durant for 3 PM', /^I can't book a table/],
    ['Warriors of Legend gets a 3 out of 6', /^I can't rate books/],
    ['I think this novel gets 1 stars', /^I can't rate books/],
    ['When can I see Journey to the End of the Night?', /^I can't see what's on at the cinema/],
    ['find animated movies around here', /^I can't see what's on at the cinema/],
  ];
  for (const [typed, want] of cases) assert.match(answer(typed).text, want, typed);
  // A work asked for by its name is looked up by that name alone.
  const works = [
    ['find the soundtrack titled This Side of Paradise', 'This Side of Paradise'],
    ['Find a television show called Swing High.', 'Swing High'],
    ['I need info on the video game Iron Fist', 'Iron Fist'],
    ['Where can I find the movie The National Law Review', 'The National Law Review'],
  ];
  assert.deepEqual(works.map(([typed]) => [typed, answer(typed).search]), works);
  // Something to watch by its name is looked for on YouTube, the user's own records are not.
  assert.deepEqual(answer('i want to watch the expanse').done, ['Showed a link to YouTube\'s search for “the expanse”']);
  assert.equal(answer('i\'d like to see last week\'s atm transactions').done, undefined);
  // Neither a rate, the wait for a table, a hotel's stars nor putting a playlist on is any of these.
  assert.doesNotMatch(answer('how long will i wait for a table at red lobster').text ?? '', /^I can't book/);
  assert.doesNotMatch(answer('book me a hotel room in denver').text ?? '', /^I can't book a table/);
  assert.doesNotMatch(answer('find me a 5 star hotel in rome').text ?? '', /^I can't rate/);
  assert.doesNotMatch(answer('she deserves one more chance').text ?? '', /^I can't rate/);
  assert.doesNotMatch(answer('what is the exchange rate of one dollar to euro').text ?? '', /^I can't rate/);
  assert.doesNotMatch(answer('put on my running playlist').text ?? '', /^I can't add/);
  assert.doesNotMatch(answer('roll a dice and give me a number out of 6').text ?? '', /^I can't rate/);
});

test('a work looked up says what the page cannot search, then what Wikipedia has', async (t) => {
  const page = { pageid: 1, ns: 0, index: 1, title: 'Swing High', extract: 'Swing High is a 1930 film.',
    fullurl: 'https://en.wikipedia.org/wiki/Swing_High' };
  t.mock.method(globalThis, 'fetch', async () => Response.json({ query: { pages: [page] } }));
  const found = await answer('find a television show called Swing High').later();
  assert.match(found.text, /^I can't look in shops, libraries or streaming services for a show: [^]*\bSwing High is a 1930 film\.$/);
  assert.deepEqual(found.done, ['Searched Wikipedia for “Swing High”']);
});

test('a timer past its cap says so, and lengths in halves and days are read', () => {
  const cases = [
    ['set a timer for 4 hours', /^A timer here runs for at most 3 hours, so this one is for 3 hours, not 4 hours\. A 3-hour timer/],
    ['wake me up in 8 hours', /not 8 hours\. A 3-hour timer/],
    ['timer for 1 day', /not 1 day\. A 3-hour timer/],
    ['timer for two and a half minutes', /^A timer for 2 minutes and 30 seconds,/],
  ];
  for (const [typed, want] of cases) assert.match(answer(typed).text, want, typed);
});

test('times some hours away, in a state named like a city, and between two places', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 0, 15, 12, 0) });
  const cases = [
    ['what time will it be in 5 hours', /^In 5 hours it'll be /],
    ['what time was it 2 hours ago', /^2 hours ago it was /],
    ['time in washington state', /in Washington State \(Pacific Standard Time, UTC−8\)\.$/],
    ['the time difference between london and tokyo', /^Tokyo is 9 hours ahead of London: it's 9:00\s?PM in Tokyo and 12:00\s?PM in London\.$/],
  ];
  for (const [typed, want] of cases) assert.match(answer(typed).text, want, typed);
});
