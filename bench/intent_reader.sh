#!/usr/bin/env bash
# The written answers' intent reader: its accuracy on the part of the corpora kept apart from its training
# (trained again here, with the same seed, writing nothing) and on each corpus left out in turn (trained on the
# other two), then its time per request and its size.
# The corpora are not part of the repository: CORPORA names their folder (by default the shared one beside
# the checkout).
#
# usage: bench/intent_reader.sh [build/tolvane]   (the build is not needed)
set -euo pipefail
cd "$(dirname "$0")/.."
corpora=${CORPORA:-../shared/corpora}
if [[ ! -f $corpora/everyday-requests.json ]]; then
  echo "  (no corpora in $corpora: set CORPORA to their folder)"
  exit 0
fi
node tools/train-intents.mjs "$corpora" --check
node bench/intent-reader.mjs "$corpora"
