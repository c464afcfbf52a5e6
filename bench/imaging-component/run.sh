#!/bin/sh
# Thumbnails through the whole component path (image object, CoCreateInstance, module,
# LoadFile, Resize to fit 80 x 60) against Pillow's draft and resize, on the same JPEG
# files, measured in the same run. Builds nothing: build first with
#   cmake -S . -B build -G Ninja -DLUMORA_BENCH=ON && cmake --build build --target lumora-component-bench
# Installs python3-pil with apt-get when it is missing. Argument: rounds (default 3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LUMORA_BUILD:-$root/build}
bench="$build/bin/lumora-component-bench"
rounds=${1:-3}
if [ ! -x "$bench" ]; then
    echo "run.sh: $bench is missing; build with -DLUMORA_BENCH=ON" >&2
    exit 1
fi
# Debian's Python, the one python3-pil belongs to (another python3 may come first in PATH).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$here/../install-peers" python3-pil
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/corpus"
# The component is registered in a registry of the benchmark's own.
export LUMORA_HOME="$work/home"
"$bench" "$work/corpus" 1 >/dev/null
ours=$("$bench" "$work/corpus" "$rounds")
pillow=$("$python" "$here/pillow_thumbs.py" "$work/corpus" "$rounds")
echo "$ours" "$pillow" | awk '{ printf "thumbnails of %d JPEG files: component %.2f ms, Pillow draft+resize %.2f ms per file, ratio %.2f (below 1: faster)\n", $1, $2, $4, $2 / $4 }'
