// The three scripts as the server serves them: each, run alone or with the others in the order index.html
// loads them, adds to window only the globals it publishes, whatever else it defines staying inside it.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, sharedBrowser, openPage } from './harness.mjs';

// In index.html's order, with what each publishes (the host's channel is window.webkit in a browser).
const PUBLISHED = {
  'demo/host.js': ['tolvaneApp', 'webkit'],
  'demo/md.js': ['renderMarkdown'],
  'demo/chat.js': ['CO'],
};
const SCRIPTS = Object.keys(PUBLISHED);

const CASES = [
  ...SCRIPTS.map((src) => [src + ' alone', [src]]),
  ['all three in order', SCRIPTS],
];

// Takes the window's own property names, labelled, into a list the test reads back. It is in place
// before the page's markup is parsed, so its own two names are in every snapshot alike.
function snapshots() {
  const taken = [];
  const take = (label) => taken.push([label, Object.getOwnPropertyNames(window)]);
  Object.defineProperty(window, '__names', { value: take });
  Object.defineProperty(window, '__taken', { value: () => taken });
}

const browser = sharedBrowser();
let indexHtml;      // the served index.html, whose script tags each case replaces with its own
before(async () => { indexHtml = await (await fetch(BASE + '/index.html')).text(); });

test('index.html loads the three scripts in this order, at the end of its body', () => {
  const tags = SCRIPTS.map((src) => `<script src="${src}"></script>`).join('\n');
  assert.ok(indexHtml.includes(tags + '\n</body>'), 'the page loads: ' + indexHtml.match(/<script[^>]*>/g));
});

// The names each script adds to window, and those added from the end of the scripts until the page has
// loaded (by their listeners for the page's loading), under 'start-up'. The page is index.html's markup, at
// the server's origin, with these scripts in the place of its own and a snapshot of the window's names
// before each. The global names the markup's ids make are not own properties of window, so the markup
// (which chat.js needs) does not count.
async function namesAdded(scripts) {
  const tags = scripts.map((src) => `<script>__names('${src}')</script>\n<script src="${src}"></script>`)
    .concat(`<script>__names('start-up')</script>`);
  const body = indexHtml.replace(SCRIPTS.map((src) => `<script src="${src}"></script>`).join('\n'), tags.join('\n'));
  const opened = await openPage(browser, {
    path: '/bundles.html', init: [snapshots],
    routes: { [BASE + '/bundles.html']: (route) => route.fulfill({ contentType: 'text/html', body }) },
  });
  await opened.page.evaluate(() => __names('loaded'));
  const taken = await opened.page.evaluate(() => __taken());
  await opened.context.close();
  const added = {};
  for (let i = 0; i + 1 < taken.length; i++) {
    const before = new Set(taken[i][1]);
    added[taken[i][0]] = taken[i + 1][1].filter((name) => !before.has(name)).sort();
  }
  return added;
}

for (const [name, scripts] of CASES) {
  test(`only its globals: ${name}`, async () => {
    const added = await namesAdded(scripts);
    assert.deepEqual(added, { ...Object.fromEntries(scripts.map((src) => [src, PUBLISHED[src]])), 'start-up': [] });
  });
}
