#!/usr/bin/env bash
# The codec benchmark: our codecs against Pillow and ImageMagick (through Wand), each in
# its own process but timing only its in-process loop over the same files.
#   run.sh            build, make the corpus if missing, run, print times and ratios
# Ratios are peer time / our time: above 1 means we are faster.
# Environment: LUMORA_BENCH_BUILD (default <repo>/../build-bench), LUMORA_BENCH_SOURCE
# (CMake source folder, default the repository root), LUMORA_BENCH_CORPUS (default
# <build>/imaging-corpus), LUMORA_BENCH_REPEAT (header and thumbnail rounds, default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${LUMORA_BENCH_BUILD:-$repo/../build-bench}
source=${LUMORA_BENCH_SOURCE:-$repo}
corpus=${LUMORA_BENCH_CORPUS:-$build/imaging-corpus}
repeat=${LUMORA_BENCH_REPEAT:-3}
python=/usr/bin/python3 # Debian's, which has the peers' modules

"$here/../install-peers" python3-pil python3-wand imagemagick

cmake -S "$source" -B "$build" -G Ninja -DLUMORA_BENCH=ON -DCMAKE_BUILD_TYPE=Release \
    >"$build.configure.log" 2>&1 || { tail -n 20 "$build.configure.log" >&2; exit 1; }
cmake --build "$build" --target codec-bench >"$build.build.log" 2>&1 \
    || { tail -n 30 "$build.build.log" >&2; exit 1; }
bench=$(find "$build" -name codec-bench -type f -perm -u+x | head -n 1)

[[ -d $corpus ]] || "$python" "$here/make-corpus.py" "$corpus" >&2
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
find "$corpus" -type f | sort >"$lists/all"
# Conversions decode every picture in full: a quarter of the files up to 4 megapixels.
awk -F'[-x.]' '{ n = split($0, part, "/"); split(part[n], f, /[-x.]/);
                 if (f[2] * f[3] <= 4000000 && NR % 4 == 0) print }' "$lists/all" >"$lists/convert"
cat $(cat "$lists/all") >/dev/null # warm the page cache for every side alike

seconds() { # side, result line: prints the time; the failures go to a file for the summary
    echo "$1 $(sed -E 's/.*failures=([0-9]+).*/\1/' <<<"$2")" >>"$lists/failures"
    sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$2"
}
best() { # side, command: best of $repeat runs of the command's seconds
    local side=$1 best="" run
    shift
    for ((i = 0; i < repeat; i++)); do
        run=$("$@")
        run=$(seconds "$side" "$run")
        best=$(awk -v a="$best" -v b="$run" 'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    echo "$best"
}
row() { # task ours pillow magick
    awk -v t="$1" -v o="$2" -v p="$3" -v m="$4" \
        'BEGIN { printf "%-16s %9.3f %9.3f %7.2f %9.3f %7.2f\n", t, o, p, p / o, m, m / o }'
}

echo "files: $(wc -l <"$lists/all") (conversions: $(wc -l <"$lists/convert"))"
printf '%-16s %9s %9s %7s %9s %7s\n' task ours-s pillow-s ratio magick-s ratio
for task in header thumb; do
    ours=$(best ours "$bench" "$task" "$lists/all")
    pillow=$(best pillow "$python" "$here/peers_bench.py" pillow "$task" "$lists/all")
    magick=$(best magick "$python" "$here/peers_bench.py" magick "$task" "$lists/all")
    row "$task" "$ours" "$pillow" "$magick"
done
for target in "6 1" "6 4" "6 8" "6 24" "2 1" "2 4" "2 8" "2 24" "3 1" "3 4" "3 8" "3 24" \
    "11 1" "11 4" "11 8" "1 24"; do
    set -- $target
    name=$(case $1 in 1) echo jpeg ;; 2) echo png ;; 3) echo tiff ;; 6) echo bmp ;; 11) echo gif ;; esac)
    ours=$(seconds ours "$("$bench" convert "$1" "$2" "$lists/convert")")
    pillow=$(seconds pillow "$("$python" "$here/peers_bench.py" pillow convert "$1" "$2" "$lists/convert")")
    magick=$(seconds magick "$("$python" "$here/peers_bench.py" magick convert "$1" "$2" "$lists/convert")")
    row "convert $name-$2" "$ours" "$pillow" "$magick"
done
echo "files a side could not handle, over every run:" \
    $(awk '{ n[$1] += $2 } END { for (s in n) printf "%s %d; ", s, n[s] }' "$lists/failures")
