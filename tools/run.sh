#!/usr/bin/env bash
# Starts Tolvane. Without a display there is no window to open, so the page is
# served alone for a browser.
set -euo pipefail
bin=$1
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: serving the page for a browser instead."
  exec "$bin" --serve
fi
exec "$bin"
