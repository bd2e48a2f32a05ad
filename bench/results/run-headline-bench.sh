#!/bin/sh
# The headline file end to end: koru-sweep writes the N^4 grid (default 50^4, 6.25 million points,
# some 436 MB), then --summary, --compare of the file with itself and with a shuffled copy, and
# the Plot window open it. Each is timed against the awk baseline, one column summed, in the same
# run on the same machine, with its peak memory (GNU time's maximum resident set). Elapsed and CPU
# (user + system) ratios are both given: on a shared machine the CPU time is the steadier.
#   bench/results/run-headline-bench.sh [BUILD_DIR] [N]
#   KORU_BEFORE_BIN=/path/to/bin  also time another build's koru-sweep (an older one) on the same
#                                 file, for the ratios before and after.
#   KORU_BENCH_TIME               the timer, GNU time, default /usr/bin/time.
# The files go to a folder of their own under TMPDIR (twice the grid's size on disk) and are
# deleted at the end, also when a step fails. The last row runs bench/engine/run-engine-floor.sh.
set -eu
build=${1:-build}
n=${2:-50}
bin="$build/bin"
timer=${KORU_BENCH_TIME:-/usr/bin/time}
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -x "$timer" ] || fail "no timer at $timer (install Debian's \"time\" package, or name one in KORU_BENCH_TIME)"
[ -x "$bin/koru-sweep" ] || fail "no $bin/koru-sweep: build it first"

measure() { # name command...: appends "name seconds peak-kB user system" to the results
  name=$1; shift
  status=0
  "$timer" -f "%e %M %U %S" -o "$out/time" "$@" >"$out/stdout" 2>"$out/stderr" || status=$?
  # --compare exits 1 for points outside the tolerances; anything else is a failure.
  [ "$status" -le 1 ] || { cat "$out/stderr" >&2; fail "$name exited $status"; }
  echo "$name $(tail -n 1 "$out/time")" >>"$out/results"
}

points=$((n * n * n * n))
echo "points: $n^4 = $points"
"$bin/koru-sweep" --vary vf=1:5:$n --vary dbi=20:35:$n --vary wbi=14:22:$n --vary te=2:10:$n -o "$out/grid.csv" \
  >/dev/null 2>"$out/stderr" || [ $? -eq 1 ] || { cat "$out/stderr" >&2; fail "the sweep failed"; }
# The same lines in another order, the header first.
head -n 1 "$out/grid.csv" >"$out/shuffled.csv"
tail -n +2 "$out/grid.csv" | shuf >>"$out/shuffled.csv"
size=$(wc -c <"$out/grid.csv")
echo "file: $size bytes"

: >"$out/results"
measure awk awk -F, '{s += $7} END {print s}' "$out/grid.csv"
measure summary "$bin/koru-sweep" --summary "$out/grid.csv"
measure compare "$bin/koru-sweep" --compare "$out/grid.csv" "$out/grid.csv"
measure compare-shuffled "$bin/koru-sweep" --compare "$out/grid.csv" "$out/shuffled.csv"
if [ -n "${KORU_BEFORE_BIN:-}" ]; then
  measure before-summary "$KORU_BEFORE_BIN/koru-sweep" --summary "$out/grid.csv"
  measure before-compare "$KORU_BEFORE_BIN/koru-sweep" --compare "$out/grid.csv" "$out/grid.csv"
  measure before-compare-shuffled "$KORU_BEFORE_BIN/koru-sweep" --compare "$out/grid.csv" "$out/shuffled.csv"
fi
rm -f "$out/shuffled.csv"
if [ -x "$bin/bench_plot_open" ]; then
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} measure plot "$bin/bench_plot_open" "$points" 1 "$out/grid.csv"
fi
rm -f "$out/grid.csv"

awk -v size="$size" '
  { t[$1] = $2; m[$1] = $3 / 1024; cpu[$1] = $4 + $5 }
  function row(name, label, goal) {
    if (!(name in t)) return
    printf "%-42s %6.2f s %5.2fx awk  CPU %6.2f s %5.2fx  peak %7.1f MB%s\n", label, t[name], t[name] / base,
           cpu[name], cpu[name] / cbase, m[name], goal == "" ? "" : "  (goal " goal ")"
  }
  END {
    base = t["awk"] > 0 ? t["awk"] : 0.01
    cbase = cpu["awk"] > 0 ? cpu["awk"] : 0.01
    printf "%-42s %6.2f s baseline   CPU %6.2f s baseline  peak %7.1f MB\n", "awk -F, {s += $7}", t["awk"], cpu["awk"], m["awk"]
    row("summary", "koru-sweep --summary", "<= 1.0x, peak < 450 MB")
    row("compare", "koru-sweep --compare, same order", "<= 1.0x, peak < 100 MB")
    row("compare-shuffled", "koru-sweep --compare, one file shuffled", sprintf("peak <= %.0f MB, the file", size / 1048576))
    row("plot", "Plot window (bench_plot_open)", "<= 1.0x, peak < 400 MB")
    row("before-summary", "before: koru-sweep --summary", "")
    row("before-compare", "before: koru-sweep --compare, same order", "")
    row("before-compare-shuffled", "before: koru-sweep --compare, shuffled", "")
  }' "$out/results"

echo "engine, koru-sweep -j 1 at 30^4 against the floor program (goal <= 2.0x):"
if [ -x "$bin/sweep-floor" ]; then
  sh "$here/../engine/run-engine-floor.sh" "$build" 30 1
else
  echo "  (no $bin/sweep-floor: build it for this row)"
fi
