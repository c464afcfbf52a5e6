#!/usr/bin/env bash
# Writes the codec fuzzers' seed corpus: one folder per fuzz target.
#   make-corpus.sh <build folder with codec-seed-writer> <corpus folder>
set -euo pipefail
build=${1:?build folder}
corpus=${2:?corpus folder}
writer="$build/bin/codec-seed-writer"
[[ -x $writer ]] || writer=$(find "$build" -name codec-seed-writer -type f -perm -u+x | head -n 1)
[[ -n $writer && -x $writer ]] || { echo "make-corpus.sh: codec-seed-writer not built in $build" >&2; exit 1; }
mkdir -p "$corpus"
"$writer" "$corpus"
for folder in "$corpus"/*/; do
    echo "$(basename "$folder"): $(find "$folder" -type f | wc -l) seeds"
done
