#!/usr/bin/env bash
# Tokens a second of the on-device model's runtime, one thread and two, in the app and in Chromium.
# Usage: bench/gemma_speed.sh [build/tolvane] [tokens] [hidden size] [layers]
set -euo pipefail
bin=$(realpath "${1:-build/tolvane}")
here=$(cd "$(dirname "$0")" && pwd)
run=(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node "$here/gemma-speed.mjs" "$bin" "${@:2}")
# The app's page server takes a fixed port: a private network namespace where there is one.
if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  exec unshare -n bash -c 'ip link set lo up && exec "$@"' bash "${run[@]}"
fi
exec "${run[@]}"
