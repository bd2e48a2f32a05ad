#!/bin/sh
# koru-sweep --jobs 1 against the floor program (bench/engine/Floor.cpp) on the same line count,
# in one run on one machine: what the run costs beyond formatting and writing its lines, most of it
# the engine. Goal: at most 2.0.
#   bench/engine/run-engine-floor.sh [BUILD_DIR] [N] [ROUNDS]
#     N values per variable, default 30: N^4 points; ROUNDS runs of each, default 5, best kept.
#   KORU_FLOOR_MAX_RATIO=3  exit 1 when the elapsed-time ratio is above it. A ratio, never a time.
# Elapsed and CPU (user + system) time are both given: on a shared machine the CPU time is the
# steadier of the two.
set -eu
build=${1:-build}
n=${2:-30}
rounds=${3:-5}
bin="$build/bin"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

measure() { # name command...: prints "name elapsed cpu"
  name=$1; shift
  /usr/bin/time -f "%e %U %S" -o "$out/time" "$@" >/dev/null 2>"$out/stderr" || { cat "$out/stderr"; exit 1; }
  set -- $(cat "$out/time")
  echo "$name $1 $2 $3" | awk '{ print $1, $2, $3 + $4 }'
}

points=$((n * n * n * n))
grid="--vary vf=2:5:$n --vary dbi=25:35:$n --vary wbi=16:20:$n --vary te=4:8:$n"
echo "points: $n^4 = $points"
round=1
while [ "$round" -le "$rounds" ]; do
  measure floor "$bin/sweep-floor" "$points" "$out/floor.csv"
  measure koru-sweep "$bin/koru-sweep" --jobs 1 $grid -o "$out/sweep.csv"
  rm -f "$out/floor.csv" "$out/sweep.csv"
  round=$((round + 1))
done >"$out/results"
awk -v rounds="$rounds" -v max="${KORU_FLOOR_MAX_RATIO:-}" '
     { e[$1] = (e[$1] == "" || $2 < e[$1]) ? $2 : e[$1]; c[$1] = (c[$1] == "" || $3 < c[$1]) ? $3 : c[$1] }
     END { fe = e["floor"] > 0 ? e["floor"] : 0.01; fc = c["floor"] > 0 ? c["floor"] : 0.01
           ratio = e["koru-sweep"] / fe
           printf "best of %d, elapsed: koru-sweep -j 1 %.2fs, floor %.2fs, ratio %.2f (goal <= 2.0)\n",
                  rounds, e["koru-sweep"], e["floor"], ratio
           printf "best of %d, CPU:     koru-sweep -j 1 %.2fs, floor %.2fs, ratio %.2f\n",
                  rounds, c["koru-sweep"], c["floor"], c["koru-sweep"] / fc
           if (max != "" && ratio > max) {
             printf "FAIL: koru-sweep takes %.2f times the floor program, more than %s\n", ratio, max
             exit 1
           } }' "$out/results"
