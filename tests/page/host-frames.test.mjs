// The pages the host writes into its own frame share the page's origin, so words from outside must
// stay words there: hostile titles, Markdown, names and addresses run nothing, and every written page
// but the host's own timer and piano runs no script at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedApi, openWithApi, stream, ev, reply, saying } from './claude-fixture.mjs';

const { api, browser } = sharedApi();

// Markup that runs as soon as it is markup, in every place a word can land.
const HOSTILE = '"\'></title></h1><script>top.__pwned="script"</script><img src=x onerror="top.__pwned=\'img\'">' +
  '<iframe srcdoc="<script>top.__pwned=\'frame\'</script>"></iframe>';

// The host's clip to 80 characters, as titles are shown.
const clip80 = (s) => { const c = Array.from(s); return c.length > 80 ? c.slice(0, 79).join('') + '…' : s; };

async function useTool(host, name, input) {
  api.reply(stream(reply([ev.tool(0, 'tu_0', name, [JSON.stringify(input)])], 'tool_use')), stream(saying('Done.')));
  await host.send('show it');
  await host.words('a' + (await host.calls('aiStart')).length);
}

// What the frame the host wrote shows and may do, once it has loaded.
function written(host) {
  return host.page.evaluate(() => new Promise((resolve) => {
    const f = document.getElementById('demo-view');
    const look = () => {
      const doc = f.contentDocument;
      resolve({ sandbox: f.getAttribute('sandbox'), title: doc.title, heading: doc.querySelector('h1')?.textContent,
        text: doc.body.textContent, scripts: doc.querySelectorAll('script').length,
        markup: doc.querySelectorAll('img[onerror], iframe, a[href^="javascript:"]').length });
    };
    if (f.contentDocument?.readyState === 'complete' && f.contentDocument.body?.childElementCount) look();
    else f.addEventListener('load', look, { once: true });
  }));
}

test('in the app, hostile words through the written pages stay words and run nothing', async () => {
  const host = await openWithApi(browser, { connected: true, app: true });
  await useTool(host, 'show_page', { title: HOSTILE, markdown: `# ${HOSTILE}\n\n${HOSTILE}\n\n[go](javascript:top.__pwned=1)` });
  const page = await written(host);
  assert.equal(page.sandbox, 'allow-same-origin allow-popups allow-popups-to-escape-sandbox');
  assert.equal(page.title, clip80(HOSTILE));
  assert.equal(page.heading, clip80(HOSTILE));
  assert.equal(page.scripts, 0);
  assert.equal(page.markup, 0);
  assert.equal(await host.page.evaluate(() => window.__pwned), undefined);
  await host.close();
});

test('in a browser, a link page for a hostile address and title stays words', async () => {
  const host = await openWithApi(browser, { connected: true, refuseTabs: true });
  await useTool(host, 'open_website', { url: 'https://www.example.org/a?b="><script>top.__pwned=1</script>', title: HOSTILE });
  const page = await written(host);
  assert.equal(page.sandbox, 'allow-same-origin allow-popups allow-popups-to-escape-sandbox');
  assert.equal(page.heading, clip80(HOSTILE));
  assert.equal(page.scripts, 0);
  assert.equal(page.markup, 0);
  // The host's own pages with scripts are the timer and the piano, which hold no outside words.
  await useTool(host, 'make_timer', { minutes: 3 });
  assert.equal((await written(host)).sandbox, null);
  assert.equal(await host.page.evaluate(() => window.__pwned), undefined);
  await host.close();
});
