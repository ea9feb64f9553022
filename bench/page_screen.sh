#!/usr/bin/env bash
# The conversation page in headless Chromium: a streamed answer's cost per frame up to 100 KB and the
# Markdown renderer beside marked, typing delay with a full log and an answer streaming, and Claude's
# stream (the reader's cost at 0.5 and 2 MB, a delta's time to the screen), a model server's delta's
# time to the screen, and the page under one 32 KB word and one 5 MB event (frame to frame, memory). Prints figures beside their goals; never fails on them. RUNS sets how many runs each figure is the median of (3).
#
# usage: bench/page_screen.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
cd "$(dirname "$0")/.."
for script in page-stream page-typing page-claude page-server page-huge; do
  node "bench/$script.mjs" "$bin" "${RUNS:-3}" || echo "  (bench/$script.mjs stopped: $?)"
done
