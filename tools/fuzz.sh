#!/usr/bin/env bash
# Builds every libFuzzer target (clang, AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) over a
# scratch copy of its seed corpus, at most FUZZ_PARALLEL (default 4) targets
# at a time. The JUCE-free targets build in build-fuzz/ (configured with
# ORVESSA_WITHOUT_JUCE); those that need JUCE in build-fuzz-juce/, which
# builds nothing else. The repository's corpora are only read. Each target's
# log, grown corpus and any input that made it fail stay in
# <build folder>/run/<target>/. Exits non-zero when a target finds a crash,
# leak, timeout, out-of-memory or sanitizer report. FUZZ_BUILD_DIR and
# FUZZ_JUCE_BUILD_DIR name other build folders (for a long run beside the
# usual ones). When every named target is JUCE-free, build-fuzz-juce/ is left
# alone.
#
#     tools/fuzz.sh [SECONDS [TARGET...]]     (every target when none is named)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
only=" $* "
parallel=${FUZZ_PARALLEL:-4}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
juce_build=${FUZZ_JUCE_BUILD_DIR:-$root/build-fuzz-juce}
jobs=$(nproc)
((jobs > 8)) && jobs=8

wanted() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }

# configure FOLDER [CMAKE OPTIONS...]
configure() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVESSA_FUZZ=ON "$@" >/dev/null
}

configure "$build" -DORVESSA_WITHOUT_JUCE=ON
cmake --build "$build" --target orvessa_fuzzers --parallel "$jobs"
manifests=("$build/fuzz-targets.txt")

need_juce=1
if [ "$only" != "  " ]; then
    need_juce=0
    for name in $only; do
        cut -f1 "$build/fuzz-targets.txt" | grep -qxF "$name" || need_juce=1
    done
fi
if ((need_juce)); then
    configure "$juce_build" -DORVESSA_WITHOUT_JUCE=OFF
    cmake --build "$juce_build" --target orvessa_fuzzers_juce --parallel "$jobs"
    manifests+=("$juce_build/fuzz-targets-juce.txt")
fi

if [ -z "$(cat "${manifests[@]}")" ]; then
    echo "fuzz: no targets listed in ${manifests[*]}" >&2
    exit 1
fi

# run_one DIR NAME EXECUTABLE SEEDS DICTIONARY FLAGS: runs the target in DIR
# and writes DIR/status (0 = clean).
run_one() {
    local dir=$1 name=$2 exe=$3 seeds=$4 dict=$5 extra=$6
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    cp -R "$seeds/." "$dir/corpus/"
    local flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$dir/artifacts/")
    if [ "$dict" != "-" ]; then flags+=(-dict="$dict"); fi
    # shellcheck disable=SC2206 # the flags are plain words
    flags+=($extra)
    local status=0
    # TMPDIR: a target that makes a scratch home folder makes it here.
    TMPDIR=$dir UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$exe" "${flags[@]}" "$dir/corpus" >"$dir/log.txt" 2>&1 || status=$?
    # Belt and braces: a report that did not end the run still fails it.
    if grep -qE 'ERROR: [A-Za-z]*Sanitizer|runtime error:|ERROR: libFuzzer' "$dir/log.txt"; then
        ((status != 0)) || status=1
    fi
    echo "$status" >"$dir/status"
}

names=()
dirs=()
for manifest in "${manifests[@]}"; do
    base=$(dirname "$manifest")/run
    while IFS=$'\t' read -r name exe seeds dict extra; do
        [ -n "$name" ] || continue
        wanted "$name" || continue
        while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
        echo "fuzz: $name for ${seconds}s"
        run_one "$base/$name" "$name" "$exe" "$seeds" "$dict" "${extra:-}" &
        names+=("$name")
        dirs+=("$base/$name")
    done <"$manifest"
done
wait

failed=0
for name in $only; do
    if [[ " ${names[*]} " != *" $name "* ]]; then
        echo "fuzz: no target named $name" >&2
        failed=1
    fi
done
for i in "${!names[@]}"; do
    name=${names[$i]}
    dir=${dirs[$i]}
    status=$(cat "$dir/status" 2>/dev/null || echo 1)
    summary=$(grep -E 'DONE +cov:' "$dir/log.txt" | tail -n 1 | sed 's/^#//' || true)
    runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$dir/log.txt" | grep -oE '[0-9]+$' || true)
    if [ "$status" = 0 ]; then
        echo "fuzz: $name ok: ${runs:-?} runs; $summary"
    else
        failed=1
        echo "fuzz: $name FAILED (status $status); log and input in $dir" >&2
        grep -E -A 30 'ERROR:|runtime error:|==[0-9]+==' "$dir/log.txt" | head -n 60 >&2 || tail -n 40 "$dir/log.txt" >&2
        ls "$dir/artifacts" >&2
    fi
done
exit "$failed"
