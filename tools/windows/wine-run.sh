#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests of the Windows builds (their
# CTest emulator):
#
#   tools/windows/wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# PREFIX is the Wine prefix that tools/windows/build.sh set up. The program
# runs in a copy of it made for this run (hard links where the file system
# has them, so it costs no room and a few milliseconds): what the program
# writes into the user's profile (the product's preferences and log in the
# application-data folder, temporary files) is its own and goes with the
# copy, and runs in parallel never share a Wine session, which would give
# them one user profile. The copy lives in a temporary folder beside PREFIX
# and is removed afterwards, with every process Wine started for the run.
# Wine's own messages are off; no display is used unless ORVESSA_WINE_DISPLAY
# is set (the editor's test), which keeps $DISPLAY; ORVESSA_WINE_APPDATA
# moves the user's application-data folder for the run (below). The exit
# status is the program's.
set -euo pipefail

if (($# < 2)); then
    echo "usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
template=$(cd "$1" 2>/dev/null && pwd) || template=$1
shift
if [ ! -f "$template/system.reg" ]; then
    echo "wine-run: no Wine prefix at $template (tools/windows/build.sh --tests sets it up)" >&2
    exit 2
fi

run=$(mktemp -d "$(dirname "$template")/wine-run-XXXXXX")
cleanup() {
    WINEPREFIX="$run/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cp -al "$template" "$run/prefix" 2>/dev/null || { rm -rf "$run/prefix" && cp -a "$template" "$run/prefix"; }
# Wine rewrites its registry files in place: those are real copies.
for hive in "$template"/*.reg; do
    rm "$run/prefix/${hive##*/}"
    cp -p "$hive" "$run/prefix/"
done

export WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" ORVESSA_WINE_TEST_RUN=1
if [ -z "${ORVESSA_WINE_DISPLAY:-}" ]; then
    unset DISPLAY
fi
unset WAYLAND_DISPLAY
# ORVESSA_WINE_APPDATA, when set, is where the user's application-data folder
# (%APPDATA%) lies in this run: a Windows path, %USERPROFILE% allowed. The
# shell reads it from the registry of the copy, and the session after this
# one gives the program the matching APPDATA variable. Wine reads the text
# in the Unix locale's character set: a name outside ASCII needs a UTF-8 one.
if [ -n "${ORVESSA_WINE_APPDATA:-}" ]; then
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
        /v AppData /t REG_EXPAND_SZ /d "$ORVESSA_WINE_APPDATA" /f >/dev/null
    wineserver --wait
fi
status=0
wine "$@" || status=$?
exit "$status"
