// The page as a browser gets it from `tolvane --serve`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openPage, BASE } from './harness.mjs';

const browser = sharedBrowser();

test('every file the page asks for is served, with no failed request', async () => {
  const { page, context } = await openPage(browser, { waitUntil: 'networkidle' });
  const failed = [];
  page.on('requestfailed', (r) => failed.push(r.url()));
  await page.reload({ waitUntil: 'networkidle' });
  assert.deepEqual(failed, []);
  const scripts = await page.$$eval('script[src]', (all) => all.map((s) => s.getAttribute('src')));
  for (const src of scripts) {
    const response = await page.request.get(new URL(src, BASE).href);
    assert.equal(response.status(), 200, src);
    assert.equal(response.headers()['content-type'], 'text/javascript', src);
  }
  await context.close();
});

test('the page kits load as modules from the page origin', async () => {
  const { page, context } = await openPage(browser);
  const size = await page.evaluate(async () => {
    const response = await fetch('/demo/lm/ort-wasm-simd-threaded.asyncify.wasm');
    const module = await WebAssembly.compileStreaming(response);
    return WebAssembly.Module.exports(module).length;
  });
  assert.ok(size > 0);
  await context.close();
});
