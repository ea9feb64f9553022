#!/usr/bin/env bash
# Runs the app tests: the real binary in a real window, driven through WebKitWebDriver,
# first under Xvfb (X11), then under Weston's headless compositor (Wayland), where the
# tests that need X's own tools (xwd, xdotool) are skipped and pictures of the screen come
# from Weston's screenshooter (Weston draws with Pixman, so there are pixels to take, and
# --debug lets a client take them). Given a private network namespace where it can have
# one (as root), so the page's fixed ports cannot clash with anything else on the machine.
set -euo pipefail
bin=$(realpath "${1:-build/tolvane}")
here=$(cd "$(dirname "$0")" && pwd)
"$here/../need.sh" xvfb-run:xvfb xauth:xauth WebKitWebDriver:webkit2gtk-driver xdotool:xdotool xwd:x11-apps \
  xwininfo:x11-utils dbus-daemon:dbus-daemon weston:weston weston-screenshooter:weston flite:flite \
  pulseaudio:pulseaudio paplay:pulseaudio-utils pactl:pulseaudio-utils gnome-keyring-daemon:gnome-keyring \
  secret-tool:libsecret-tools gdbus:libglib2.0-bin

if [[ -z ${TOLVANE_APP_TESTS_ISOLATED:-} && $(id -u) -eq 0 ]] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  export TOLVANE_APP_TESTS_ISOLATED=1
  exec unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$bin"
fi

# A sound server as a desktop has one, for the tests that talk through it (TOLVANE_TEST_PULSE_SERVER): PulseAudio
# with a null sink as the default output and the sink's monitor as the default input, so what is played into the
# sink is what the microphone hears. The other tests run without one.
sound=$(mktemp -d)
pulseaudio -n --daemonize=no --use-pid-file=no --system=no --exit-idle-time=-1 --disallow-exit \
  --load="module-native-protocol-unix socket=$sound/native auth-anonymous=1" \
  --load="module-null-sink sink_name=tolvane_speakers" >"$sound/log" 2>&1 &
pulse=$!
# A desktop's keyring, for the tests that keep keys in it (TOLVANE_TEST_SESSION_BUS): GNOME Keyring, unlocked, on a
# D-Bus session bus of its own, with its files in a folder of its own. The other tests run with no session bus.
keyring=$(mktemp -d)
mkdir -m 700 "$keyring/home" "$keyring/run"
{ read -r bus_address; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
printf tolvane | env HOME="$keyring/home" XDG_DATA_HOME="$keyring/home" XDG_RUNTIME_DIR="$keyring/run" \
  DBUS_SESSION_BUS_ADDRESS="$bus_address" gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
export TOLVANE_TEST_SESSION_BUS=$bus_address
cleanup() {
  kill "$pulse" 2>/dev/null; wait "$pulse" 2>/dev/null; rm -rf "$sound"
  kill "$bus_pid" 2>/dev/null; rm -rf "$keyring"
}
trap cleanup EXIT
export TOLVANE_TEST_PULSE_SERVER=unix:$sound/native
for _ in $(seq 100); do pactl --server="$TOLVANE_TEST_PULSE_SERVER" info >/dev/null 2>&1 && break; sleep 0.1; done
pactl --server="$TOLVANE_TEST_PULSE_SERVER" set-default-sink tolvane_speakers \
  && pactl --server="$TOLVANE_TEST_PULSE_SERVER" set-default-source tolvane_speakers.monitor \
  || { echo "PulseAudio did not start:" >&2; cat "$sound/log" >&2; exit 1; }

# A stalled run fails rather than holding up the rest of `make test`.
echo "== under X11 (Xvfb)"
timeout --kill-after=10 1200 xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
  node --test-reporter=spec "$here/app.test.mjs" "$bin"

echo "== under Wayland (Weston, headless)"
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=tolvane-tests --idle-time=0 \
  --width=1600 --height=1000 --no-config --use-pixman --debug >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null; wait $weston 2>/dev/null; rm -rf "$runtime"; cleanup' EXIT
for _ in $(seq 600); do [[ -S $runtime/tolvane-tests ]] && break; sleep 0.1; done
[[ -S $runtime/tolvane-tests ]] || { echo "Weston did not start:" >&2; cat "$runtime/weston.log" >&2; exit 1; }
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tolvane-tests GDK_BACKEND=wayland \
  timeout --kill-after=10 1200 node --test-reporter=spec "$here/app.test.mjs" "$bin"
