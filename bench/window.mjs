// Launch → the page's first load finished, and idle proportional memory (PSS) of the
// whole process tree, for the app and for a bare one-view window loading the same page.
// The app says when its main view's load finished, and each start-up step before it, in its
// debug log (G_MESSAGES_DEBUG=Tolvane), timed on the monotonic clock this process reads too;
// the bare window prints a line at the same moment. Memory is measured in runs of their own.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

const [app, bare, rounds = '5'] = process.argv.slice(2);
const IDLE_MS = 4000;

function tree(pid) {
  const children = (p) => {
    try { return fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').trim().split(/\s+/).filter(Boolean); }
    catch { return []; }
  };
  const all = [String(pid)];
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]));
  return all;
}

function pssMiB(pid) {
  let kib = 0;
  for (const p of tree(pid)) {
    try { kib += Number(/^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))[1]); } catch {}
  }
  return kib / 1024;
}

// Milliseconds on the monotonic clock (the one GLib's g_get_monotonic_time reads).
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

// Starts `command`, resolves with the time until `ready` calls back and, if asked, the tree's memory
// once it has stood idle; `ready(child, done, start)` gets the launch time in ms.
function once(command, args, env, ready, measure = true) {
  return new Promise((resolve, reject) => {
    const start = nowMs();
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
    const done = async (extra = {}) => {
      const ms = nowMs() - start;
      await new Promise((r) => setTimeout(r, IDLE_MS));
      const mib = measure ? pssMiB(child.pid) : NaN;
      child.kill();
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
      resolve({ ms, mib, ...extra });
    };
    ready(child, done, start);
    child.once('error', reject);
  });
}

// The app's start-up steps, in ms from launch, until its main view's first load finished.
const STEP = /(start-up: (.+)|view main: load (\w+)) at (\d+) us/;
const runApp = () => once(app, [], { G_MESSAGES_DEBUG: 'Tolvane' }, (child, done, start) => {
  const steps = {};
  let said = '';
  const read = (chunk) => {
    said += chunk;
    for (let end; (end = said.indexOf('\n')) >= 0; said = said.slice(end + 1)) {
      const found = STEP.exec(said.slice(0, end));
      if (!found) continue;
      const name = found[2] || `main view: load ${found[3]}`;
      steps[name] ??= Number(found[4]) / 1000 - start;
      if (found[3] === 'finished') { child.stdout.off('data', read); done({ steps }); }
    }
  };
  child.stdout.on('data', read);
}, false);
// Memory alone: the window left to settle on its page.
const runAppIdle = () => once(app, [], {}, (child, done) => setTimeout(done, 3000));
const runBare = (page) => once(bare, [page], {}, (child, done) => {
  child.stdout.once('data', () => done());
});

// The bare window loads the page from the app's own server, run alone for it.
const server = spawn(app, ['--serve'], { stdio: ['ignore', 'pipe', 'ignore'] });
const page = await new Promise((r) => server.stdout.once('data', (d) => r(/http:\S+index\.html/.exec(String(d))[0])));

const results = { app: [], bare: [] };
for (let i = 0; i < Number(rounds); i++) {
  results.bare.push(await runBare(page));
  const { ms, steps } = await runApp();
  const { mib } = await runAppIdle();
  results.app.push({ ms, mib, steps });
}
server.kill();

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`window launch → first load finished, and idle PSS (median of ${rounds}):`);
for (const [name, rows] of Object.entries(results)) {
  console.log(`  ${name.padEnd(5)} ${median(rows.map((r) => r.ms)).toFixed(0).padStart(6)} ms  ` +
    `${median(rows.map((r) => r.mib)).toFixed(0).padStart(5)} MiB`);
}
console.log('  the app\'s steps, ms from launch (median):');
for (const step of Object.keys(results.app[0].steps)) {
  console.log(`    ${median(results.app.map((r) => r.steps[step] ?? NaN)).toFixed(0).padStart(6)}  ${step}`);
}
const ratio = (k) => median(results.app.map((r) => r[k])) / median(results.bare.map((r) => r[k]));
console.log(`  app / bare: ${ratio('ms').toFixed(2)}× time, ${ratio('mib').toFixed(2)}× memory`);
