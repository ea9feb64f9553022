#!/usr/bin/env bash
# The written answers on everyday requests: per intent, how many get the right kind of answer and how
# many fall to the generic note, for all requests and for the held-out fifth. Then each corpus left out in
# turn: read by the reader trained on the other two (the rules are the page's own). The corpora are not part
# of the repository: CORPORA names their folder (by default the shared one beside the checkout). EVERY=N
# types only every Nth request of each (a quicker sample on a busy machine).
#
# usage: bench/page_answers.sh [build/tolvane]
set -euo pipefail
bin=${1:-build/tolvane}
cd "$(dirname "$0")/.."
corpora=${CORPORA:-../shared/corpora}
everyday=$corpora/everyday-requests.json
if [[ ! -f $everyday ]]; then
  echo "  (no corpora in $corpora: set CORPORA to their folder)"
  exit 0
fi
sample=(--every "${EVERY:-1}")
node bench/page-answers.mjs "$bin" "$everyday" "${sample[@]}"

folds=$(mktemp -d)
trap 'rm -rf "$folds"' EXIT
# Each corpus with the one it must not count twice: the all-intents corpus holds the everyday one.
for pair in everyday-requests.json: requests-all-intents.json:everyday-requests.json requests-third-crowd.json:; do
  corpus=${pair%%:*} less=${pair#*:}
  [[ -f $corpora/$corpus ]] || continue
  node tools/train-intents.mjs "$corpora" --leave-out "$corpus" --out "$folds/$corpus" >/dev/null
  echo
  echo "== Left out: $corpus"
  node bench/page-answers.mjs "$bin" "$corpora/$corpus" --weights "$folds/$corpus" \
    ${less:+--without "$corpora/$less"} "${sample[@]}"
done
