#!/bin/sh
# Runs the queue benchmark that the build made; it builds nothing. Build it first with
#   cmake -S . -B build -G Ninja -DLUMORA_BENCH=ON && cmake --build build --target lumora-qelcom1-bench
# Arguments go to the benchmark: [events].
# The benchmark's named objects live in a namespace and runtime folder of their own,
# removed afterwards, so that it never meets a running Lumora.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMORA_BUILD:-$root/build}
bench="$build/bin/lumora-qelcom1-bench"
if [ ! -x "$bench" ]; then
    echo "run.sh: $bench is missing; build with -DLUMORA_BENCH=ON" >&2
    exit 1
fi
runtime=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
chmod 700 "$runtime"
namespace="bench$$"
trap 'rm -rf "$runtime"; rm -f /dev/shm/*".$namespace."* 2>/dev/null' EXIT
XDG_RUNTIME_DIR=$runtime LUMORA_NAMESPACE=$namespace "$bench" "$@"
