#!/usr/bin/env bash
# Builds every libFuzzer target in build-fuzz/ (clang, AddressSanitizer +
# UndefinedBehaviorSanitizer, JUCE-free) and runs each for SECONDS (default
# 60) over a scratch copy of its seed corpus, at most FUZZ_PARALLEL (default 4)
# targets at a time. The repository's corpora are only read. Each target's
# log, grown corpus and any input that made it fail stay in
# build-fuzz/run/<target>/. Exits non-zero when a target finds a crash, leak,
# timeout, out-of-memory or sanitizer report. FUZZ_BUILD_DIR names another
# build folder (for a long run beside the usual one).
#
#     tools/fuzz.sh [SECONDS [TARGET...]]     (every target when none is named)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
only=" $* "
parallel=${FUZZ_PARALLEL:-4}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc)
((jobs > 8)) && jobs=8

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORVESSA_WITHOUT_JUCE=ON -DORVESSA_FUZZ=ON >/dev/null
cmake --build "$build" --target orvessa_fuzzers --parallel "$jobs"

manifest=$build/fuzz-targets.txt
if [ ! -s "$manifest" ]; then
    echo "fuzz: no targets listed in $manifest" >&2
    exit 1
fi

# run_one NAME EXECUTABLE SEEDS DICTIONARY FLAGS: writes run/NAME/status (0 = clean).
run_one() {
    local name=$1 exe=$2 seeds=$3 dict=$4 extra=$5
    local dir=$build/run/$name
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    cp -R "$seeds/." "$dir/corpus/"
    local flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$dir/artifacts/")
    if [ "$dict" != "-" ]; then flags+=(-dict="$dict"); fi
    # shellcheck disable=SC2206 # the flags are plain words
    flags+=($extra)
    local status=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$exe" "${flags[@]}" "$dir/corpus" >"$dir/log.txt" 2>&1 || status=$?
    # Belt and braces: a report that did not end the run still fails it.
    if grep -qE 'ERROR: [A-Za-z]*Sanitizer|runtime error:|ERROR: libFuzzer' "$dir/log.txt"; then
        ((status != 0)) || status=1
    fi
    echo "$status" >"$dir/status"
}

names=()
while IFS=$'\t' read -r name exe seeds dict extra; do
    [ -n "$name" ] || continue
    if [ "$only" != "  " ] && [[ "$only" != *" $name "* ]]; then continue; fi
    while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
    echo "fuzz: $name for ${seconds}s"
    run_one "$name" "$exe" "$seeds" "$dict" "${extra:-}" &
    names+=("$name")
done <"$manifest"
wait

failed=0
for name in "${names[@]}"; do
    dir=$build/run/$name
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
