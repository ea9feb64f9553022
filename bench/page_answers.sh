#!/usr/bin/env bash
# The written answers on everyday requests: per intent, how many get the right kind of answer and how
# many fall to the generic note, for all requests and for the held-out fifth. The corpus is not part of
# the repository: CORPUS names it (by default the shared corpora beside the checkout).
#
# usage: bench/page_answers.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
cd "$(dirname "$0")/.."
corpus=${CORPUS:-../shared/corpora/everyday-requests.json}
if [[ ! -f $corpus ]]; then
  echo "  (no corpus at $corpus: set CORPUS to the everyday requests' JSON file)"
  exit 0
fi
node bench/page-answers.mjs "$bin" "$corpus"
