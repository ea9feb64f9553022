// Runs the page tests: starts one `tolvane --serve`, waits for its address, and
// runs the test files (all of tests/page/*.test.mjs, or those named) against it
// with TOLVANE_URL set.
//
// usage: node tests/page/run.mjs build/tolvane [test files...]
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { once } from 'node:events';

const here = dirname(fileURLToPath(import.meta.url));
const [binary, ...named] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node tests/page/run.mjs path/to/tolvane [test files...]');
  process.exit(2);
}
// What the tests spawn and import is checked first: a missing piece is one sentence, not every test failing.
const checked = spawnSync(join(here, '..', 'need.sh'), ['/usr/bin/chromium:chromium', 'openssl:openssl'], { stdio: 'inherit' });
if (checked.status !== 0) process.exit(1);
if (!existsSync(join(here, '..', '..', 'node_modules', 'playwright-core'))) {
  console.error('The tests need the npm package playwright-core: run tools/install-deps.sh (or npm ci).');
  process.exit(1);
}

const files = named.length
  ? named
  : readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => join(here, f));

// Starts `tolvane --serve` and resolves with its address; rejects if it stops first.
function serve() {
  const server = spawn(resolve(binary), ['--serve'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const address = new Promise((done, fail) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const found = /http:\/\/127\.0\.0\.1:\d+/.exec(said);
      if (found) done(found[0]);
    });
    let complaint = '';
    server.stderr.on('data', (chunk) => { complaint += chunk; });
    server.on('exit', (code) => fail(new Error(`tolvane --serve exited (${code}): ${complaint.trim()}`)));
  });
  return address.then((url) => ({ server, url }));
}

// Three ports serve at most three runs at a time on one machine; a fourth waits its turn.
async function serveWhenFree(deadline = Date.now() + 5 * 60_000) {
  for (;;) {
    try {
      return await serve();
    } catch (error) {
      if (!/all taken/.test(error.message) || Date.now() > deadline) throw error;
      await new Promise((wake) => setTimeout(wake, 2000));
    }
  }
}

const { server, url } = await serveWhenFree();

const runner = spawn(process.execPath, ['--test', '--test-concurrency=2', ...files], {
  stdio: 'inherit',
  env: { ...process.env, TOLVANE_URL: url },
});
const [code] = await once(runner, 'exit');
server.kill('SIGTERM');
process.exit(code ?? 1);
