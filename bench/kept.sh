#!/usr/bin/env bash
# The kept conversation: "/find" over 10 000 messages and the cost of keeping an answer as it streams, in a
# browser tab (IndexedDB, headless Chromium) and in the app's SQLite store (tolvane_bench's conversation
# figures: also a 77 KB answer's log and CPU time, the longest hold while a 1 MB answer is kept, and 100 000
# kept messages), and the app's start with 100 000 kept messages beside its start with none. Prints figures
# beside their goals; never fails on them. RUNS sets the runs (3).
#
# usage: bench/kept.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
cd "$(dirname "$0")/.."
node bench/page-kept.mjs "$bin" "${RUNS:-3}" || echo "  (bench/page-kept.mjs stopped: $?)"
# The app's own start, under Xvfb in a private network namespace where there is one (the page's fixed ports).
start=(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node bench/kept-start.mjs "$bin" "${RUNS:-3}")
if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  start=(unshare -n bash -c 'ip link set lo up && exec "$@"' bash "${start[@]}")
fi
"${start[@]}" || echo "  (bench/kept-start.mjs stopped: $?)"
build=$(dirname "$bin")
if ninja -C "$build" tolvane_bench >/dev/null 2>&1; then
  "$build/tolvane_bench" --benchmark_filter='FindIn10000|StreamA77KbAnswer|HeldWhileA1MbAnswerIsKept|With100000Kept'
fi
