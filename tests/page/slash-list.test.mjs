// The "/" list: its entries by what is connected or offered, narrowed by the words typed, then the
// demo's files in a browser or the shell's hits in the app; the chosen entry's sheet; the box's hint.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedBrowser } from './host-fixture.mjs';
import { openWith, fakeGpu, fakeSpeech } from './assist-fixture.mjs';

const browser = sharedBrowser();

const KEY = 'sk-ant-api03-Slash-List-Test';
const GEMMA_FILE = 'https://huggingface.co/onnx-community/gemma-3-1b-it-ONNX/resolve/main/onnx/model_q4f16.onnx';

// Keeps both of Gemma's files in the kit's cache, as a finished download leaves them.
function keepGemma(url) {
  if (sessionStorage.getItem('__gemma')) return;
  sessionStorage.setItem('__gemma', '1');
  window.__kept = caches.open('transformers-cache').then((c) => Promise.all([
    c.put(url, new Response('onnx')), c.put(url + '_data', new Response('data')),
  ]));
}

// Posts a search and resolves with every list the host drew for it: [[names], note].
async function searched(host, q, n, lists = 1) {
  await host.post({ type: 'search', q, n });
  await host.frame.waitForFunction(([k, m]) => window.__co.filter((c) => c.name === 'searchResults' && c.args[0] === k).length >= m, [n, lists]);
  return (await host.calls('searchResults')).filter((c) => c.args[0] === n).map((c) => [c.args[2].map((r) => r.name), c.args[3], c.args[2]]);
}

test('in a browser: "/" lists every entry, then the six demo files newest first; words narrow both', async () => {
  const host = await openWith(browser, [[fakeGpu, { adapter: false }], [fakeSpeech, {}]]);
  const [[all, note, rows]] = await searched(host, '', 1);
  assert.deepEqual(all, ['Connect Claude', 'Connect a model server', 'Connect AirPods', 'Save this conversation', 'Save all conversations', 'Forget this conversation', 'Forget everything', 'Keep nothing', 'Packing list.md', 'Budget 2026.xlsx', 'Beach.jpg',
    'Resume.docx', 'Recipes.txt', 'Taxes 2025.pdf']);
  assert.equal(note, '');
  assert.deepEqual(rows.slice(0, 3).map((r) => [r.command, r.icon, r.where]), [
    ['claude', 'i-key', 'Real Claude here, with your own API key'],
    ['server', 'i-spark', 'Your own AI: on this computer, your network, or hosted'],
    ['airpods', 'i-pods', 'Talk through your AirPods, and hear the answers'],
  ]);

  const cases = [
    ['air', ['Connect AirPods']],                                 // its name
    ['claude', ['Connect Claude']],                               // its command and name
    ['AIRPODS hear', ['Connect AirPods']],                        // any case, every word, parts of words
    ['documents taxes', ['Taxes 2025.pdf']],                      // a file's folder and name
    ['qzx', []],
  ];
  let n = 2;
  for (const [q, names] of cases) {
    const [[got, said]] = await searched(host, q, n++);
    assert.deepEqual(got, names, q);
    assert.equal(said, names.length ? '' : 'Nothing here matches “' + q + '”.', q);
  }
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('with Claude connected no download is offered, but Remove Gemma still is; without, Start Gemma', async () => {
  const scripts = [[fakeGpu, { f16: true }], [keepGemma, GEMMA_FILE]];
  const connected = await openWith(browser, scripts, { storage: { 'tolvane-demo-claude-key': KEY } });
  await connected.frame.evaluate(() => window.__kept);
  await connected.page.reload();                       // the check now finds the kept copy
  await connected.waitFor('doneList');
  await connected.frame.waitForFunction(() => window.__co.some((c) => c.name === 'hint'));
  const [[names, , rows]] = await searched(connected, '', 1);
  assert.deepEqual(names.slice(0, 5), ['Disconnect Claude', 'Connect a model server', 'Connect AirPods', 'Remove Gemma', 'Save this conversation']);
  assert.equal(rows[0].where, 'Claude (Opus 5.5) answers now, with your API key');
  assert.equal(rows[3].where, 'Frees 0.8 GB on this device');
  await connected.close();

  // A kept copy that the page stopped while starting is offered to start, not started.
  const offered = await openWith(browser, scripts);
  await offered.frame.evaluate(() => window.__kept.then(() => localStorage.setItem('tolvane-demo-gemma-starting', 'true')));
  await offered.page.reload();
  await offered.waitFor('doneList');
  const [[list, , all]] = await searched(offered, 'gemma', 1);
  assert.deepEqual(list, ['Start Gemma']);
  assert.equal(all[0].where, "Google's small AI: free answers, on this device");
  assert.equal(await offered.kept('tolvane-demo-gemma-starting'), null);
  // The visit after that finds it kept, as usual.
  await offered.page.reload();
  await offered.waitFor('doneList');
  assert.deepEqual((await searched(offered, 'gemma', 1))[0][0], ['Remove Gemma']);
  await offered.close();
});

test('in the app: the entries at once, then the shell\'s hits after them, with their times in words', async () => {
  const day = 86400;
  const nowS = Date.now() / 1000;
  const yesterday = nowS - day;
  const lastYear = new Date(new Date().getFullYear() - 1, 5, 3, 12).getTime() / 1000;
  const hits = [
    { name: 'Notes.txt', path: '/home/u/Notes.txt', kind: 'document', where: '~/Documents', ts: yesterday },
    { name: 'Old.pdf', path: '/home/u/Old.pdf', kind: 'document', where: '~', ts: lastYear },
  ];
  const host = await openWith(browser, [[fakeGpu, { adapter: false }], [fakeSpeech, {}]],
    { setting: 'app', shell: { search_files: hits } });
  // Once the models are checked: without a graphics chip the app offers Gemma on the processor; the better ear
  // is offered beside talking.
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'hint').length >= 2);
  const [first, second] = await searched(host, 'o', 1, 2);
  // The app hears through this computer's microphone, not AirPods.
  const keeping = ['Save this conversation', 'Save all conversations', 'Forget this conversation', 'Forget everything', 'Keep nothing'];
  const entries = ['Connect Claude', 'Connect a model server', 'Start talking', 'Download Moonshine', 'Download Gemma', ...keeping];
  assert.deepEqual(first.slice(0, 2), [entries, '']);
  assert.equal(first[2][2].where, 'Talk through this computer\'s microphone, and hear the answers');
  assert.deepEqual(second[0], [...entries, 'Notes.txt', 'Old.pdf']);
  const whens = await host.frame.evaluate((ts) => ts.map((t) => new Date(t * 1000)).map((d, i) =>
    d.toLocaleDateString([], i ? { month: 'short', day: 'numeric', year: 'numeric' } : { month: 'short', day: 'numeric' })),
  [yesterday, lastYear]);
  assert.deepEqual(second[2].slice(entries.length).map((r) => [r.path, r.when]), [['/home/u/Notes.txt', whens[0]], ['/home/u/Old.pdf', whens[1]]]);
  assert.deepEqual(await host.shell('search_files'), [{ command: 'search_files', args: { query: 'o' } }]);

  // Nothing found, and the shell failing: the notes.
  await host.frame.evaluate(() => { window.__answers.search_files = []; });
  const [, none] = await searched(host, 'zzq', 2, 2);
  assert.deepEqual(none.slice(0, 2), [[], 'Nothing on this computer matches “zzq”.']);
  await host.frame.evaluate(() => { window.__answers.search_files = { reject: 'Searching took too long.' }; });
  const [, failed] = await searched(host, 'zzq', 3, 2);
  assert.deepEqual(failed.slice(0, 2), [[], 'Searching took too long.']);
  const [, kept] = await searched(host, 'micro', 4, 2);
  assert.deepEqual(kept.slice(0, 2), [['Start talking'], '']);
  assert.deepEqual(host.errors, []);
  await host.close();
});

test('a chosen entry opens its sheet; an unknown one does nothing; cancelling closes it', async () => {
  const host = await openWith(browser, [[fakeGpu, { f16: false }], [fakeSpeech, { recognition: false }]]);
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'hint').length >= 2);
  for (const id of ['claude', 'airpods', 'gemma', 'gemma-remove', 'nonsense', 'gemini']) {
    await host.post({ type: 'command', id });
  }
  await host.post({ type: 'account_cancel' });
  await host.frame.waitForFunction(() => window.__co.filter((c) => c.name === 'accountForm').length >= 6);
  const forms = (await host.calls('accountForm')).map((c) => c.args[0] && [c.args[0].id, c.args[0].title, c.args[0].ok]);
  assert.deepEqual(forms.slice(1), [
    ['talk-no', 'Talking', 'OK'],
    ['gemma', 'Download Gemma', 'Download it'],
    ['gemma-remove', 'Remove Gemma', 'Remove it'],
    ['nano', 'Download Gemini', 'Download it'],
    null,
  ]);
  assert.equal(forms[0][0], 'claude');
  const gemmaSheet = (await host.calls('accountForm'))[2].args[0];
  assert.match(gemmaSheet.text[1], /^It's about 0\.9 GB, downloaded once from Hugging Face/);
  const talkNo = (await host.calls('accountForm'))[1].args[0];
  assert.deepEqual(talkNo.text, ['This browser can\'t turn speech into text. Chrome, Edge and Safari can.']);
  await host.close();
});
