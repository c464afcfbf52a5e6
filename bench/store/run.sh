#!/bin/sh
# Runs the image store's benchmarks that the build made, beside their peers, and prints
# the ratios; it builds nothing. Build first with
#   cmake -S . -B build -G Ninja -DLUMORA_BENCH=ON && cmake --build build --target lumora-store-bench
# Arguments: [corpus files] [load count] [dedupe sizes...]   (defaults: 400 2000 25000 50000 100000)
# Everything happens in a folder of its own (LUMORA_HOME, the private temporary folder),
# removed afterwards. jdupes (Debian package jdupes) is the peer of the dedupe figures.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMORA_BUILD:-$root/build}
bin="$build/bin"
for program in lumora-store-bench lumora-setup; do
    if [ ! -x "$bin/$program" ]; then
        echo "run.sh: $bin/$program is missing; build with -DLUMORA_BENCH=ON" >&2
        exit 1
    fi
done
corpusFiles=${1:-400}
loads=${2:-2000}
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
sizes=${*:-25000 50000 100000}
"$root/bench/install-peers" jdupes

work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-store-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" LUMORA_NAMESPACE="storebench$$"

# A fresh installation in its own home; prints its database path.
fresh() {
    mkdir -p "$work/$1"
    LUMORA_HOME="$work/$1" "$bin/lumora-setup" >/dev/null
    echo "$work/$1/Images.mdb"
}
value() { sed -n "s/^$1: //p" "$2"; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

echo "== storing $corpusFiles files, one durable record each (best of two rounds each)"
"$bin/lumora-store-bench" corpus "$work/corpus" "$corpusFiles"
# The corpus's own writes must not be flushed during the first side's syncs.
sync
best() { sort -g | tail -1; }
for round in 1 2; do
    ours=$(fresh "store-$round")
    theirs=$(fresh "baseline-$round")
    LUMORA_HOME="$work/store-$round" "$bin/lumora-store-bench" store "$ours" "$work/corpus" \
        >>"$work/store.txt"
    python3 "$root/bench/store/store_baseline.py" "$theirs" "$work/corpus" >>"$work/baseline.txt"
done
oursRate=$(value 'store files per second' "$work/store.txt" | best)
theirRate=$(value 'baseline files per second' "$work/baseline.txt" | best)
echo "store files per second: $oursRate"
echo "Python sqlite3 files per second: $theirRate"
echo "store throughput / Python sqlite3: $(ratio "$oursRate" "$theirRate") (goal: at least 0.8)"
ours="$work/store-1/Images.mdb"

echo "== LoadPicture of $loads random IDs"
LUMORA_HOME="$work/store-1" "$bin/lumora-store-bench" load "$ours" "$loads" | tee "$work/load.txt"
echo "direct SQLite time / LoadPicture time: $(ratio "$(value 'load baseline microseconds' "$work/load.txt")" "$(value 'load microseconds' "$work/load.txt")")"

echo "== DeleteRepeatedImages, one record in ten a copy; jdupes -r -d -N on the same files"
previous=""
for size in $sizes; do
    db=$(fresh "dedupe-$size")
    folder="$work/dedupe-$size-files"
    LUMORA_HOME="$work/dedupe-$size" "$bin/lumora-store-bench" dedupe-fixture "$db" "$folder" "$size"
    LUMORA_HOME="$work/dedupe-$size" "$bin/lumora-store-bench" dedupe "$db" | tee "$work/dedupe-$size.txt"
    seconds=$(value 'dedupe seconds' "$work/dedupe-$size.txt")
    if command -v jdupes >/dev/null; then
        start=$(date +%s.%N)
        jdupes -r -d -N -q "$folder" >/dev/null
        jdupes=$(python3 -c "import time; print(f'{time.time() - $start:.3f}')")
        echo "jdupes seconds: $jdupes ($(ls "$folder" | wc -l) files left)"
        echo "jdupes time / DeleteRepeatedImages time: $(ratio "$jdupes" "$seconds")"
    fi
    if [ -n "$previous" ]; then
        echo "time growth from $previousSize to $size records: $(ratio "$seconds" "$previous") for $(ratio "$size" "$previousSize") times the records"
    fi
    previous=$seconds
    previousSize=$size
    rm -rf "$folder" "$work/dedupe-$size"
done
