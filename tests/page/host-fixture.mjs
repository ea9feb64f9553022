// Opens the real page (host and screen) in one of its three settings, and records what the host does:
// every call it makes into the screen (window.CO), every shell command (a fake shellBridge that answers
// like the shell), and every request that would leave the machine. Outside services answer with small
// pages shaped like theirs; a request to any other outside host is refused and reported.
import { BASE, launch, recordScreen, fakeShell, keepStorage as keep } from './harness.mjs';

export { launch };
export const PAGE_URL = new URL('/index.html', BASE).href;

// The outside hosts a test may reach, each answered by a page like the service's own.
const OUTSIDE = {
  'www.google.com': '<title>Google</title><p>Google</p>',
  'maps.google.com': '<title>Google Maps</title><p>Map</p>',
  'en.wikipedia.org': '<title>Wikipedia</title><p>Article</p>',
  'www.youtube-nocookie.com': '<title>YouTube</title><p>Player</p>',
  'example.io': '<title>Example</title><p>Example</p>',
};

// A pop-up blocker that stops every new tab. Test code runs with a user gesture, so Chromium itself
// would always allow one; this is what window.open gives when a browser refuses.
function refuseTabs() {
  window.open = () => null;
}

export const SHELL_ANSWERS = {
  about: { name: 'Robin Quillfeather', system: 'mac' },
  open_file: 'Beach.jpg',
  search_files: [],
};

// setting: "tab" (default), "app" (fake shell), "panel" (inside a frame with ?app=chrome),
// "chrome-alone" (?app=chrome, not framed). storage: local-storage values set before the first load.
// refuseTabs: the browser refuses new tabs. timers: the page's timers on a clock the test moves.
export async function open(browser, opts = {}) {
  const setting = opts.setting || 'tab';
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    screen: { width: 1920, height: 1200 },
    timezoneId: 'UTC',
    locale: 'en-GB',
  });
  const outside = [];
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.origin === new URL(BASE).origin) return route.continue();
    const body = OUTSIDE[url.hostname];
    if (body == null) { outside.push(url.href); return route.abort(); }
    return route.fulfill({ contentType: 'text/html', body });
  });
  const errors = [];
  context.on('weberror', (e) => errors.push(String(e.error())));
  await context.addInitScript(recordScreen);
  if (opts.refuseTabs) await context.addInitScript(refuseTabs);
  if (opts.storage) await context.addInitScript(keep, opts.storage);
  if (setting === 'app') await context.addInitScript(fakeShell, { ...SHELL_ANSWERS, ...opts.shell });
  const page = await context.newPage();
  // Timers on Playwright's clock: time flows as usual, and a test may move it on with page.clock.runFor.
  if (opts.timers) await page.clock.install();
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  let target = page;
  if (setting === 'panel') {
    await page.setContent(`<iframe id="panel" style="width:400px;height:700px" src="${PAGE_URL}?app=chrome"></iframe>
      <script>window.asked = []; addEventListener('message', (e) => asked.push(e.data));</script>`);
    const handle = await page.waitForSelector('#panel');
    target = await handle.contentFrame();
    await target.waitForLoadState('load');
  } else {
    await page.goto(PAGE_URL + (setting === 'chrome-alone' ? '?app=chrome' : ''));
  }
  const host = makeHost(target);
  await host.waitFor('doneList');
  return { ...host, page, context, errors, outside, close: () => context.close() };
}

function makeHost(frame) {
  const calls = (name) => frame.evaluate((n) => window.__co.filter((c) => !n || c.name === n), name ?? null);
  const host = {
    frame,
    calls,
    shell: (command) => frame.evaluate((c) => (window.__shell || []).filter((s) => !c || s.command === c), command ?? null),
    post: (msg) => frame.evaluate((m) => window.webkit.messageHandlers.tolvane.postMessage(typeof m === 'string' ? m : JSON.stringify(m)), msg),
    kept: (key) => frame.evaluate((k) => JSON.parse(localStorage.getItem(k)), key),
    // Resolves once the screen has been called with `name` at least `n` times in all.
    waitFor: (name, n = 1) => frame.waitForFunction(([k, m]) => window.__co.filter((c) => c.name === k).length >= m, [name, n]),
    // The whole text of answer `id`, once it is done.
    answer: async (id) => {
      await frame.waitForFunction((a) => window.__co.some((c) => c.name === 'aiDone' && c.args[0] === a), id);
      const all = await calls('ai');
      return all.filter((c) => c.args[0] === id).map((c) => c.args[1]).join('');
    },
    viewFrame: () => frame.evaluate(() => {
      const f = document.getElementById('demo-view');
      return f && { src: f.getAttribute('src'), srcdoc: f.getAttribute('srcdoc'), display: f.style.display,
        left: f.style.left, top: f.style.top, width: f.style.width, height: f.style.height };
    }),
  };
  return host;
}

// The address a link page offers, or null.
export function linkOf(srcdoc) {
  const m = /<a href="([^"]+)" target="_blank" rel="noopener noreferrer">/.exec(srcdoc || '');
  return m ? m[1].replace(/&amp;/g, '&') : null;
}
