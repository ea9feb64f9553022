#!/usr/bin/env bash
# The page server under loads the page never makes: eight clients that ask for the largest asset
# (the 26.9 MB WebAssembly module) and never read it, then 1000 idle connections held open.
# Prints the server's memory (VmRSS) and index.html's latency and failures. Never fails on them.
#
# usage: bench/page_server_load.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
ulimit -n 8192 2>/dev/null || true  # room for 1000 client sockets beside the server's
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

"$bin" --serve > "$work/out" &
pid=$!
for _ in $(seq 50); do grep -q http "$work/out" 2>/dev/null && break; sleep 0.1; done
origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/out")

node - "$origin" "$pid" <<'JS'
const net = require('node:net');
const fs = require('node:fs');
const [origin, pid] = process.argv.slice(2);
const { hostname, port } = new URL(origin);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rss = () => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;
const mb = (x) => `${x.toFixed(0)} MB`;
// The server's open connections: its sockets but the listening one.
const connections = () => fs.readdirSync(`/proc/${pid}/fd`)
  .filter((fd) => { try { return fs.readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith('socket:'); } catch { return false; } })
  .length - 1;

// index.html n times in turn: median and worst time, and how many failed within 5 s.
async function page(n = 20) {
  const times = [];
  let failed = 0;
  for (let i = 0; i < n; i++) {
    const t = performance.now();
    try {
      const r = await fetch(`${origin}/index.html`, { signal: AbortSignal.timeout(5000) });
      await r.arrayBuffer();
      if (!r.ok) throw new Error(r.status);
      times.push(performance.now() - t);
    } catch { failed++; }
  }
  times.sort((a, b) => a - b);
  const at = (q) => (times.length ? times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(2) : '-');
  return `median ${at(0.5)} ms   worst ${at(1)} ms   failed ${failed}/${n}`;
}

function connect(request) {
  const s = net.connect(+port, hostname);
  s.on('error', () => {});
  if (request) s.write(request);
  s.pause();  // reads nothing: the kernel's buffers fill and the server's writes stall
  return s;
}

(async () => {
  await page(5);
  console.log(`server at rest:                        ${mb(rss())}`);
  const wasm = `GET /demo/lm/ort-wasm-simd-threaded.asyncify.wasm HTTP/1.1\r\nHost: ${hostname}:${port}\r\n\r\n`;
  const stalled = Array.from({ length: 8 }, () => connect(wasm));
  let peak = 0;
  for (let i = 0; i < 20; i++) { await sleep(100); peak = Math.max(peak, rss()); }
  console.log(`8 stalled readers of the module:       ${mb(peak)} (peak over 2 s)`);
  console.log(`  index.html meanwhile:                ${await page()}`);
  await sleep(11000);
  console.log(`  13 s on:                             ${mb(rss())}, connections the server holds: ${connections()}`);
  stalled.forEach((s) => s.destroy());

  const idle = Array.from({ length: 1000 }, () => connect());
  await sleep(1500);
  console.log(`1000 idle connections held:            ${mb(rss())}`);
  console.log(`  index.html meanwhile:                ${await page()}`);
  idle.forEach((s) => s.destroy());
})();
JS
