#!/usr/bin/env bash
# Builds the codec fuzz targets with clang in their own build folder, makes the seed
# corpus, and runs every target for a bounded time, side by side.
#   run-fuzzers.sh [seconds per target, default 60]
# Environment: LUMORA_FUZZ_BUILD (build folder, default <repo>/../build-fuzz);
# LUMORA_FUZZ_SOURCE (the CMake source folder, default the repository's root).
# Inputs that crash are left in <build>/fuzz-crashes/; the script then exits 1. Keep each
# one in platform/imaging/codecs/tests/regressions/ once its fault is fixed.
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../../.." && pwd)
build=${LUMORA_FUZZ_BUILD:-$repo/../build-fuzz}
targets=(bmp png jpeg gif tiff header)

source=${LUMORA_FUZZ_SOURCE:-$repo}

CC=clang CXX=clang++ cmake -S "$source" -B "$build" -G Ninja -DLUMORA_FUZZ=ON -DLUMORA_TESTS=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 \
    || { echo "configure failed: see $build.configure.log" >&2; exit 1; }
cmake --build "$build" --target codec-seed-writer "${targets[@]/#/fuzz-codec-}" >"$build.build.log" 2>&1 \
    || { tail -n 30 "$build.build.log" >&2; exit 1; }

seeds="$build/fuzz-seeds"
[[ -d $seeds ]] || "$here/make-corpus.sh" "$build" "$seeds" >/dev/null
mkdir -p "$build/fuzz-crashes" "$build/fuzz-logs"

for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    "$build/bin/fuzz-codec-$target" "$corpus" "$seeds/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
        -artifact_prefix="$build/fuzz-crashes/$target-" -print_final_stats=1 \
        >"$build/fuzz-logs/$target.log" 2>&1 &
done
status=0
wait || status=$?

for target in "${targets[@]}"; do
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/fuzz-logs/$target.log" | grep -Eo '[0-9]+$' || echo '?')
    cover=$(grep -Eo 'cov: [0-9]+' "$build/fuzz-logs/$target.log" | tail -n 1 || true)
    echo "$target: $runs runs, $cover, corpus $(find "$build/fuzz-corpus/$target" -type f | wc -l) files"
done
crashes=$(find "$build/fuzz-crashes" -type f | wc -l)
echo "crash inputs: $crashes (in $build/fuzz-crashes)"
[[ $crashes -eq 0 && $status -eq 0 ]]
