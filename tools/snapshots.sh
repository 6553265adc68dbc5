#!/usr/bin/env bash
# Writes new reference pictures for the control snapshot tests into
# tests/data/snapshots, from the artwork the build generates: run it after
# changing the artwork on purpose, look at the pictures, and commit them.
# Builds build/ (set up by tools/setup.sh) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/tests/data/snapshots"

cmake --build "$root/build" --parallel 8 --target editor_tests
mkdir -p "$out"
ORVESSA_UPDATE_SNAPSHOTS="$out" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$root/build/tests/editor_tests" --gtest_filter='ControlSnapshots.*'
echo "snapshots: references written to $out"
