// The written answers without any AI: the checks before the intents table, the table's rows in their
// order, sums, the text size, and what the app says where a browser visit shows made-up things.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, open, table, wikiPages } from './answers-fixture.mjs';

const browser = sharedBrowser();

const TRY_TAB = 'Try “play some piano music”, “show me a map of Tokyo”, “weather in London”, “set a timer for 5 minutes” or “what did Vela say?”. Type / to search the files.';
const HONEST = /^I can't answer that on this page without an AI: my answers here are written in advance\. /;
const JOKES = [
  'I told my computer I needed a break. It said: “No problem, I\'ll go to sleep.”',
  'Why did the computer go to the doctor? It had a virus, and a terrible case of bytes.',
  'I\'d tell you a joke about Wi-Fi, but I\'m not sure you\'d get the connection.',
];

test('the intents table: which row answers, in what words, and what it records', async () => {
  const host = await open(browser);
  await table(host, [
    ['look it up', 'What should I look up? Say “look up” and what, like “look up the Southeast Asian haze”.', []],
    ['hola', '¡Hola! Esto es Tolvane'],
    ['¿dónde estás?', '¡Hola!'],
    ['¡vamos', '¡Hola!'],
    ['こんにちは', 'こんにちは！これは Tolvane'],
    ['你好', '你好！这是 Tolvane'],
    ['terima kasih', 'Hai! Ini Tolvane'],
    ['quite', 'I didn\'t catch that. ' + TRY_TAB],
    ['glass', 'I didn\'t catch that. '],
    ['write me a poem about kites', /^I can't write a poem on this page without an AI/],
    // 1–5: the name and the place
    ['call me mary ann', 'Nice to meet you, Mary Ann! I\'ll greet you by name from now on.', ['Set your name to Mary Ann']],
    ['what\'s my name?', 'You\'re Mary Ann. (To change it, say “call me” and the name you\'d like.)'],
    ['call me back', HONEST],
    ['call me later please', HONEST],
    ['my name is Mary Ann Lee Smith', HONEST],
    ['forget my name', 'Done: I\'ve forgotten your name.', ['Forgot your name']],
    ['forget my name', 'I didn\'t have your name.', []],
    ['who am i', 'I don\'t know your name yet.'],
    ['Call me McKenzie', 'Nice to meet you, McKenzie!'],
    ['I live in an apartment', HONEST],
    ['I live in the moment', HONEST],
    ['forget where I live', 'I didn\'t know where you live: I go by your time zone.', []],
    ['where do I live?', 'I don\'t know where you live yet. Say “I live in” and your town, and I\'ll greet you with the weather there.', []],
    // 6–7: closing and the volume come before the music
    ['stop the music', 'Nothing\'s open.', []],
    ['volume', 'Volume is 40%.', ['Turned the volume down']],
    ['volume 30', 'Volume is 30%.', ['Set the volume to 30%']],
    ['set the volume to 150%', 'Volume is 100%.', ['Set the volume to 100%']],
    ['mute', 'Muted.', ['Muted the sound']],
    ['turn it up', 'Volume is 60%.', ['Turned the volume up']],
    // 8–26: about Tolvane
    ['are you claude?', 'On this page my answers are written in advance. On a real Tolvane, Claude answers, through your own Claude plan. Type / and choose Connect Claude'],
    ['can you browse the web?', 'I can: this page looks things up for me'],
    ['is this made by anthropic?', 'No. Tolvane is an independent project, not made by Anthropic.'],
    ['who made this?', 'Tolvane is an independent project'],
    ['are these messages real?', 'No, they\'re made up for this page.'],
    ['can it open files on my computer?', 'Not from this page: a website can\'t reach your computer'],
    ['what can\'t you do?', 'On this page I can only show a few things'],
    ['how do I get it?', 'Tolvane isn\'t out yet: the download is coming soon. Tolvane itself is free.'],
    ['how much is a flight to Tokyo', 'Tolvane itself is free. It runs on your own Claude Pro or Max plan, which is where Claude comes from. Tolvane isn\'t out yet'],
    ['does it work on a macbook?', 'Yes. On a Mac with Apple silicon'],
    ['will it delete windows?', 'No. On a Windows PC it installs next to Windows'],
    ['will it run on windows 10', 'Very likely. On a Windows PC'],
    ['what are the system requirements', 'A Windows PC that starts in UEFI mode'],
    ['is my data private?', 'On this page, what you type stays in your browser'],
    ['do I need airpods?', 'No. You can touch the screen'],
    ['is this an operating system?', 'Yes, in a way: Tolvane runs the whole computer'],
    ['my mum struggles with her computer', (s) => s.startsWith('Tolvane is made for that') && s.includes('. She just says or types what she wants, like the news') && s.includes('\n\nSetting it up')],
    ['my parents hate technology', (s) => s.includes('They just say or type what they want')],
    ['hello', 'Hi! I\'m Tolvane: Claude, running the whole computer.'],
    ['\u{1F44B}', 'Hi! I\'m Tolvane'],
    ['how are you?', 'I\'m good, thanks! What would you like to try? Try'],
    ['you are useless', 'Sorry I\'m not much help yet'],
    // 28–32: videos, music, directions, maps and timers
    ['play despacito', 'This page can\'t search YouTube by itself, so I can\'t play “despacito” here.', ['Showed a link to YouTube\'s search for “despacito”']],
    ['show me funny cat videos on youtube', 'This page can\'t search YouTube by itself, so I can\'t play “funny cat videos” here.'],
    // The piano is said to play only once the page hears it, which answers sent all at once may not wait for.
    ['play some music', /^(?:Playing some calm piano\.|Here's some calm piano, on the screen: press Play to start it\.)$/],
    ['how far is the airport from Orchard Road', 'Here\'s the way from Orchard Road to the airport, on Google Maps.', ['Opened Google Maps']],
    ['route to Changi Airport', 'Here\'s Changi Airport on Google Maps. Say where you\'re starting from'],
    ['directions', 'Where to? Say where you\'re going, and from where'],
    ['map of new york', 'Here\'s New York.', ['Opened openstreetmap.org']],
    ['map', 'Which place? Say “map of” and its name, like “map of Tokyo”.'],
    ['set a timer for 5 minutes', 'A 5-minute timer, on the screen: press Start.', ['Made a timer']],
    ['boil an egg', 'A 9-minute timer for hard-boiled eggs (6 minutes for soft), on the screen: press Start.'],
    ['timer for 500 minutes', 'A timer here runs for at most 3 hours, so this one is for 3 hours, not 8 hours and 20 minutes. A 3-hour timer'],
    ['start a countdown', 'A 10-minute timer'],
    // 35–48
    ['wikipedia.org has it', 'Here\'s Wikipedia.', ['Opened wikipedia.org']],
    ['open notes.md', 'Here\'s your packing list for Sunday.'],
    ['reply to Vela', 'I can\'t send messages: Tolvane reads your messages, but replying isn\'t possible yet. Vela\'s message is on the screen'],
    ['reply to mum', 'I can\'t send messages: Tolvane reads your messages, but replying isn\'t possible yet. Mum\'s message is on the screen'],
    ['what did Vela say?', 'Vela says 12:30 at the usual place works for her'],
    ['any messages from ziva?', 'Ziva sent you the slides for Monday.'],
    ['read my texts', 'You have two new messages.'],
    ['show my packing list', 'Here\'s your packing list for Sunday.'],
    ['is the wifi working?', 'You\'re on Home Wi-Fi, and the internet\'s working.'],
    ['bluetooth', 'Type / and choose Connect AirPods'],
    ['find claude', 'Nothing in this page\'s files matches that.', []],
    ['search for my files', 'Nothing in this page\'s files matches that.'],
    ['find my budget', 'Found Budget 2026.xlsx, in C:\\Users\\You\\Documents (Windows). It\'s on the screen.', ['Opened Budget 2026.xlsx']],
    ['find documents', 'Found Packing list.md, in ~/Documents. It\'s on the screen. (4 more match.)'],
    ['show me the beach photo', 'Here\'s Beach.jpg, from your Pictures.'],
    ['I\'m bored', /^How about some music\? (?:I've put on some calm piano\.|Some calm piano is on the screen: press Play to start it\.)/],
    ['what\'s the date?', /^It's \w+day,? \d{1,2} \w+ \d{4}\.$/],
    ['what time is it', /^It's \d{1,2}:\d{2}( ?[ap]m)?\.$/i],
    ['tell me a joke', (s) => JOKES.includes(s)],
    ['thanks!', 'Any time.'],
  ]);
  assert.deepEqual(host.outside, []);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('rows act when their answer is delivered: close, messages, files, timers and maps', async () => {
  const host = await open(browser);
  const srcdoc = async () => (await host.viewFrame())?.srcdoc || '';
  const step = async (text, check) => { await host.answer(await host.send(text)); await check(); };

  await step('set a timer for 180 min', async () => assert.match(await srcdoc(), /<p id="left">180:00<\/p>/));
  await step('reply to Vela', async () => assert.match(await srcdoc(), /<title>Vela Tesk<\/title>/));
  await step('find my resume', async () => assert.match(await srcdoc(), /<title>Resume\.docx<\/title>/));
  await step('map of new york', async () => {
    const f = await host.viewFrame();
    assert.equal(f.src, 'https://www.openstreetmap.org/export/embed.html?bbox=-74.1%2C40.6%2C-73.8%2C40.85&layer=mapnik');
  });
  const modes = (await host.calls('mode')).map((c) => c.args);
  assert.deepEqual(modes.at(-1), ['content', 'Map of New York']);
  await step('close it', async () => assert.equal(await host.viewFrame(), null));
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['chat']);
  assert.match(await host.answer('a5'), /^Closed it\.$/);
  await step('directions from Orchard Road to Marina Bay Sands', async () => {
    const f = await host.viewFrame();
    assert.equal(f.src, 'https://maps.google.com/maps?output=embed&saddr=Orchard+Road&daddr=Marina+Bay+Sands');
  });
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['content', 'Directions']);
  await host.close();
});

test('a timer asked about or called off is the one on the screen, never a new one', async () => {
  const host = await open(browser);
  const srcdoc = async () => (await host.viewFrame())?.srcdoc || '';
  const say = async (text) => host.answer(await host.send(text));
  await say('set a timer for 5 minutes');
  assert.equal(await say('how long is left on the timer?'), 'It hasn\'t started: press Start on it.');
  assert.match(await srcdoc(), /<p id="left">5:00<\/p>/);
  // Another page in its place: the timer is still there to call off, and the page stays.
  await say('reply to Vela');
  assert.equal(await say('cancel the timer'), 'Closed the timer.');
  assert.match(await srcdoc(), /<title>Vela Tesk<\/title>/);
  assert.equal(await say('is the timer running'), 'There\'s no timer on the screen. Say “set a timer for 10 minutes” for one.');
  await say('set a timer for 3 minutes');
  assert.equal(await say('cancel my 3 minute timer'), 'Closed the timer.');
  assert.equal(await host.viewFrame(), null);
  assert.deepEqual((await host.calls('mode')).at(-1).args, ['chat']);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('sums: a small parser with JavaScript\'s rules, and no code run', async () => {
  // A question of fact that is no sum goes to Wikipedia, which here has nothing.
  const host = await open(browser, { routes: { 'https://en.wikipedia.org/w/api.php': () => ({ batchcomplete: true }) } });
  const NOT_CAUGHT = /^I didn't catch that\. /;
  await table(host, [
    ['what\'s 15% of 84.50', '15% of 84.50 is 12.68 (12.675).'],
    ['12 * 7.5', '12 * 7.5 is 90.'],
    ['1/3 + 2', '1/3 + 2 is 2.33 (2.333333).'],
    ['how much is 2 + 2', '2 + 2 is 4.'],
    ['calculate 2 + 3 * 4?', '2 + 3 * 4 is 14.'],
    ['(2 + 3) * 4 =', '(2 + 3) * 4 is 20.'],
    ['10 - 2 - 3', '10 - 2 - 3 is 5.'],
    ['-3 + 5 * -2', '-3 + 5 * -2 is -13.'],
    ['2 ** 3 ** 2 + 1', '2 ** 3 ** 2 + 1 is 513.'],
    ['7 times 6', '7 * 6 is 42.'],
    ['9 divided by 4', '9 / 4 is 2.25.'],
    ['20 minus 2 plus 1', '20 - 2 + 1 is 19.'],
    ['what is 20 percent of 50', '20% of 50 is 10.'],
    ['0.1 + 0.2', '0.1 + 0.2 is 0.3.'],
    ['05 + 1', NOT_CAUGHT],                  // a leading zero is no number
    ['10 / 0', NOT_CAUGHT],                  // not a finite number
    ['-2 ** 2 + 1', NOT_CAUGHT],             // a signed base needs brackets, as in JavaScript
    ['2 // 3 + 1', NOT_CAUGHT],
    ['(1 + 2', NOT_CAUGHT],
    ['what\'s 10 / 0', HONEST],
    // Hostile strings answer or refuse without hanging the page.
    ['1 + '.repeat(150) + '1', '1 + '.repeat(150) + '1 is 151.'],
    ['('.repeat(20000) + '1 + 1' + ')'.repeat(20000), NOT_CAUGHT],
    ['- '.repeat(5000) + '1 + 1', NOT_CAUGHT],
    ['2 ** '.repeat(3000) + '1 + 1', NOT_CAUGHT],
    ['9'.repeat(40000) + '% of 2', NOT_CAUGHT], // Infinity is no answer
  ]);
  await host.close();
});

test('the text size: bigger, as big as it goes, usual, and the font asked about', async () => {
  const host = await open(browser, { storage: { 'tolvane-demo-scale': 2 } });
  await table(host, [
    ['what font is this?', 'It\'s Atkinson Hyperlegible Next, made by the Braille Institute to be easy to read.'],
    ['make the text bigger', 'Made the text bigger.', ['Made the text bigger']],
  ]);
  await host.page.waitForFunction(() => JSON.parse(localStorage.getItem('tolvane-demo-scale')) === 2.2);
  await table(host, [
    ['bigger text', 'The text is as big as it goes here.', []],
    ['text size', 'Bigger or smaller? Say “bigger text” or “smaller text” (or “normal text size”).'],
    ['normal text size', 'Put the text back to its usual size.', ['Put the text back to its usual size']],
  ]);
  await host.page.waitForFunction(() => JSON.parse(localStorage.getItem('tolvane-demo-scale')) === 1);
  const sizes = (await host.calls('layout')).map((c) => c.args[0]);
  assert.ok(sizes.at(-2) > sizes.at(-1), String(sizes));
  await table(host, [['reset the font size', 'The text is its usual size already.', []]]);
  await host.close();
});

test('in the app, the rows about made-up messages and files point to what is real', async () => {
  const host = await open(browser, { app: true });
  await table(host, [
    ['reply to Vela', 'I can\'t send messages from this app: it doesn\'t connect your email and chat accounts yet. Open your mail or chat as a site, right here, and reply there: say “open mail.google.com”'],
    ['check my email', 'This app doesn\'t connect your email and chat accounts yet, so there are no messages here. Your mail opens as a site'],
    ['any new messages?', 'This app doesn\'t connect your email and chat accounts yet'],
    ['show my packing list', 'Your own lists and notes are on this computer: Type / and a name'],
    ['find my budget', 'Type / and a name in the message box, like “/budget”, and I find it on this computer'],
    ['are these messages real?', 'There are none here: the app doesn\'t connect your accounts yet (open them as sites instead, like “open mail.google.com”).'],
    ['is the wifi working?', 'I\'m on this computer\'s own connection: its Wi-Fi and network are in the computer\'s own settings.', []],
    ['can I use my headphones?', 'Type / and choose Start talking, and you can talk to me through this computer\'s microphone or a headset.', []],
    ['say that again', 'What I said is just above, on the screen: I can\'t repeat it aloud unless we\'re talking. (Type / and choose Start talking to talk.)', []],
    ['quite', 'I didn\'t catch that. Try “play some piano music”, “show me a map of Tokyo”, “weather”, “open bbc.com/news” or “set a timer for 5 minutes”. Type / and a name to find a file on this computer.'],
  ]);
  assert.equal(await host.viewFrame(), null); // nothing made up was shown
  await host.close();
});

test('the reader\'s weights come after the page has started, and until they are here the rules\' answer stands', async () => {
  let release;
  const held = new Promise((done) => { release = done; });
  let asked;
  const requested = new Promise((done) => { asked = done; });
  const host = await open(browser, {
    beforeLoad: (page) => page.route('**/demo/reader-weights.json', async (route) => {
      asked();
      await held;
      await route.continue();
    }),
  });
  await requested;
  // A request no rule places: without the weights, the honest note, at once.
  assert.match(await host.answer(await host.send('give the dice a whirl')), HONEST);
  release();
  // Once they are here, the reader places it (asked again until the weights have been read).
  let said;
  do said = await host.answer(await host.send('give the dice a whirl'));
  while (HONEST.test(said));
  assert.match(said, /^You rolled a \d+ \(a 6-sided die\)\.$/);
  assert.deepEqual(host.errors, []);
  await host.close();
});
