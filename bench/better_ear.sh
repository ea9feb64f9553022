#!/usr/bin/env bash
# The better ear in the app: its real-time factor, the wait for a message with and without it, its memory.
# Usage: bench/better_ear.sh [build/tolvane]
set -euo pipefail
bin=$(realpath "${1:-build/tolvane}")
here=$(cd "$(dirname "$0")" && pwd)
run=(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node "$here/better-ear.mjs" "$bin" "${@:2}")
# The app's page server takes a fixed port: a private network namespace where there is one.
if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  exec unshare -n bash -c 'ip link set lo up && exec "$@"' bash "${run[@]}"
fi
exec "${run[@]}"
