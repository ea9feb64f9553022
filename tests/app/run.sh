#!/usr/bin/env bash
# Runs the app tests: the real binary in a real window under Xvfb, driven through
# WebKitWebDriver. Given a private network namespace where it can have one (as root),
# so the page's fixed ports cannot clash with anything else on the machine.
set -euo pipefail
bin=$(realpath "${1:-build/tolvane}")
here=$(cd "$(dirname "$0")" && pwd)
"$here/../need.sh" xvfb-run:xvfb xauth:xauth WebKitWebDriver:webkit2gtk-driver xdotool:xdotool xwd:x11-apps xwininfo:x11-utils dbus-daemon:dbus-daemon

if [[ -z ${TOLVANE_APP_TESTS_ISOLATED:-} && $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  export TOLVANE_APP_TESTS_ISOLATED=1
  exec unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$bin"
fi

# A stalled run fails rather than holding up the rest of `make test`.
exec timeout --kill-after=10 1200 xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
  node --test-reporter=spec "$here/app.test.mjs" "$bin"
