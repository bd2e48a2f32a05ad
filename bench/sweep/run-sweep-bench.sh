#!/bin/sh
# Whole-process benchmark of koru-sweep against the minimal loop, in one run on one machine.
#   bench/sweep/run-sweep-bench.sh [BUILD_DIR] [N] [ROUNDS]
#     N values per variable, default 50: N^4 points; ROUNDS runs of each, default 3, best kept.
#   KORU_SWEEP_MAX_RATIO=1.5  fail (exit 1) when koru-sweep --jobs 1 takes more than that many
#                             times the minimal loop: the CI guard. A ratio, never a time.
#   KORU_BENCH_TIME           the timer, GNU time (Debian package "time"), default /usr/bin/time.
# Also times koru-sweep --jobs 2 against --jobs 1 (goal on 2 CPUs: at most 0.6).
# Fails (exit 1) when a program fails, when the four files are not the same bytes or when there is
# no timer: a guard that cannot fail guards nothing. Nothing runs in a pipe, so that each failure
# ends this shell, not a subshell of it.
set -eu
build=${1:-build}
n=${2:-50}
rounds=${3:-3}
bin="$build/bin"
timer=${KORU_BENCH_TIME:-/usr/bin/time}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -x "$timer" ] || fail "no timer at $timer (install Debian's \"time\" package, or name one in KORU_BENCH_TIME)"

measure() { # name command...: prints "name seconds peak-kB" and adds it to the results
  name=$1; shift
  status=0
  "$timer" -f "%e %M" -o "$out/time" "$@" >/dev/null 2>"$out/stderr" || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$out/stderr" >&2
    fail "$name exited with $status: $*"
  fi
  set -- $(cat "$out/time")
  [ $# -eq 2 ] || fail "$timer gave no time and peak memory for $name"
  echo "$name $1 $2"
  echo "$name $1 $2" >>"$out/results"
}

same() { # file file
  cmp "$1" "$2" || fail "$(basename "$2") differs from $(basename "$1")"
}

grid="--vary vf=2:5:$n --vary dbi=25:35:$n --vary wbi=16:20:$n --vary te=4:8:$n"
echo "points: $n^4 = $((n * n * n * n)), CPUs usable: $(nproc)"
round=1
while [ "$round" -le "$rounds" ]; do
  measure "baseline(to_chars)" "$bin/sweep-baseline" "$n" "$out/base.csv"
  measure "baseline(printf)" "$bin/sweep-baseline" "$n" "$out/printf.csv" printf
  measure "koru-sweep" "$bin/koru-sweep" --jobs 1 $grid -o "$out/sweep.csv"
  measure "koru-sweep-j2" "$bin/koru-sweep" --jobs 2 $grid -o "$out/sweep2.csv"
  round=$((round + 1))
done
same "$out/base.csv" "$out/sweep.csv"
same "$out/printf.csv" "$out/sweep.csv"
same "$out/sweep.csv" "$out/sweep2.csv"
echo "all four files identical"
awk -v rounds="$rounds" -v max="${KORU_SWEEP_MAX_RATIO:-}" '
     { t[$1] = (t[$1] == "" || $2 < t[$1]) ? $2 : t[$1]; m[$1] = $3 }
     END { base = t["baseline(to_chars)"] > 0 ? t["baseline(to_chars)"] : 0.01
           one = t["koru-sweep"] > 0 ? t["koru-sweep"] : 0.01
           ratio = t["koru-sweep"] / base
           printf "best of %d: koru-sweep %.2fs, baseline %.2fs (ratio %.3f), printf baseline %.2fs (ratio %.3f)\n",
                  rounds, t["koru-sweep"], t["baseline(to_chars)"], ratio, t["baseline(printf)"],
                  t["koru-sweep"] / (t["baseline(printf)"] > 0 ? t["baseline(printf)"] : 0.01)
           printf "best of %d: koru-sweep --jobs 2 %.2fs against --jobs 1 %.2fs (ratio %.3f, goal on 2 CPUs <= 0.6)\n",
                  rounds, t["koru-sweep-j2"], t["koru-sweep"], t["koru-sweep-j2"] / one
           printf "peak memory: koru-sweep %.1f MB, with --jobs 2 %.1f MB\n", m["koru-sweep"] / 1024, m["koru-sweep-j2"] / 1024
           if (max != "" && ratio > max) {
             printf "FAIL: koru-sweep takes %.3f times the minimal loop, more than %s\n", ratio, max
             exit 1
           } }' "$out/results"
