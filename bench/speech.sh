#!/usr/bin/env bash
# The app's speech recognizer on everyday phrases from synthetic voices: per phrase, what
# was heard, the word error rate and the CPU time per second of audio; with the commands'
# grammar beside the general model (as the app listens), then the general model alone;
# then the main thread's longest stall while the recognizer works. Three sets: the
# commands in flite's three voices ("bench"), the same commands and a few more in voices
# none of this was tuned on ("held-out": flite's others, slower, faster, higher, lower,
# espeak-ng, festival), and free speech that is no command ("free", where a command heard
# is a false one). Prints figures; never fails on them.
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

commands=(
  "play some music" "what's the weather in london" "set a timer for ten minutes" "open youtube"
  "turn it down" "show me a map of tokyo" "what's the news" "make the text bigger" "close it"
  "will it rain tomorrow"
)
more_commands=(
  "stop the music" "directions to paris" "set a timer for fifteen minutes" "go to wikipedia" "turn it up"
  "what's the weather in new york tomorrow" "show my messages" "who are you"
)
free=(
  "tell me about the history of volcanoes" "how tall is mount everest" "write a short poem about the sea"
  "what's the tallest mountain in africa" "write my sister a birthday message" "who wrote pride and prejudice"
  "explain how a rainbow forms" "what should i cook for dinner tonight" "tell me a joke" "thank you"
  "what time is it" "open the window" "turn on the lights" "call my mother" "good night"
  "how do airplanes stay in the air" "remind me to buy milk" "play chess with me" "what is the capital of spain"
  "close the door"
)

# Voices: a name, then the command that speaks its text ($1) into a file ($2).
flite_voice() { flite -voice "$1" "${@:4}" -t "$2" -o "$3"; }
declare -A say=(
  [slt]='flite_voice slt "$1" "$2"'
  [rms]='flite_voice rms "$1" "$2"'
  [awb]='flite_voice awb "$1" "$2"'
  [kal]='flite_voice kal "$1" "$2"'
  [kal16]='flite_voice kal16 "$1" "$2"'
  [slt-slow-high]='flite_voice slt "$1" "$2" --setf duration_stretch=1.3 --setf int_f0_target_mean=220'
  [rms-fast-low]='flite_voice rms "$1" "$2" --setf duration_stretch=0.8 --setf int_f0_target_mean=85'
  [awb-slow]='flite_voice awb "$1" "$2" --setf duration_stretch=1.25'
  [espeak-us]='espeak-ng -v en-us -w "$2" "$1"'
  [espeak-gb-slow]='espeak-ng -v en-gb -s 140 -p 35 -w "$2" "$1"'
  [festival-ked]='echo "$1" | text2wave -eval "(voice_ked_diphone)" -o "$2"'
  [festival-slt-hts]='echo "$1" | text2wave -eval "(voice_cmu_us_slt_arctic_hts)" -o "$2"'
)
bench_voices=(slt rms awb)
held_out_voices=(kal kal16 slt-slow-high rms-fast-low awb-slow espeak-us espeak-gb-slow festival-ked festival-slt-hts)
free_voices=(slt rms awb kal16 espeak-us festival-ked)
# The voices the machine lacks (espeak-ng, festival: `tools/install-deps.sh bench`) are left out, and said so.
usable() {
  for voice in "$@"; do
    case $voice in
      espeak-*) command -v espeak-ng >/dev/null || { echo "no espeak-ng: $voice left out" >&2; continue; } ;;
      festival-*) command -v text2wave >/dev/null || { echo "no festival: $voice left out" >&2; continue; } ;;
    esac
    echo "$voice"
  done
}

: > "$work/phrases.tsv"
i=0
# speak SET VOICES... -- PHRASES...
speak() {
  local set=$1 voices=() phrase voice file
  shift
  while [[ $1 != -- ]]; do voices+=("$1"); shift; done
  shift
  for voice in $(usable "${voices[@]}"); do
    for phrase in "$@"; do
      file=$(printf '%s-%03d.wav' "$voice" $i)
      eval "speak_one() { ${say[$voice]}; }"
      speak_one "$phrase" "$work/$file" >/dev/null 2>&1
      printf '%s\t%s\t%s\n' "$file" "$phrase" "$set" >> "$work/phrases.tsv"
      i=$((i + 1))
    done
  done
}
speak bench "${bench_voices[@]}" -- "${commands[@]}"
speak held-out "${held_out_voices[@]}" -- "${commands[@]}" "${more_commands[@]}"
speak free "${free_voices[@]}" -- "${free[@]}"
"$build/speech_bench" "$work"

# The main thread while the recognizer works: a long utterance that never falls silent (numbers read on
# without a pause), stopped in its middle, and the costliest grammar the page may send.
echo
flite -voice slt -t "$(seq 1 45 | tr '\n' ' ')" -o "$work/long.wav"
"$build/stall_bench" "$work/long.wav"
