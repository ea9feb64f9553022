#!/usr/bin/env bash
# The app's speech recognizer on everyday phrases spoken by flite's voices: per phrase,
# what was heard, the word error rate and the CPU time per second of audio; with the
# commands' grammar beside the general model (as the app listens), then the general
# model alone; then the main thread's longest stall while the recognizer works. Prints
# figures; never fails on them.
#
# usage: bench/speech.sh [build/tolvane]
set -euo pipefail
build=$(dirname "${1:-build/tolvane}")
cd "$(dirname "$0")/.."
ninja -C "$build" speech_bench stall_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The grammar the page sends, in part: its commands with places, sites and numbers.
cat > "$work/grammar.json" <<'JSON'
{"phrases": ["play some music", "play some piano", "stop the music", "close it", "turn it up", "turn it down",
  "what's the weather", "what's the weather in <place>", "what's the weather in <place> tomorrow",
  "will it rain tomorrow", "show me a map of <place>", "where is <place>", "directions to <place>",
  "set a timer for <number> minutes", "set a timer", "what's the news", "open <site>", "go to <site>",
  "make the text bigger", "make the text smaller", "show my messages", "open my packing list", "hello",
  "what can you do", "how are you", "who are you"],
 "slots": {"place": ["singapore", "london", "new york", "tokyo", "paris", "sydney", "rome", "berlin", "madrid",
   "lisbon", "dublin", "amsterdam", "vienna", "oslo", "toronto", "chicago", "melbourne"],
   "site": ["google", "youtube", "gmail", "facebook", "instagram", "netflix", "wikipedia"],
   "number": ["two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "fifteen", "twenty", "thirty"]}}
JSON

phrases=(
  "play some music" "what's the weather in london" "set a timer for ten minutes" "open youtube"
  "turn it down" "show me a map of tokyo" "what's the news" "make the text bigger" "close it"
  "will it rain tomorrow"
  "tell me about the history of volcanoes" "how tall is mount everest" "write a short poem about the sea"
)
: > "$work/phrases.tsv"
i=0
for voice in slt rms awb; do
  for phrase in "${phrases[@]}"; do
    file=$(printf '%s%02d.wav' "$voice" $i)
    flite -voice "$voice" -t "$phrase" -o "$work/$file"
    printf '%s\t%s\n' "$file" "$phrase" >> "$work/phrases.tsv"
    i=$((i + 1))
  done
done
"$build/speech_bench" "$work"

# The main thread while the recognizer works: a long utterance that never falls silent (numbers read on
# without a pause), stopped in its middle, and the costliest grammar the page may send.
echo
flite -voice slt -t "$(seq 1 45 | tr '\n' ' ')" -o "$work/long.wav"
"$build/stall_bench" "$work/long.wav"
