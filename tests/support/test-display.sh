#!/bin/sh
# The virtual X display of CTest's window tests (the fixture "test_display"
# in tests/CMakeLists.txt):
#
#   test-display.sh start FILE    before the first window test
#   test-display.sh stop FILE     after the last one
#
# With DISPLAY set (tools/test.sh runs CTest on a virtual display of its
# own, a developer may give a display) the tests use that one and nothing is
# started. Otherwise start runs an Xvfb server on a display number the server
# picks itself (-displayfd, so that runs side by side never collide), detached
# from CTest, and writes "NUMBER PID" into FILE once the server is ready; the
# test programs read it when they find no DISPLAY (ORVESSA_TEST_DISPLAY_FILE,
# tests/support/GuiTestMain.cpp). stop ends that server and removes FILE. A
# server that an interrupted run left behind in FILE is ended by the next
# start.
set -eu

if [ $# -ne 2 ] || { [ "$1" != start ] && [ "$1" != stop ]; }; then
    echo "usage: test-display.sh start|stop FILE" >&2
    exit 2
fi
file=$2

# Ends the server FILE names, when it still runs.
stop_server() {
    [ -f "$file" ] || return 0
    pid=$(cut -d ' ' -f 2 "$file")
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
        kill "$pid" 2>/dev/null || true
        waited=0
        while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
            sleep 0.05
            waited=$((waited + 1))
        done
    fi
    rm -f "$file"
}

if [ "$1" = stop ]; then
    stop_server
    exit 0
fi

stop_server
if [ -n "${DISPLAY:-}" ]; then
    echo "test-display: the tests use DISPLAY=$DISPLAY"
    exit 0
fi
number=$file.number
rm -f "$number"
: >"$number"
# Detached, with no descriptor of CTest's: CTest waits for the output of a
# test until every process holding it has gone.
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" </dev/null >"$file.log" 2>&1 &
pid=$!
waited=0
while [ ! -s "$number" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 1000 ]; then
        echo "test-display: Xvfb did not start:" >&2
        cat "$file.log" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep 0.01
    waited=$((waited + 1))
done
echo "$(head -n 1 "$number") $pid" >"$file"
rm -f "$number"
echo "test-display: started Xvfb on :$(cut -d ' ' -f 1 "$file") (process $pid)"
