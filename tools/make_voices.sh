#!/usr/bin/env bash
# Speaks the voice clips of the voice queue with espeak-ng and shapes them with sox (16 kHz
# mono 16-bit WAV, leading and trailing silence trimmed, peaks at -3 dB, no dither so the
# output repeats byte for byte). Run once; the WAVs are committed:
#   tools/make_voices.sh assets/voice
# Needs the Debian packages espeak-ng and sox (apt-get install espeak-ng sox).
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: make_voices.sh <output folder>" >&2
  exit 2
fi
out=$1
for tool in espeak-ng sox; do
  command -v "$tool" >/dev/null || { echo "make_voices.sh: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name|words: a greeting, a cheer for a shot, a farewell.
clips=(
  "hello|Hello!"
  "nice_shot|Nice shot!"
  "see_you|See you!"
)
for entry in "${clips[@]}"; do
  name=${entry%%|*}
  words=${entry#*|}
  # A lighter, slightly quicker female voice with a little lift in pitch.
  espeak-ng -v en-us+f3 -s 165 -p 60 -w "$work/$name.wav" "$words"
  sox -D "$work/$name.wav" "$work/$name.trim.wav" \
    silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse
  # A second pass: the fade-out needs the length that trimming leaves unknown.
  sox -D "$work/$name.trim.wav" -r 16000 -c 1 -b 16 "$out/$name.wav" \
    fade t 0.005 -0 0.02 norm -3
  echo "wrote $out/$name.wav ($(soxi -D "$out/$name.wav") s)"
done
