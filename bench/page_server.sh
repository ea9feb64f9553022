#!/usr/bin/env bash
# Page server against nginx serving the same (decompressed) files on loopback:
# requests per second and latency with 8 concurrent clients, the WebAssembly
# module's time to first byte, and the page's latency while 100 idle connections
# are held open. Prints figures; never fails on them.
#
# usage: bench/page_server.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; [[ -f $work/nginx.pid ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT

"$bin" --serve > "$work/tolvane.out" &
for _ in $(seq 50); do grep -q http "$work/tolvane.out" 2>/dev/null && break; sleep 0.1; done
ours=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/tolvane.out")

# nginx gets the very bytes the program serves.
mkdir -p "$work/root/demo/lm"
for path in index.html demo/chat.css demo/lm/ort-wasm-simd-threaded.asyncify.wasm; do
  curl -sf "$ours/$path" -o "$work/root/$path"
done
cat > "$work/nginx.conf" <<CONF
daemon on; worker_processes 1; pid $work/nginx.pid; error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off; types { text/html html; text/css css; application/wasm wasm; }
  client_body_temp_path $work; proxy_temp_path $work; fastcgi_temp_path $work; uwsgi_temp_path $work; scgi_temp_path $work;
  server { listen 127.0.0.1:42861; root $work/root; add_header Cache-Control no-cache; }
}
CONF
nginx -c "$work/nginx.conf" -e "$work/error.log"
theirs=http://127.0.0.1:42861

host_of() { echo "${1#http://}" | cut -d/ -f1; }

echo "8 concurrent clients, 5 s each (wrk):"
for path in index.html demo/chat.css; do
  wrk -t2 -c8 -d5s --latency -H "Host: $(host_of "$ours")" "$ours/$path" 2>/dev/null |
    awk -v n="tolvane  /$path" '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2}
      END {printf "  %-32s %10s req/s   p50 %8s   p99 %8s\n", n, rps, p50, p99}'
  wrk -t2 -c8 -d5s --latency "$theirs/$path" 2>/dev/null |
    awk -v n="nginx    /$path" '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2}
      END {printf "  %-32s %10s req/s   p50 %8s   p99 %8s\n", n, rps, p50, p99}'
done

echo "WebAssembly module (26.9 MB), median of 5 (curl):"
for server in "$ours" "$theirs"; do
  for _ in 1 2 3 4 5; do
    curl -s -o /dev/null -w '%{time_starttransfer} %{time_total}\n' "$server/demo/lm/ort-wasm-simd-threaded.asyncify.wasm"
  done | sort -n | sed -n 3p | awk -v s="$server" '{printf "  %-26s first byte %6.1f ms   whole %6.1f ms\n", s, $1*1000, $2*1000}'
done

echo "index.html while 100 idle connections are held open:"
node -e '
  const net = require("net");
  const [url] = process.argv.slice(1);
  const { hostname, port } = new URL(url);
  const idle = Array.from({ length: 100 }, () => net.connect(+port, hostname));
  setTimeout(async () => {
    const times = [];
    for (let i = 0; i < 20; i++) {
      const t = performance.now();
      await (await fetch(url + "/index.html")).arrayBuffer();
      times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    console.log(`  median ${times[10].toFixed(2)} ms   worst ${times[19].toFixed(2)} ms over 20 requests`);
    idle.forEach((s) => s.destroy());
  }, 300);
' "$ours"
