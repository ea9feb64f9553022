// The screen's page and style sheets: what the page alone draws before any
// script has run, what each body class does to its geometry and layers, and
// the fonts and the empty screen once the scripts are up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser, openPage, artifact } from './harness.mjs';

const browser = sharedBrowser();

const WIDE = { width: 1440, height: 900 };
const OVERLAYS = ['frame', 'hold-shade', 'hold-menu', 'reader', 'toast', 'sheet', 'lock', 'results', 'live'];

// The page with its scripts switched off: only the markup and the style
// sheets speak. Reduced motion makes class changes take effect at once.
async function openStatic(viewport = WIDE) {
  return openPage(browser, { viewport, context: { javaScriptEnabled: false, reducedMotion: 'reduce' } });
}

async function hiddenOverlays(page) {
  const shown = [];
  for (const id of OVERLAYS) if (await page.locator('#' + id).isVisible()) shown.push(id);
  return shown;
}

test('before any script runs: 24 px text, a 720 px column, the wordmark and nothing over it', async () => {
  const { page, context, errors } = await openStatic();
  const got = await page.evaluate(() => ({
    root: getComputedStyle(document.documentElement).fontSize,
    column: document.getElementById('column').getBoundingClientRect().width,
    body: document.body.className,
    wordmark: getComputedStyle(document.getElementById('wordmark')).opacity,
    box: document.getElementById('box').getBoundingClientRect().width,
    panels: [...document.querySelectorAll('.side, .toggle')].map((e) => getComputedStyle(e).display),
  }));
  assert.deepEqual(got, {
    root: '24px', column: 720, body: 'intro', wordmark: '1', box: 720,
    panels: ['none', 'none', 'none', 'none'],
  });
  assert.deepEqual(await hiddenOverlays(page), []);
  assert.ok(await page.locator('#wordmark').isVisible());
  assert.deepEqual(errors, []);
  await context.close();
});

test('the markup: ids, labels and the scripts in their order', async () => {
  const { page, context } = await openStatic();
  const got = await page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
    return {
      duplicateIds: ids.filter((id, i) => ids.indexOf(id) !== i),
      scripts: [...document.scripts].map((s) => s.getAttribute('src')),
      sheets: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.getAttribute('href')),
      viewport: document.querySelector('meta[name=viewport]').content,
      placeholder: $('input').placeholder,
      wake: $('wake').textContent,
      pad: [...$('lock-pad').children].map((b) => b.dataset.key).join(' '),
      menu: [...$('hold-menu').children].map((b) => `${b.dataset.do}:${b.textContent}`),
      symbols: [...document.querySelectorAll('symbol')].map((s) => s.id),
    };
  });
  assert.deepEqual(got, {
    duplicateIds: [],
    scripts: ['demo/host.js', 'demo/md.js', 'demo/chat.js'],
    sheets: ['demo/theme.css', 'demo/chat.css'],
    viewport: 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, '
      + 'interactive-widget=resizes-content',
    placeholder: 'Type anything or “/” or press “Esc”',
    wake: 'Sleeping. Say “Claude”, press an AirPod or type to wake me.',
    pad: '1 2 3 4 5 6 7 8 9 del 0 ok',
    menu: ['copy:Copy', 'share:Send to', 'select:Select text', 'edit:Edit', 'speak:Read aloud'],
    symbols: ['i-email', 'i-telegram', 'i-chat', 'i-social', 'i-pin', 'i-file', 'i-search', 'i-key',
      'i-pods', 'i-spark'],
  });
  await context.close();
});

// Each row: the body's classes, then what the style sheets must make of them.
// rem is 24 px and the window 1440 px wide: 17vw is 244.8 px, the rail 84.8 px.
const CLASSES = [
  { classes: 'panel', left: 244.8, right: 244.8, messages: 220.8, done: 220.8, toggles: true },
  { classes: 'panel hide-left hide-right', left: 84.8, right: 84.8, messages: 0, done: 0, toggles: true },
  { classes: 'panel full hide-left', left: 0, right: 0, messages: 0, done: 0, toggles: false },
  // Pulled over the conversation, at most 24 rem wide, above everything but the hold layers.
  { classes: 'panel full show-messages', left: 0, right: 0, messages: 576, done: 0, toggles: false, z: '30' },
  { classes: 'show-messages', left: 0, right: 0, messages: 576, done: 0, toggles: false, z: '30' },
];

test('the three columns follow the panel classes', async () => {
  const { page, context } = await openStatic();
  for (const row of CLASSES) {
    const got = await page.evaluate((classes) => {
      document.body.className = classes;
      const style = getComputedStyle(document.body);
      const width = (id) => document.getElementById(id).getBoundingClientRect().width;
      const composer = document.getElementById('composer').getBoundingClientRect();
      return {
        left: parseFloat(style.paddingLeft),
        right: parseFloat(style.paddingRight),
        messages: width('messages'),
        done: width('done'),
        toggles: getComputedStyle(document.getElementById('toggle-left')).display !== 'none',
        z: getComputedStyle(document.getElementById('messages')).zIndex,
        composer: [composer.left, innerWidth - composer.right],
      };
    }, row.classes);
    const { classes, z = '7', ...want } = row;
    const close = (a, b) => Math.abs(a - b) < 0.05;
    assert.ok(close(got.left, want.left) && close(got.right, want.right), `${classes}: ${got.left} ${got.right}`);
    assert.ok(close(got.messages, want.messages) && close(got.done, want.done),
      `${classes}: panels ${got.messages} ${got.done}`);
    assert.equal(got.toggles, want.toggles, classes);
    assert.equal(got.z, z, classes);
    // The composer sits between the kept widths.
    assert.ok(close(got.composer[0], want.left) && close(got.composer[1], want.right), `${classes}: composer`);
  }
  await context.close();
});

test('states cover the screen: locked, sheet, sleeping, content, holding', async () => {
  const { page, context } = await openStatic();
  const seen = async (classes) => {
    await page.evaluate((c) => { document.body.className = c; }, classes);
    const visible = [];
    for (const id of ['column', 'messages', 'done', 'toggle-left', 'composer', 'frame', 'sheet', 'lock', 'wake',
      'hold-shade', 'hold-menu']) {
      if (await page.locator('#' + id).isVisible()) visible.push(id);
    }
    return visible.join(' ');
  };
  assert.equal(await seen('panel'), 'column messages done toggle-left composer');
  // Whatever else is on, the lock leaves nothing of the conversation to be seen.
  assert.equal(await seen('panel locked sheet content sleeping'), 'lock');
  assert.equal(await seen('panel sheet'), 'column messages done composer sheet');
  assert.equal(await seen('panel sleeping'), 'composer wake');
  assert.equal(await seen('panel resting'), 'column messages done toggle-left composer wake');
  assert.equal(await seen('content'), 'composer frame');
  assert.equal(await seen('phone holding'), 'column composer hold-shade hold-menu');
  const z = await page.evaluate(() => ['composer', 'toggle-left', 'sheet', 'lock', 'hold-shade', 'hold-menu',
    'reader', 'toast'].map((id) => getComputedStyle(document.getElementById(id)).zIndex).join(' '));
  assert.equal(z, '6 8 10 20 40 42 45 46');
  await context.close();
});

// Puts a finished answer (and, with `hearing`, a thinking one and the live bubble) on the page with
// the body's classes, and lists the running animations and transitions as "name duration iterations".
async function animationsWith(page, classes) {
  return page.evaluate((c) => {
    const on = c.includes('hearing');
    document.body.className = c;
    document.getElementById('log').innerHTML = '<div class="ai enter"><div class="md"><p>Done.</p></div></div>'
      + (on ? '<div class="ai thinking"><div class="md"></div></div>' : '');
    return document.getAnimations().map((a) => {
      const t = a.effect.getTiming();
      return `${a.animationName || a.transitionProperty} ${t.duration} ${t.iterations}`;
    }).sort();
  }, classes);
}

test('motion: answers rise, dots pulse only while needed, and nothing moves under reduced motion', async () => {
  const moving = await openPage(browser, { viewport: WIDE, context: { javaScriptEnabled: false } });
  // With no dot showing, no endless animation keeps redrawing the screen.
  assert.deepEqual(await animationsWith(moving.page, 'intro'), ['rise 1100 1']);
  assert.deepEqual(await animationsWith(moving.page, 'intro hearing'),
    ['pulse 1200 Infinity', 'pulse 1600 Infinity', 'rise 1100 1']);
  await moving.context.close();

  // Dropping `intro` would fade the wordmark out; here it goes at once too.
  const still = await openStatic();
  assert.deepEqual(await animationsWith(still.page, 'hearing'), []);
  await still.context.close();
});

test('with its scripts: no console error, the four fonts loaded, overlays hidden; the empty screen', async () => {
  const { page, context, errors } = await openPage(browser, { viewport: { width: 1280, height: 820 } });
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    const specs = ['1rem "Atkinson Hyperlegible Next"', 'italic 1rem "Atkinson Hyperlegible Next"',
      '1rem "Atkinson Hyperlegible Mono"', 'italic 1rem "Atkinson Hyperlegible Mono"'];
    const faces = [];
    for (const spec of specs) {
      for (const face of await document.fonts.load(spec)) faces.push(`${face.family} ${face.style} ${face.weight} ${face.status}`);
    }
    return {
      faces,
      check: specs.every((spec) => document.fonts.check(spec)),
      body: getComputedStyle(document.body).fontFamily,
      code: getComputedStyle(document.body).getPropertyValue('--mono').trim(),
    };
  });
  assert.deepEqual(fonts, {
    faces: [
      'Atkinson Hyperlegible Next normal 200 800 loaded',
      'Atkinson Hyperlegible Next italic 200 800 loaded',
      'Atkinson Hyperlegible Mono normal 200 800 loaded',
      'Atkinson Hyperlegible Mono italic 200 800 loaded',
    ],
    check: true,
    body: '"Atkinson Hyperlegible Next", sans-serif',
    code: '"Atkinson Hyperlegible Mono", monospace',
  });
  assert.deepEqual(await hiddenOverlays(page), []);
  await page.screenshot({ path: artifact('empty-screen.png') });
  assert.deepEqual(errors, []);
  await context.close();
});
