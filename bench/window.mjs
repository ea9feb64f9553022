// Launch → the page's first load finished, and idle proportional memory (PSS) of the
// whole process tree, for the app and for a bare one-view window loading the same page.
// The app is timed to the request its site view makes for TOLVANE_OPEN's address, which
// follows its first finished load: an upper bound, as it includes the page's reaction and
// starting the site view. Its memory is measured in a run of its own, without a site view.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';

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

const marks = new http.Server((req, res) => { marks.emit('mark', req.url); res.end('<title>mark</title>'); });
await new Promise((r) => marks.listen(0, '127.0.0.1', r));
const markUrl = `http://127.0.0.1:${marks.address().port}/mark`;

function once(command, args, env, ready, measure = true) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
    const done = async () => {
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      await new Promise((r) => setTimeout(r, IDLE_MS));
      const mib = measure ? pssMiB(child.pid) : NaN;
      child.kill();
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
      resolve({ ms, mib });
    };
    ready(child, done);
    child.once('error', reject);
  });
}

const runApp = () => once(app, [], { TOLVANE_OPEN: markUrl }, (child, done) => {
  const onMark = () => { marks.off('mark', onMark); done(); };
  marks.on('mark', onMark);
}, false);
// Memory alone: the window left to settle on its page.
const runAppIdle = () => once(app, [], {}, (child, done) => setTimeout(done, 3000));
const runBare = (page) => once(bare, [page], {}, (child, done) => {
  child.stdout.once('data', done);
});

// The bare window loads the page from the app's own server, run alone for it.
const server = spawn(app, ['--serve'], { stdio: ['ignore', 'pipe', 'ignore'] });
const page = await new Promise((r) => server.stdout.once('data', (d) => r(/http:\S+index\.html/.exec(String(d))[0])));

const results = { app: [], bare: [] };
for (let i = 0; i < Number(rounds); i++) {
  results.bare.push(await runBare(page));
  const { ms } = await runApp();
  const { mib } = await runAppIdle();
  results.app.push({ ms, mib });
}
marks.close();
server.kill();

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`window launch → first load finished, and idle PSS (median of ${rounds}):`);
for (const [name, rows] of Object.entries(results)) {
  console.log(`  ${name.padEnd(5)} ${median(rows.map((r) => r.ms)).toFixed(0).padStart(6)} ms  ` +
    `${median(rows.map((r) => r.mib)).toFixed(0).padStart(5)} MiB`);
}
const ratio = (k) => median(results.app.map((r) => r[k])) / median(results.bare.map((r) => r[k]));
console.log(`  app / bare: ${ratio('ms').toFixed(2)}× time, ${ratio('mib').toFixed(2)}× memory`);
