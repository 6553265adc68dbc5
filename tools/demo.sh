#!/usr/bin/env bash
# Sets up and builds everything (the engine, its tools, the Linux VST3 and
# VST2 plug-ins and the four Windows libraries), then renders a short demo
# sound through the effect at its default settings: demo/input.wav (made
# here with sox: three plucked strings at -12 dBFS) becomes demo/output.wav.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"

mkdir -p "$root/demo"
sox -n -r 48000 -b 24 "$root/demo/input.wav" synth 4 pluck A2 pluck E3 pluck A3 fade 0 4 0.5 \
    remix 1,2,3 1,2,3 gain -n -12
"$root/build/tools/orvessa-render" --stats "$root/demo/input.wav" "$root/demo/output.wav"
echo "demo: rendered demo/output.wav from demo/input.wav"
find "$root/build/builds" -maxdepth 4 \( -name 'Orvessa.vst3' -o -name 'Orvessa.so' \) -printf 'plug-in: %P\n' 2>/dev/null || true
find "$root/build-windows/deliverables" -type f -printf 'Windows plug-in: build-windows/deliverables/%P\n' 2>/dev/null | sort || true
