#!/usr/bin/env bash
# Checks, before a test runner starts, that the programs it spawns are here; each argument is
# "program:package". A missing one stops the run at once with one sentence naming both, rather
# than as many failures deep inside the tests.
set -euo pipefail
for pair in "$@"; do
  program=${pair%%:*}
  package=${pair#*:}
  if ! command -v "$program" >/dev/null 2>&1 && [[ ! -x $program ]]; then
    echo "The tests need $program, which the Debian package $package brings: run tools/install-deps.sh (or apt-get install $package)." >&2
    exit 1
  fi
done
