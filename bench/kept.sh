#!/usr/bin/env bash
# The kept conversation: "/find" over 10 000 messages and the cost of keeping an answer as it streams, in a
# browser tab (IndexedDB, headless Chromium) and in the app's SQLite store (tolvane_bench's conversation
# figures). Prints figures beside their goals; never fails on them. RUNS sets the runs (3).
#
# usage: bench/kept.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
cd "$(dirname "$0")/.."
node bench/page-kept.mjs "$bin" "${RUNS:-3}" || echo "  (bench/page-kept.mjs stopped: $?)"
build=$(dirname "$bin")
if ninja -C "$build" tolvane_bench >/dev/null 2>&1; then
  "$build/tolvane_bench" --benchmark_filter='FindIn10000|KeepAPiece'
fi
