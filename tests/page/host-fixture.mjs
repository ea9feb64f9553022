// Opens the real page (host and screen) in one of its three settings, and records what the host does:
// every call it makes into the screen (window.CO), every shell command (a fake shellBridge that answers
// like the shell), and every request that would leave the machine. Outside services answer with small
// pages shaped like theirs; a request to any other outside host is refused and reported.
import { BASE, sharedBrowser, openPage, hostDriver, UTC_EN_GB, recordScreen, fakeShell, keepStorage, refuseTabs }
  from './harness.mjs';

export { sharedBrowser };
export const PAGE_URL = new URL('/index.html', BASE).href;

// The outside hosts a test may reach, each answered by a page like the service's own.
const OUTSIDE = {
  'www.google.com': '<title>Google</title><p>Google</p>',
  'maps.google.com': '<title>Google Maps</title><p>Map</p>',
  'en.wikipedia.org': '<title>Wikipedia</title><p>Article</p>',
  'www.youtube-nocookie.com': '<title>YouTube</title><p>Player</p>',
  'example.io': '<title>Example</title><p>Example</p>',
};

export const SHELL_ANSWERS = {
  about: { name: 'Robin Quillfeather', system: 'mac' },
  open_file: 'Beach.jpg',
  search_files: [],
  // The kept conversation's store, empty.
  history_open: { keep: true, notice: null, kept: 0 },
  history_between: [],
  history_find: [],
};

// setting: "tab" (default), "app" (fake shell), "panel" (inside a frame with ?app=chrome),
// "chrome-alone" (?app=chrome, not framed). storage: local-storage values set before the first load.
// refuseTabs: the browser refuses new tabs. timers: the page's timers on a clock the test moves.
// init: scripts run before all of these (see openPage). userAgent: in place of the browser's own.
export async function open(browser, opts = {}) {
  const setting = opts.setting || 'tab';
  const { page, context, errors, outside } = await openPage(browser, {
    path: setting === 'panel' ? null : '/index.html' + (setting === 'chrome-alone' ? '?app=chrome' : ''),
    viewport: { width: 1280, height: 800 },
    context: { ...UTC_EN_GB, screen: { width: 1920, height: 1200 },
      ...(opts.userAgent && { userAgent: opts.userAgent }) },
    answer: (url) => OUTSIDE[url.hostname] != null &&
      ((route) => route.fulfill({ contentType: 'text/html', body: OUTSIDE[url.hostname] })),
    init: [...(opts.init || []), recordScreen, ...(opts.refuseTabs ? [refuseTabs] : []),
      ...(opts.storage ? [[keepStorage, opts.storage]] : []),
      ...(setting === 'app' ? [[fakeShell, { ...SHELL_ANSWERS, ...opts.shell }]] : [])],
    // Timers on Playwright's clock: time flows as usual, and a test may move it on with page.clock.runFor.
    beforeLoad: opts.timers ? (p) => p.clock.install() : undefined,
  });
  let target = page;
  if (setting === 'panel') {
    await page.setContent(`<iframe id="panel" style="width:400px;height:700px" src="${PAGE_URL}?app=chrome"></iframe>
      <script>window.asked = []; addEventListener('message', (e) => asked.push(e.data));</script>`);
    const handle = await page.waitForSelector('#panel');
    target = await handle.contentFrame();
    await target.waitForLoadState('load');
  }
  const host = hostDriver(target);
  await host.waitFor('doneList');
  return { ...host, page, context, errors, outside, close: () => context.close() };
}

// The address a link page offers, or null.
export function linkOf(srcdoc) {
  const m = /<a href="([^"]+)" target="_blank" rel="noopener noreferrer">/.exec(srcdoc || '');
  return m ? m[1].replace(/&amp;/g, '&') : null;
}
