#!/bin/sh
# Runs the registry benchmark that the build made; it builds nothing. Build it first with
#   cmake -S . -B build -G Ninja -DLUMORA_BENCH=ON && cmake --build build --target lumora-registry-bench
# Arguments go to the benchmark: [reads] [writes] [rounds].
# The benchmark gets a LUMORA_HOME of its own, removed afterwards, so that it never
# touches the user's registry.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMORA_BUILD:-$root/build}
bench="$build/bin/lumora-registry-bench"
if [ ! -x "$bench" ]; then
    echo "run.sh: $bench is missing; build with -DLUMORA_BENCH=ON" >&2
    exit 1
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
trap 'rm -rf "$home"' EXIT
LUMORA_HOME=$home "$bench" "$@"
