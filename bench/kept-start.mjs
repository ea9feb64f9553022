// The app's start with a kept conversation: from launch to a usable page (loaded, its bridge there, the message
// box taking words) and to the latest day put back (its messages showing), with an empty store and with 100 000
// kept messages. Goal: the start with 100 000 within 1.2 times the empty one's.
//
// usage: node bench/kept-start.mjs build/tolvane [runs]   (under a display: bench/kept.sh runs it under Xvfb)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Driver, until } from '../tests/app/webdriver.mjs';
import { fmt, median } from './page-common.mjs';

const [binary = 'build/tolvane', runsArg = '3'] = process.argv.slice(2);
const RUNS = Number(runsArg);
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-kept-start-'));
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_CACHE_HOME: path.join(home, '.cache'),
  NO_AT_BRIDGE: '1', GSK_RENDERER: 'cairo' };
delete env.DBUS_SESSION_BUS_ADDRESS;
delete env.TOLVANE_OPEN;

const USABLE = `const input = document.getElementById('input');
  return !!window.shellBridge && document.readyState === 'complete' && !!input && !input.disabled;`;
const SHOWN = "return document.querySelectorAll('#log > .you, #log > .ai').length";

// Launch to usable and to the kept day shown (`shown` messages on the screen), in milliseconds.
async function start(data, shown) {
  const t0 = Date.now();
  const app = await Driver.launch(path.resolve(binary), { ...env, XDG_DATA_HOME: data });
  try {
    await until(() => app.run(USABLE), 'a usable page', 120000, 20);
    const usable = Date.now() - t0;
    await until(async () => (await app.run(SHOWN)) >= shown, 'the kept day', 120000, 20);
    return { usable, shown: Date.now() - t0 };
  } finally {
    await app.quit();
  }
}

// A data folder whose store the app made, filled with `count` messages 30 seconds apart, up to now.
async function kept(count) {
  const data = fs.mkdtempSync(path.join(home, 'data-'));
  await start(data, 0);
  const file = path.join(data, 'tolvane/conversations.sqlite');
  const first = Date.now() / 1000 - count * 30;
  execFileSync('sqlite3', [file, `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${count})
    INSERT INTO messages(id, role, ts, text, folded) SELECT 'm' || i, CASE i % 2 WHEN 0 THEN 'user' ELSE 'assistant' END,
      ${first} + i * 30, 'the piano, the weather and a train to the airport, number ' || i,
      'the piano, the weather and a train to the airport, number ' || i FROM n;`]);
  return data;
}

const empty = await kept(0);
const full = await kept(100000);
const times = { empty: [], full: [] };
for (let run = 0; run < RUNS; run++) {
  times.empty.push(await start(empty, 0));
  times.full.push(await start(full, 1));
}
const of = (list, key) => median(list.map((t) => t[key]));
console.log('Start with a kept conversation (launch to a usable page; to the latest day put back):');
console.log(`  empty store: usable ${fmt(of(times.empty, 'usable'), 0)} ms`);
console.log(`  100 000 kept: usable ${fmt(of(times.full, 'usable'), 0)} ms (${fmt(of(times.full, 'usable') / of(times.empty, 'usable'), 2)}x; goal within 1.2x), the day back ${fmt(of(times.full, 'shown'), 0)} ms`);
fs.rmSync(home, { recursive: true, force: true });
process.exit(0);
