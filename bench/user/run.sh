#!/bin/sh
# Message round trips between two processes (SendMessage; PostMessage answered by a post
# back) against a plain Unix-socket round trip of the same frame size, measured in the
# same run; prints the times and the ratios (above 1: slower than the plain socket).
# Builds nothing: build first with
#   cmake -S . -B build -G Ninja -DLUMORA_BENCH=ON && cmake --build build --target lumora-user-bench
# Argument: round trips per measurement (default 20000).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LUMORA_BUILD:-$root/build}
bench="$build/bin/lumora-user-bench"
if [ ! -x "$bench" ]; then
    echo "run.sh: $bench is missing; build with -DLUMORA_BENCH=ON" >&2
    exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
# A namespace of its own: the benchmark's windows never meet the user's.
export LUMORA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LUMORA_NAMESPACE="bench$$"
"$bench" "${1:-20000}"
