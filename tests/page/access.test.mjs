// Assistive technology: axe-core finds no serious or critical fault in any of the screen's states; the
// "/" list is tied to the box as a combobox's options; each answer is announced once, when finished.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { sharedBrowser, openPage } from './harness.mjs';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const browser = sharedBrowser();

// The serious and critical violations on the page as it is now, each with where it was found.
async function faults(page) {
  // Text part-way through its fade is not the contrast anyone reads.
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => Number.isFinite(a.effect.getComputedTiming().endTime)).map((a) => a.finished.catch(() => {}))));
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: AXE });
  const found = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return found.violations.filter((v) => ['serious', 'critical'].includes(v.impact))
    .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
}

const answered = (page, n) => page.waitForFunction((k) => document.querySelectorAll('#log > .ai:not(.thinking) + .acts').length >= k, n);

test('no serious or critical fault: empty, a conversation, the "/" list, a sheet, the panels, the lock', async () => {
  const { page, context, errors } = await openPage(browser, { viewport: { width: 1920, height: 1080 } });
  await page.waitForFunction(() => document.querySelector('#log > .ai.hello:not(.thinking)'));
  const states = {};
  states.empty = await faults(page);

  await page.keyboard.type('what is 6 * 7');
  await page.keyboard.press('Enter');
  await answered(page, 1);
  await page.keyboard.type('tell me a joke');
  await page.keyboard.press('Enter');
  await answered(page, 2);
  states.conversation = await faults(page);

  await page.keyboard.type('/claude');
  await page.waitForSelector('#results .res.sel');
  states.list = await faults(page);

  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.classList.contains('sheet'));
  states.sheet = await faults(page);
  await page.keyboard.press('Escape');

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.classList.contains('panel') && !document.body.classList.contains('full'));
  states.panels = await faults(page);

  await page.evaluate(() => CO.lock({ note: 'Type your PIN to unlock.' }));
  states.lock = await faults(page);

  assert.deepEqual(states, { empty: [], conversation: [], list: [], sheet: [], panels: [], lock: [] });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the "/" list is the box\'s combobox: expanded while shown, the chosen row its active descendant', async () => {
  const { page, context } = await openPage(browser);
  const box = () => page.evaluate(() => {
    const input = document.getElementById('input');
    const active = input.getAttribute('aria-activedescendant');
    const row = active && document.getElementById(active);
    return { role: input.getAttribute('role'), expanded: input.getAttribute('aria-expanded'), controls: input.getAttribute('aria-controls'),
      active: row ? row.textContent : null, selected: row ? row.getAttribute('aria-selected') : null };
  });
  await page.keyboard.type('/');
  await page.waitForSelector('#results .res.sel');
  const first = await box();
  assert.deepEqual([first.role, first.expanded, first.controls, first.selected], ['combobox', 'true', 'results', 'true']);
  await page.keyboard.press('ArrowDown');
  const second = await box();
  assert.notEqual(second.active, first.active);
  assert.equal(second.active, await page.textContent('#results .res.sel'));
  await page.keyboard.press('Escape');
  assert.deepEqual(await box(), { role: 'combobox', expanded: 'false', controls: 'results', active: null, selected: null });
  await context.close();
});

test('an answer is announced once, when it is finished; the conversation itself is no live region', async () => {
  const { page, context } = await openPage(browser);
  await page.waitForFunction(() => document.querySelector('#log > .ai.hello:not(.thinking)'));
  await page.evaluate(() => {
    window.announced = [];
    new MutationObserver(() => {
      const t = document.getElementById('said').textContent;
      if (t) window.announced.push(t);
    }).observe(document.getElementById('said'), { childList: true, characterData: true, subtree: true });
  });
  await page.keyboard.type('what is 6 * 7');
  await page.keyboard.press('Enter');
  await answered(page, 1);
  const seen = await page.evaluate(() => ({
    announced: window.announced,
    answer: document.querySelector('#log > .ai:not(.hello)').textContent,
    live: [...document.querySelectorAll('[aria-live]')].filter((e) => e.contains(document.getElementById('log'))).length,
    region: document.getElementById('said').getAttribute('aria-live'),
  }));
  assert.deepEqual(seen.announced.filter((t) => /42/.test(t)), [seen.answer]);   // once, whole
  assert.deepEqual([seen.announced.at(-1), seen.live, seen.region], [seen.answer, 0, 'polite']);
  assert.match(seen.answer, /42/);
  await context.close();
});
