#!/usr/bin/env bash
# Sets up, builds and runs every test, step by step, printing each step's
# time:
#   1. the Release build's CTest suite (with the engine tests under valgrind's
#      memcheck);
#   2. the third-party validators on both plug-ins: Steinberg's validator in
#      extensive mode on the VST3, pluginval and pluginval-extra at
#      strictness 10 on the VST3 and the VST2 (under a virtual display);
#   3. the Windows builds' suites under Wine (both architectures);
#   4. the JUCE-free tests again under AddressSanitizer +
#      UndefinedBehaviorSanitizer and under ThreadSanitizer;
#   5. the JUCE-side test programs (processor, editor, hosted plug-ins and
#      editor, rendering)
#      under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded
#      ones under ThreadSanitizer (build-juce-asan/, build-juce-tsan/);
#   6. the JUCE-side test programs in a Debug build, where JUCE's own
#      assertions are checked and each that fails fails its test
#      (build-juce-debug/);
#   7. a bounded run of every fuzz target.
# Any failure ends the run with a non-zero status.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
((jobs > 8)) && jobs=8

# The JUCE-side test programs of each sanitizer configuration: one line adds
# a program (a GoogleTest executable under tests/ of the build).
juce_asan_tests=(
    plugin_tests
    editor_tests
    host_tests
    hosted_editor_tests
    render_tests
)
# The threaded ones: automation while another thread writes, re-creation,
# the shared services, the parameter notifier's timer, the editor's timers
# and meter polling while the effect is re-created. (The hosted editor tests
# are left out: their waits of a few seconds for a window to be drawn are
# too short for a plug-in slowed down as much as ThreadSanitizer slows it.)
juce_tsan_tests=(
    plugin_tests
    editor_tests
    host_tests
)
# The Debug build's: every JUCE-side program.
juce_debug_tests=(
    plugin_tests
    editor_tests
    host_tests
    hosted_editor_tests
    render_tests
    log_init_tests
)

# with_display COMMAND...: runs COMMAND (a program or a function of this
# script) with a virtual X display of its own: an Xvfb server on a display
# number it picks itself (-displayfd, so runs side by side never collide),
# ended when COMMAND ends. COMMAND's status is the function's.
display_server=
with_display() {
    local number=$scratch/display.$BASHPID.$RANDOM
    : >"$number"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >"$number.log" 2>&1 &
    display_server=$!
    local waited=0
    while [ ! -s "$number" ]; do
        if ! kill -0 "$display_server" 2>/dev/null || ((waited++ > 1000)); then
            echo "test.sh: Xvfb did not start:" >&2
            cat "$number.log" >&2
            return 1
        fi
        sleep 0.01
    done
    local status=0
    # In the background, so that COMMAND runs with errexit as everywhere else.
    DISPLAY=:$(head -n 1 "$number") "$@" &
    wait $! || status=$?
    kill "$display_server" 2>/dev/null || true
    wait "$display_server" 2>/dev/null || true
    display_server=
    return "$status"
}

# step NAME COMMAND...: runs COMMAND and prints how long it took.
step() {
    local name=$1 start=$SECONDS
    shift
    echo "test.sh: $name"
    "$@"
    echo "test.sh: $name: done in $((SECONDS - start)) s"
}

# The validators are prebuilt outside the repository, beside its folder
# (../shared/tools/validators); a clone elsewhere finds them in /work/shared.
validators=
for dir in "$root/../shared/tools/validators" /work/shared/tools/validators; do
    if [ -x "$dir/pluginval" ] && [ -x "$dir/validator" ]; then
        validators=$(cd "$dir" && pwd)
        break
    fi
done
if [ -z "$validators" ]; then
    echo "test.sh: no validators (pluginval, validator) in $root/../shared/tools/validators" \
        "or /work/shared/tools/validators" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'if [ -n "$display_server" ]; then kill "$display_server" 2>/dev/null || true; fi; rm -rf "$scratch"' EXIT

# The editor tests open windows.
release_tests() {
    with_display ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
}

# validate: every validator on the plug-ins of the Release build; the logs
# stay in build/validation/.
validate() {
    local out=$root/build/validation
    local vst3=$root/build/builds/Orvessa_artefacts/Release/VST3/Orvessa.vst3
    local vst2=$root/build/builds/Orvessa_artefacts/Release/VST/Orvessa.so
    rm -rf "$out"
    mkdir -p "$out"

    if ! "$validators/validator" -e "$vst3" >"$out/validator-VST3.txt" 2>&1 \
        || ! grep -qE 'Result: [0-9]+ tests passed, 0 tests failed' "$out/validator-VST3.txt"; then
        grep -E -B 2 -A 8 '\[(Failed|Error)\]|ERROR' "$out/validator-VST3.txt" | head -n 80 >&2 \
            || tail -n 40 "$out/validator-VST3.txt" >&2
        echo "test.sh: validator -e failed on the VST3; log in $out/validator-VST3.txt" >&2
        return 1
    fi
    echo "validator -e VST3: $(grep -oE '[0-9]+ tests passed, [0-9]+ tests failed' "$out/validator-VST3.txt")"

    # The editor finds its images through the XDG data folders: the build's
    # own, in a data home of the validators' own.
    mkdir -p "$scratch/validators-data/Kavoro/Orvessa"
    ln -sfn "$root/build/gui" "$scratch/validators-data/Kavoro/Orvessa/gui"
    # pluginval-extra's allocation test fails on the VST3 for JUCE 7.0.5's
    # own VST3 wrapper alone: JuceVST3Component::processAudio copies a channel
    # mapping holding a std::vector on every block (4 bytes). The VST2 runs
    # it; the plug-in's own code allocates nothing on the audio thread (the
    # engine's benchmark and the processor tests check that too).
    printf '%s\n' "Allocations during process" >"$scratch/pluginval-extra-VST3.disabled"

    # The four pluginval runs side by side, each with its own display and home.
    local validator format plugin pids=() runs=()
    for validator in pluginval pluginval-extra; do
        for format in VST3 VST2; do
            plugin=$vst3
            [ "$format" = VST2 ] && plugin=$vst2
            local run=$validator-$format
            local disabled=()
            [ -f "$scratch/$run.disabled" ] && disabled=(--disabled-tests "$scratch/$run.disabled")
            mkdir -p "$scratch/$run" "$out/$run"
            # A home of its own: the plug-in writes its preferences there.
            HOME=$scratch/$run XDG_DATA_HOME=$scratch/validators-data \
                with_display "$validators/$validator" --strictness-level 10 \
                --timeout-ms 120000 --vst3validator "$validators/validator" --output-dir "$out/$run" \
                "${disabled[@]}" "$plugin" >"$out/$run.txt" 2>&1 &
            pids+=($!)
            runs+=("$run")
        done
    done
    local i status failed=0
    for i in "${!runs[@]}"; do
        status=0
        wait "${pids[$i]}" || status=$?
        local log=$out/${runs[$i]}.txt
        if ((status != 0)) || [ "$(tail -n 1 "$log")" != SUCCESS ]; then
            grep -E -B 4 -A 12 '!!!|FAILED|\*\*\*' "$log" | head -n 80 >&2 || tail -n 40 "$log" >&2
            echo "test.sh: ${runs[$i]%-*} failed on the ${runs[$i]##*-}; log in $log" >&2
            failed=1
        else
            echo "${runs[$i]%-*} strictness 10 ${runs[$i]##*-}: SUCCESS," \
                "$(grep -c '^Starting tests in: ' "$log") test groups"
        fi
    done
    return "$failed"
}

# The Windows libraries and the test programs of both architectures, run
# under Wine.
windows_tests() {
    "$root/tools/windows/build.sh" --tests
    local arch
    for arch in x86_64 i686; do
        with_display ctest --test-dir "$root/build-windows/$arch" --output-on-failure -j "$jobs"
    done
}

# juce_free_sanitized NAME SANITIZERS: everything that builds without JUCE.
juce_free_sanitized() {
    local dir=$root/build-$1
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVESSA_WITHOUT_JUCE=ON -DORVESSA_SANITIZE="$2" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# run_shards DIR SHARDS PROGRAM...: every program of DIR/tests in SHARDS
# GoogleTest shards, all side by side, each on a virtual display of its own
# (the keyboard focus is a display's: two editor shards on one would take it
# from each other); each shard's log and exit status go to
# DIR/run/PROGRAM-SHARD.txt(.status).
run_shards() {
    local dir=$1 shards=$2
    shift 2
    local program shard
    for program in "$@"; do
        for ((shard = 0; shard < shards; ++shard)); do
            (
                log=$dir/run/$program-$shard.txt
                status=0
                GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard TMPDIR=$scratch \
                    with_display "$dir/tests/$program" --gtest_brief=1 >"$log" 2>&1 || status=$?
                echo "$status" >"$log.status"
            ) &
        done
    done
    wait
}

# juce_build DIR CMAKE_OPTION... -- PROGRAM...: configures DIR with the
# options and builds the test programs with JUCE there (the plug-ins and
# tools they load with them).
juce_build() {
    local dir=$1 options=()
    shift
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
    cmake --build "$dir" --target "$@" --parallel "$jobs"
}

# juce_run DIR WHAT PROGRAM...: runs each program of DIR/tests in shards side
# by side. A shard's log stays in DIR/run/ and is shown when it fails.
juce_run() {
    local dir=$1 what=$2
    shift 2
    local shards=$(((jobs + $# - 1) / $#))
    rm -rf "$dir/run"
    mkdir -p "$dir/run"
    run_shards "$dir" "$shards" "$@"
    local program shard log failed=0 logs=()
    for program in "$@"; do
        for ((shard = 0; shard < shards; ++shard)); do
            logs+=("$dir/run/$program-$shard.txt")
        done
    done
    for log in "${logs[@]}"; do
        # A sanitizer report that did not end the program still fails it.
        if [ "$(cat "$log.status")" != 0 ] \
            || grep -qE 'ERROR: [A-Za-z]*Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$log"; then
            failed=1
            echo "test.sh: $(basename "$log" .txt) failed $what:" >&2
            grep -E -A 40 'Sanitizer|runtime error:|\[  FAILED  \]|Failure|JUCE assertion' "$log" | head -n 120 >&2 \
                || tail -n 40 "$log" >&2
        fi
    done
    ((failed == 0)) || return 1
    echo "$* $what: passed ($shards shards each)"
}

# juce_sanitized NAME SANITIZERS PROGRAM...: the test programs with JUCE
# built with the sanitizers in build-juce-NAME, and run.
juce_sanitized() {
    local name=$1 sanitizers=$2
    shift 2
    local dir=$root/build-juce-$name
    juce_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_SANITIZE="$sanitizers" -- "$@"

    # Races inside JUCE's plug-in wrappers and its VST3 host, between a
    # plug-in's own message thread and the host's threads, are suppressed
    # (tests/support/juce-tsan.supp names them); every other report fails.
    local -x TSAN_OPTIONS="suppressions=$root/tests/support/juce-tsan.supp"
    local -x LSAN_OPTIONS="suppressions=$root/tests/support/juce-lsan.supp"
    local -x UBSAN_OPTIONS=print_stacktrace=1
    juce_run "$dir" "under $sanitizers" "$@"
}

# juce_debug PROGRAM...: the test programs with JUCE built Debug (without
# optimisation, JUCE's assertions on and logged: tests/support/
# JuceAssertions.h) in build-juce-debug, and run.
juce_debug() {
    local dir=$root/build-juce-debug
    juce_build "$dir" -DCMAKE_BUILD_TYPE=Debug -- "$@"
    juce_run "$dir" "in the Debug build" "$@"
}

step "setup and Release build" "$root/tools/setup.sh"
step "Release tests" release_tests
step "validators" validate
step "Windows builds' tests under Wine" windows_tests
step "JUCE-free tests under ASan+UBSan" juce_free_sanitized asan address,undefined
step "JUCE-free tests under TSan" juce_free_sanitized tsan thread
step "JUCE-side tests under ASan+UBSan" juce_sanitized asan address,undefined "${juce_asan_tests[@]}"
step "JUCE-side threaded tests under TSan" juce_sanitized tsan thread "${juce_tsan_tests[@]}"
step "JUCE-side tests in the Debug build" juce_debug "${juce_debug_tests[@]}"
step "fuzzing" "$root/tools/fuzz.sh" 60
