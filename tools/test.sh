#!/usr/bin/env bash
# Sets up, builds and runs every test: the Release build's CTest suite, the
# Windows builds' suites under Wine (both architectures), the engine's tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer, and a bounded run of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
((jobs > 8)) && jobs=8

# Runs a command with a virtual X display of its own (the editor tests open
# windows).
with_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
}

"$root/tools/setup.sh"
with_display ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# The Windows libraries and the test programs of both architectures, run
# under Wine.
"$root/tools/windows/build.sh" --tests
for arch in x86_64 i686; do
    with_display ctest --test-dir "$root/build-windows/$arch" --output-on-failure -j "$jobs"
done

# Everything that builds without JUCE, once per sanitizer set.
for cfg in "asan:address,undefined" "tsan:thread"; do
    name=${cfg%%:*}
    sanitizers=${cfg#*:}
    cmake -S "$root" -B "$root/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVESSA_WITHOUT_JUCE=ON -DORVESSA_SANITIZE="$sanitizers" >/dev/null
    cmake --build "$root/build-$name" --parallel "$jobs"
    ctest --test-dir "$root/build-$name" --output-on-failure -j "$jobs"
done
"$root/tools/fuzz.sh" 60
