#!/usr/bin/env bash
# Installs Tolvane as a user would and checks what lands: `cmake --install` under a prefix, and the
# Debian package CPack makes, unpacked into a temporary root with dpkg -x. The desktop entry and the
# AppStream metadata pass their validators, every icon size is there at its size, the package depends
# on runtime packages only, and the installed binary starts.
#
# usage: tests/package/run.sh [build directory]
set -euo pipefail
"$(dirname "$0")/../need.sh" cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev desktop-file-validate:desktop-file-utils \
  appstreamcli:appstream
build=$(realpath "${1:-build}")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

id=app.tolvane.Tolvane
version=$("$build/tolvane" --version | awk '{print $2}')
sizes=(16 24 32 48 64 128 256 512)
files=(bin/tolvane share/applications/$id.desktop share/metainfo/$id.metainfo.xml
       share/icons/hicolor/scalable/apps/$id.svg)
for s in "${sizes[@]}"; do files+=("share/icons/hicolor/${s}x$s/apps/$id.png"); done

# A PNG's width and height, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }

# Checks one installed tree under $1.
check_tree() {
  local top=$1 what=$2 f s
  for f in "${files[@]}"; do [[ -s $top/$f ]] || fail "$what lacks $f"; done
  for s in "${sizes[@]}"; do
    f=$top/share/icons/hicolor/${s}x$s/apps/$id.png
    [[ -s $f && $(png_size "$f") == "${s}x$s" ]] || fail "$what: the ${s}px icon is $( [[ -s $f ]] && png_size "$f" || echo missing)"
  done
  desktop-file-validate "$top/share/applications/$id.desktop" || fail "$what: desktop-file-validate"
  appstreamcli validate --no-net --pedantic "$top/share/metainfo/$id.metainfo.xml" >"$root/appstream.log" 2>&1 ||
    { cat "$root/appstream.log" >&2; fail "$what: appstreamcli validate"; }
  grep -q "<release version=\"$version\"" "$top/share/metainfo/$id.metainfo.xml" || fail "$what: the metadata's release is not $version"
  [[ $("$top/bin/tolvane" --version) == "tolvane $version" ]] || fail "$what: the installed binary's --version"
  pass "$what"
}

cmake --install "$build" --prefix "$root/prefix" >/dev/null
check_tree "$root/prefix" "cmake --install under a prefix"

(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/tolvane_${version}_amd64.deb
[[ -f $deb ]] || { fail "no $deb"; exit 1; }
dpkg-deb -x "$deb" "$root/deb"
check_tree "$root/deb/usr" "the Debian package, unpacked"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libgtk-4-1 libwebkitgtk-6.0-4 libbrotli1; do
  [[ $depends == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
[[ $depends != *-dev* ]] || fail "the package depends on a -dev package: $depends"
[[ $(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ') == "Package: tolvane Version: $version Architecture: amd64 " ]] ||
  fail "the package's name, version or architecture: $(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')"
pass "the package's fields and dependencies ($depends)"

((failures == 0)) || { echo "$failures packaging check(s) failed" >&2; exit 1; }
