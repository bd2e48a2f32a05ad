#!/bin/sh
# Whole-process benchmark of koru-sweep against the minimal loop, in one run on one machine.
#   bench/sweep/run-sweep-bench.sh [BUILD_DIR] [N]     (N values per variable, default 50: N^4 points)
set -eu
build=${1:-build}
n=${2:-50}
bin="$build/bin"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

measure() { # name command...: prints "name seconds peak-kB"
  name=$1; shift
  /usr/bin/time -f "%e %M" -o "$out/time" "$@" >/dev/null 2>"$out/stderr" || { cat "$out/stderr"; exit 1; }
  set -- $(cat "$out/time")
  echo "$name $1 $2"
}

echo "points: $n^4 = $((n * n * n * n))"
for round in 1 2; do
  measure "baseline(to_chars)" "$bin/sweep-baseline" "$n" "$out/base.csv"
  measure "baseline(printf)" "$bin/sweep-baseline" "$n" "$out/printf.csv" printf
  measure "koru-sweep" "$bin/koru-sweep" --vary "vf=2:5:$n" --vary "dbi=25:35:$n" --vary "wbi=16:20:$n" \
    --vary "te=4:8:$n" -o "$out/sweep.csv"
done | tee "$out/results"
cmp "$out/base.csv" "$out/sweep.csv" && cmp "$out/printf.csv" "$out/sweep.csv" && echo "all three files identical"
awk '{ t[$1] = (t[$1] == "" || $2 < t[$1]) ? $2 : t[$1]; m[$1] = $3 }
     END { printf "best of two: koru-sweep %.2fs, baseline %.2fs (ratio %.3f), printf baseline %.2fs (ratio %.3f)\n",
           t["koru-sweep"], t["baseline(to_chars)"], t["koru-sweep"] / t["baseline(to_chars)"],
           t["baseline(printf)"], t["koru-sweep"] / t["baseline(printf)"];
           printf "peak memory: koru-sweep %.1f MB\n", m["koru-sweep"] / 1024 }' "$out/results"
