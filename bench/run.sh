#!/usr/bin/env bash
# Runs every benchmark and prints its figures.
set -uo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
for script in bench/*.sh; do
  [[ $script == bench/run.sh ]] && continue
  echo "== $script"
  "$script" "$build/tolvane"
done
if ninja -C "$build" tolvane_bench >/dev/null 2>&1; then
  echo "== tolvane_bench"
  "$build/tolvane_bench"
fi
