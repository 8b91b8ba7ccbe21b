#!/bin/sh
# Builds every fuzz target (tests/fuzz/NAME_fuzz.cpp, seeds in tests/fuzz/corpus/NAME/) and
# runs each for SECONDS. Fails when any target finds something; the input that found it stays
# in BUILD/findings/NAME/; once fixed, add it to the seeds, which every run replays first.
# Inputs the run discovers go to BUILD/corpus/NAME/, not into the repo.
#
# usage: tests/fuzz/run-fuzzers.sh SECONDS [CMAKE_OPTION...]
# The options (such as -DLAUNCHER_WERROR=ON) go to the configure step.
# FUZZ_BUILD_DIR overrides the build directory (default: build-fuzzers in the repo).
set -eu

if [ $# -lt 1 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
    echo "usage: $0 SECONDS [CMAKE_OPTION...]" >&2
    exit 2
fi
seconds=$1
shift
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$repo/build-fuzzers}

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DLAUNCHER_FUZZ=ON -DBUILD_TESTING=OFF "$@"
cmake --build "$build" --target fuzzers --parallel

# The targets side by side, each on a core of its own where there are enough.
pids=
for source in "$repo"/tests/fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    name=${target%_fuzz}
    seeds=$repo/tests/fuzz/corpus/$name
    corpus=$build/corpus/$name
    findings=$build/findings/$name
    mkdir -p "$corpus" "$findings"
    # libFuzzer adds new inputs to the first corpus directory only.
    set -- "$corpus"
    if [ -d "$seeds" ]; then set -- "$@" "$seeds"; fi
    echo "== $target: $seconds s, its output in $build/$target.log"
    (
        if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$findings/" "$@" >"$build/$target.log" 2>&1; then
            tail -n 40 "$build/$target.log" >&2
            echo "== $target: FINDING, input kept in $findings/" >&2
            exit 1
        fi
        grep '^stat::' "$build/$target.log" | sed "s/^/$target /"
    ) &
    pids="$pids $!"
done
passed=0 failed=0
for pid in $pids; do
    if wait "$pid"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "fuzzers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
