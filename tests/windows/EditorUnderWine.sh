#!/usr/bin/env bash
# The editor of a Windows library under Wine on the display: opened and closed
# five times by the Windows orvessa-open-editor; while the first window is up
# the Linux orvessa-xcapture reads the screen, which must show the window as
# the Linux build draws it (the reference picture), within a few levels.
#
# Except the preset name: the menu bar shows it at its first tick, 100 ms
# after the window's first paint, and JUCE 7's Windows windows repaint only
# at a display's vertical blank (DXGI's WaitForVBlank), which Wine does not
# give on a virtual X server; under Wine every later change of the window
# stays undrawn until the window system asks for a whole paint. On Windows
# the name shows as on Linux.
#
#   EditorUnderWine.sh RUNNER PREFIX OPEN_EDITOR PLUGIN XCAPTURE REFERENCE OUT.png
#
# OUT.png keeps what the screen showed. Needs $DISPLAY.
set -euo pipefail
runner=$1 prefix=$2 open_editor=$3 plugin=$4 xcapture=$5 reference=$6 out=$7
if [ -z "${DISPLAY:-}" ]; then
    echo "EditorUnderWine: needs a display (tools/test.sh gives the Windows tests a virtual one)" >&2
    exit 1
fi
markers=$(mktemp -d)
trap 'rm -rf "$markers"' EXIT
ORVESSA_WINE_DISPLAY=1 "$runner" "$prefix" "$open_editor" "$plugin" 5 1500 "$markers" &
editor=$!
for ((i = 0; i < 600; ++i)); do
    if [ -e "$markers/open-1" ] || ! kill -0 "$editor" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ ! -e "$markers/open-1" ]; then
    wait "$editor" || true
    echo "EditorUnderWine: the editor's window never came up" >&2
    exit 1
fi
# The window has its size; give it a moment to draw.
sleep 0.5
captured=0
"$xcapture" 0 0 728 300 "$out" "$reference" 3 215 10 174 16 || captured=$?
status=0
wait "$editor" || status=$?
if ((status != 0)); then
    echo "EditorUnderWine: orvessa-open-editor ended with $status" >&2
    exit 1
fi
if ((captured != 0)); then
    echo "EditorUnderWine: the screen differs from the window's picture (kept in $out)" >&2
    exit 1
fi
