#!/usr/bin/env bash
# Writes docs/screenshots/window.png: the editor at default settings, opened
# through the project's own host (orvessa-screenshot) from the built VST3 on a
# virtual display, with the generated artwork and a fresh home folder. The
# README and the user manual show it. Run after a change of the window's look,
# look at the picture, and commit it. Builds build/ (tools/setup.sh) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake --build "$root/build" --parallel 8 --target orvessa-screenshot Orvessa_VST3 orvessa_artwork
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data/Kavoro/Orvessa" "$scratch/home"
ln -s "$root/build/gui" "$scratch/data/Kavoro/Orvessa/gui"
mkdir -p "$root/docs/screenshots"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS="$scratch/none" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$root/build/tools/orvessa-screenshot" "$root/build/builds/Orvessa_artefacts/Release/VST3/Orvessa.vst3" \
    "$root/docs/screenshots/window.png"
