#!/usr/bin/env bash
# Installs what the build and the tests need and is not there yet: Debian packages
# through apt, the page's kits and the test driver through `npm ci`. With the argument "bench", also what the benchmarks need.
set -euo pipefail
cd "$(dirname "$0")/.."

# Programs the tests start, by package: WebKitWebDriver (webkit2gtk-driver), xvfb-run (xvfb), xwd (x11-apps),
# xwininfo (x11-utils), xdotool, dbus-daemon, weston and weston-screenshooter (both weston), flite, chromium; a
# sound server as a desktop has one (pulseaudio, paplay and pactl from pulseaudio-utils), and GStreamer's way to it
# (gstreamer1.0-pulseaudio); a desktop's keyring (gnome-keyring-daemon), secret-tool (libsecret-tools) to look in it
# and gdbus (libglib2.0-bin) to lock it.
packages=(
  g++ cmake ninja-build pkg-config
  libbrotli-dev brotli nlohmann-json3-dev libsqlite3-dev
  libgtk-4-dev libwebkitgtk-6.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium webkit2gtk-driver xvfb xauth xdotool x11-apps openssl iproute2
  python3 python3-fonttools
  dpkg-dev librsvg2-bin desktop-file-utils appstream dbus-daemon x11-utils
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good flite weston
  pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio
  libsecret-1-dev gnome-keyring libsecret-tools libglib2.0-bin
)
# The benchmarks compare with nginx under wrk's load, fetching with curl; the speech bench also speaks
# with espeak-ng and festival; the kept conversation's fills a store with sqlite3.
[[ ${1:-} == bench ]] && packages+=(nginx-light wrk curl espeak-ng festival festvox-kdlpc16k festvox-us-slt-hts sqlite3)
# Node.js may come from elsewhere than Debian; ask apt for it only when there is none.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=(); [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock changed since the last install.
stamp=node_modules/.tolvane-lock
if ! cmp -s package-lock.json "$stamp" 2>/dev/null; then
  npm ci --ignore-scripts --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
