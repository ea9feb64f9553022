// Look-ups on the web with recorded responses: Wikipedia's openings and its Current events, Open-Meteo's
// places, weather and air, and what every failure or silence becomes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open, geo, NO_GEO, forecastOf, wikiPages } from './answers-fixture.mjs';

const browser = sharedBrowser();

const WIKI = 'https://en.wikipedia.org/w/api.php';
const GEO = 'https://geocoding-api.open-meteo.com/v1/search';
const FORECAST = 'https://api.open-meteo.com/v1/forecast';
const AIR = 'https://air-quality-api.open-meteo.com/v1/air-quality';

const HAZE = { title: 'Southeast Asian haze', extract: 'The Southeast Asian haze is a   fire-related\nair pollution problem.', index: 2 };
const OTHER = { title: 'Haze', extract: 'Haze is dust and smoke.', index: 5 };

const ask = async (host, text) => host.answer(await host.send(text), 30000);

test('Wikipedia: the best opening, a failure or a silence becomes Google\'s search', async () => {
  const wiki = (url) => {
    const q = url.searchParams.get('gsrsearch');
    if (q === 'the Southeast Asian haze' || q === 'Ada Lovelace') return wikiPages(OTHER, HAZE);
    if (q === 'zorblax') return 500;
    return undefined; // never answers
  };
  const host = await open(browser, { routes: { [WIKI]: wiki, 'https://www.google.com/search': () => undefined } });
  assert.equal(await ask(host, 'look up the Southeast Asian haze'),
    'From Wikipedia\'s article “Southeast Asian haze”:\n\nThe Southeast Asian haze is a fire-related air pollution problem.');
  assert.deepEqual(await host.doneFor(1), ['Searched Wikipedia for “the Southeast Asian haze”']);
  const call = new URL(host.asked.find((u) => u.startsWith(WIKI)));
  assert.match(call.search, /prop=extracts%7Cinfo/);
  assert.deepEqual(['format', 'formatversion', 'origin', 'action', 'generator', 'gsrlimit', 'exchars'].map((k) => call.searchParams.get(k)),
    ['json', '2', '*', 'query', 'search', '3', '900']);

  assert.equal(await ask(host, 'look up zorblax'), 'Wikipedia has nothing on “zorblax”, so here\'s Google\'s search for it.');
  assert.deepEqual(await host.doneFor(2), ['Searched Google for “zorblax”']);
  assert.equal((await host.viewFrame()).src, 'https://www.google.com/search?igu=1&q=zorblax');
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['content', 'Google: zorblax']);

  // A question of fact is looked up by its topic; "look it up" afterwards looks up the same topic.
  assert.match(await ask(host, 'who was Ada Lovelace?'), /^From Wikipedia's article “Southeast Asian haze”/);
  assert.deepEqual(await host.doneFor(3), ['Searched Wikipedia for “Ada Lovelace”']);
  assert.match(await ask(host, 'look it up'), /^From Wikipedia's article/);

  // Wikipedia never answers: given up after 8 s, and Google's search is offered.
  assert.equal(await ask(host, 'look up slow things'), 'Wikipedia has nothing on “slow things”, so here\'s Google\'s search for it.');
  assert.deepEqual(host.outside, []);
  await host.close();
});

const STORIES = `<div class="current-events-content description">
<p><b>Armed conflicts and attacks</b></p>
<ul><li><a href="/wiki/War">The war in Eastland</a>
  <ul><li>Forces advance on the <i>capital</i> city, officials say. <a rel="nofollow" class="external text" href="https://example.org/a">(Reuters)</a> <a class="external" href="http://plain.example/b">(Plain)</a></li></ul>
</li></ul>
<p><b>Sports</b></p>
<ul><li>A short one. <a class="external" href="https://x.example">(AP)</a></li>
<li>The *marathon* is won in record time by a_runner. <a class="external" href="https://bbc.example">(BBC)</a></li></ul>
<img src="x" onerror="parent.__ran = true; window.__ran = true"><script>parent.__ran = true</script>
</div>`;

test('the news at 00:30 UTC: today\'s and yesterday\'s pages, read and never shown', async () => {
  const pages = [];
  const wiki = (url) => {
    if (url.searchParams.get('action') !== 'parse') return 500;
    pages.push(url.searchParams.get('page'));
    return url.searchParams.get('page').endsWith('_2') ? { parse: { title: 'x', pageid: 1, text: STORIES } } : 503;
  };
  const host = await open(browser, { clock: new Date('2025-03-02T00:30:00Z'), timezoneId: 'America/Los_Angeles', routes: { [WIKI]: wiki } });
  const said = await ask(host, 'what\'s the latest news');
  assert.deepEqual(pages.sort(), ['Portal:Current_events/2025_March_1', 'Portal:Current_events/2025_March_2']);
  assert.equal(said, 'The latest news, from Wikipedia\'s Current events:\n\n' +
    '- **The war in Eastland:** Forces advance on the capital city, officials say. (Reuters) (Plain)\n' +
    '- The marathon is won in record time by arunner. (BBC)');
  assert.deepEqual(await host.doneFor(1), ['Read the news on Wikipedia']);
  assert.equal(await host.page.evaluate(() => window.__ran), undefined);
  assert.ok(!host.asked.some((u) => u.includes('generator=search')), 'only news words: no article search');
  await host.close();
});

test('no news: BBC News is a click away', async () => {
  const host = await open(browser, { routes: { [WIKI]: () => 500 } });
  assert.equal(await ask(host, 'headlines'), 'I couldn\'t get the news just now. BBC News is a click away, on the screen.');
  assert.match((await host.viewFrame()).srcdoc, /<a href="https:\/\/www\.bbc\.com\/news" target="_blank" rel="noopener noreferrer">Open BBC News in a new tab<\/a>/);
  await host.close();
});

const notFound = (place) => 'I couldn\'t find ' + place + ' on the map, so I have no weather for it. ' +
  'Is there another name for it, or a town near it?';

test('the weather: where asked, tomorrow, where the time zone says, umbrellas, and failures', async () => {
  const places = { tokyo: geo('Tokyo', 'Japan', 35.69, 139.69), singapore: geo('Singapore', 'Singapore', 1.29, 103.85), oslo: geo('Oslo', 'Norway', 59.91, 10.75) };
  const routes = {
    [GEO]: (url) => places[url.searchParams.get('name').toLowerCase()] || NO_GEO,
    [FORECAST]: (url) => (url.searchParams.get('latitude') === '59.91' ? forecastOf({ rain: null, current: null }) : forecastOf()),
  };
  const host = await open(browser, { timezoneId: 'Asia/Singapore', routes });
  assert.equal(await ask(host, 'weather in Tokyo tomorrow'), 'Tomorrow in Tokyo: cloudy, 25° to 32°, 10% chance of rain.');
  assert.deepEqual(await host.doneFor(1), ['Looked up the weather for Tokyo']);
  const call = new URL(host.asked.filter((u) => u.startsWith(FORECAST)).at(-1)); // after the greeting's own
  assert.deepEqual(['latitude', 'longitude', 'current', 'daily', 'timezone', 'forecast_days'].map((k) => call.searchParams.get(k)),
    ['35.69', '139.69', 'temperature_2m,weather_code,is_day', 'weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max', 'auto', '2']);
  assert.equal(await ask(host, 'what\'s the weather like?'),
    'Today in Singapore: light rain, 24° to 32°, 70% chance of rain. It\'s 28° and partly cloudy now. (For somewhere else, say where.)');
  assert.equal(await ask(host, 'do I need an umbrella?'),
    'Today in Singapore: light rain, 24° to 32°, 70% chance of rain. It\'s 28° and partly cloudy now. Take an umbrella. (For somewhere else, say where.)');
  assert.equal(await ask(host, 'weather in Oslo'), 'Today in Oslo: light rain, 24° to 32°.');
  assert.equal(await ask(host, 'will it rain in Oslo'), 'Today in Oslo: light rain, 24° to 32°. You shouldn\'t need an umbrella.');
  assert.equal(await ask(host, 'weather in Atlantis'), notFound('Atlantis'));
  assert.deepEqual(host.outside, []);
  await host.close();
});

test('where no place is asked, kept or in the time zone, the weather and the air ask where; a place keeps its capitals', async () => {
  const WHICH = 'Which place? Say “weather in” and its name, like “weather in London”. (Tell me “I live in” and your town, and “weather” alone gives its forecast.)';
  for (const timezoneId of ['UTC', 'Etc/GMT+5']) {
    const host = await open(browser, { timezoneId, routes: { [GEO]: () => NO_GEO } });
    assert.equal(await ask(host, 'weather'), WHICH, timezoneId);
    assert.equal(await ask(host, 'do I need an umbrella tomorrow?'), WHICH, timezoneId);
    assert.equal(await ask(host, 'how is the air quality?'), 'Which place? Say “air quality in” and its name, like “air quality in Delhi”.');
    assert.ok(!host.asked.some((u) => u.startsWith(GEO) || u.startsWith(FORECAST) || u.startsWith(AIR)), host.asked.join(' '));
    await host.close();
  }
  // The place as typed, when the look-up cannot give its own name: "Paris" stays "Paris", "paris" gets its capital.
  const host = await open(browser, { routes: { [GEO]: () => NO_GEO } });
  assert.equal(await ask(host, 'weather in Paris'), notFound('Paris'));
  assert.equal(await ask(host, 'weather in paris tomorrow'), notFound('Paris'));
  assert.equal(await ask(host, 'will it rain in New York'), notFound('New York'));
  assert.equal(await ask(host, 'weather in new york'), notFound('New York'));
  await host.close();
});

test('a place the map finds only a similar name for is said not found; a failed look-up is said failed', async () => {
  const routes = {
    // Open-Meteo's search, which answers with its nearest names for one it has not got.
    [GEO]: (url) => (url.searchParams.get('name') === 'Pariss' ? geo('Paris', 'France', 48.85, 2.35) : 500),
    [FORECAST]: () => forecastOf(),
  };
  const host = await open(browser, { routes });
  assert.equal(await ask(host, 'weather in Pariss'), notFound('Pariss'));
  assert.ok(!host.asked.some((u) => u.startsWith(FORECAST)), host.asked.join(' '));
  assert.equal(await ask(host, 'weather in Oslo'), 'I couldn\'t get the weather for Oslo just now. On a Tolvane I look it up on the web for you.');
  await host.close();
});

test('a home kept with its position is used without asking the map; "I live in" keeps one', async () => {
  const seen = [];
  const routes = {
    [GEO]: (url) => { seen.push(url.searchParams.get('name')); return url.searchParams.get('name') === 'penang' ? geo('George Town', 'Malaysia', 5.41, 100.33) : NO_GEO; },
    [FORECAST]: () => forecastOf({ current: { temperature_2m: 30, weather_code: 0, is_day: 0 } }),
  };
  const ts = Date.now() / 1000;
  const storage = { 'tolvane-demo-place': { place: 'Ipoh', lat: 4.6, lon: 101.08 }, 'tolvane-demo-here': { place: 'Ipoh', lat: 4.6, lon: 101.08, code: 1, temp: 30, day: true, ts } };
  const host = await open(browser, { routes, storage });
  assert.deepEqual((await host.calls('here')).map((c) => c.args[0].place), ['Ipoh']); // fresh: no look-up at start
  assert.match(await ask(host, 'weather'), /^Today in Ipoh: light rain, 24° to 32°, 70% chance of rain\. It's 30° and clear now\. \(For somewhere else, say where\.\)$/);
  assert.deepEqual(seen, []);
  assert.equal(new URL(host.asked.find((u) => u.startsWith(FORECAST))).searchParams.get('latitude'), '4.6');

  assert.equal(await ask(host, 'I live in penang'),
    'Got it: you live in Penang, Malaysia. I\'ll greet you with the weather there, and say “weather” for its forecast.');
  assert.deepEqual(await host.doneFor(2), ['Set your place to Penang']);
  assert.deepEqual(await host.kept('tolvane-demo-place'), { place: 'Penang', lat: 5.41, lon: 100.33 });
  await host.page.waitForFunction(() => window.__co.filter((c) => c.name === 'here').at(-1).args[0].code === 0);
  const told = (await host.calls('here')).slice(1).map((c) => c.args[0]);
  assert.deepEqual(told[0], { place: 'Penang', pending: true });
  assert.deepEqual([told.at(-1).place, told.at(-1).temp, told.at(-1).day], ['Penang', 30, false]);

  assert.equal(await ask(host, 'I live in Atlantis'), 'I couldn\'t find Atlantis on the map. Which city is it in, or near?');
  assert.equal((await host.kept('tolvane-demo-place')).place, 'Penang');
  assert.equal(await ask(host, 'forget where I live'), 'Done: I\'ve forgotten where you live. I\'ll go by your time zone again.');
  assert.equal(await host.kept('tolvane-demo-place'), null);
  await host.close();
});

test('the air: its bands, the haze where the user is, and no index', async () => {
  const AQI = { Alpha: 42, Bravo: 100, Charlie: 101, Delta: 180.4, Echo: 250, Foxtrot: 301, Golf: null, Singapore: 77 };
  const names = Object.keys(AQI);
  const routes = {
    [GEO]: (url) => { const n = names.find((k) => k.toLowerCase() === url.searchParams.get('name').toLowerCase()); return n ? geo(n, '', names.indexOf(n), 0) : NO_GEO; },
    [AIR]: (url) => ({ current: { time: 'now', us_aqi: AQI[names[Number(url.searchParams.get('latitude'))]], pm2_5: 12.6, pm10: 20.2 } }),
  };
  const host = await open(browser, { timezoneId: 'Asia/Singapore', routes });
  const bands = [['Alpha', 'good', 42], ['Bravo', 'moderate', 100], ['Charlie', 'unhealthy for sensitive people', 101],
    ['Delta', 'unhealthy', 180], ['Echo', 'very unhealthy', 250], ['Foxtrot', 'hazardous', 301]];
  const ids = [];
  for (const [place] of bands) ids.push(await host.send('air quality in ' + place));
  for (const [i, [place, band, index]] of bands.entries()) {
    assert.equal(await host.answer(ids[i]), 'The air in ' + place + ' now is ' + band + ': the US air quality index is ' + index +
      ', PM2.5 13 µg/m³, PM10 20 µg/m³. (Open-Meteo\'s estimate, from the Copernicus forecast.)');
  }
  assert.deepEqual(await host.doneFor(1), ['Looked up the air in Alpha']);
  assert.equal(await ask(host, 'air quality in Golf'), 'I couldn\'t get the air quality for Golf just now.');
  assert.match(await ask(host, 'where is the haze from?'), /^The air in Singapore now is moderate: /);
  // Once the user has said where they live, the air unasked for a place is theirs, as the weather is.
  assert.match(await ask(host, 'I live in Alpha'), /^Got it: you live in Alpha\./);
  assert.match(await ask(host, 'how is the air quality today?'), /^The air in Alpha now is good: /);
  assert.equal(await ask(host, 'where do I live?'), 'You live in Alpha. (To change it, say “I live in” and the place.)');
  await host.close();
});

test('a map of a place found by name, and one that is not found', async () => {
  const routes = { [GEO]: (url) => (url.searchParams.get('name') === 'Penang' ? geo('Penang', 'Malaysia', 5.4, 100.3) : NO_GEO) };
  const host = await open(browser, { routes });
  assert.equal(await ask(host, 'show me Penang on a map'), 'Here\'s Penang, Malaysia.');
  assert.equal((await host.viewFrame()).src, 'https://www.openstreetmap.org/export/embed.html?bbox=100.1800%2C5.3200%2C100.4200%2C5.4800&layer=mapnik');
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['content', 'Map of Penang']);
  assert.equal(await ask(host, 'map of Atlantis'), 'I couldn\'t find “Atlantis” on the map. Try another name for it.');
  await host.close();
});
