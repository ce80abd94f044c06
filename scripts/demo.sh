#!/usr/bin/env bash
# Renders the demo: a music bed ducked under a spoken voice.
# usage: demo.sh [nadrel-render] [nadrel-demo-material] [output folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
render="${1:-$root/build/tools/render/nadrel-render}"
material="${2:-$root/build/tools/demo/nadrel-demo-material}"
out="${3:-$root/demo}"

mkdir -p "$out"
espeak-ng -v en-gb -s 150 -w "$out/phrase1.wav" "The track steps back while I am speaking, and comes forward again when I stop."
espeak-ng -v en-gb -s 150 -w "$out/phrase2.wav" "Listen to the room it walks into, and how the tail rings out."
"$material" "$out" "$out/phrase1.wav" "$out/phrase2.wav"
rm -f "$out/phrase1.wav" "$out/phrase2.wav"

"$render" "$out/bed.wav" --sidechain "$out/voice.wav" -o "$out/bed-nadrel.wav" --readings "$out/readings.csv"
"$material" --report "$out/bed.wav" "$out/bed-nadrel.wav" "$out/voice.wav"

echo "demo: listen to $out/bed-nadrel.wav (bed alone: $out/bed.wav, voice: $out/voice.wav; readings: $out/readings.csv)"
