#!/usr/bin/env bash
# Compares the app's window with a bare one-view GTK 4 WebKit window: time from launch to
# the page's first finished load, and idle memory.
# Usage: bench/window.sh [build dir or build/tolvane] [rounds]
set -euo pipefail
build=$(realpath "${1:-build}")
[[ -f $build ]] && build=$(dirname "$build")
here=$(cd "$(dirname "$0")" && pwd)
bare="$build/bench_bare_window"
if [[ ! -x $bare || $here/bare_window.c -nt $bare ]]; then
  cc -O2 -o "$bare" "$here/bare_window.c" $(pkg-config --cflags --libs gtk4 webkitgtk-6.0)
fi
# The bare window needs the page on the first port, so the app's server must get it: a
# private network namespace where there is one.
run=(xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node "$here/window.mjs" "$build/tolvane" "$bare" "${2:-5}")
if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  exec unshare -n bash -c 'ip link set lo up && exec "$@"' bash "${run[@]}"
fi
exec "${run[@]}"
