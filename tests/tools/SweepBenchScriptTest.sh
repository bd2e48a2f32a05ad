#!/bin/sh
# The CI speed guard (bench/sweep/run-sweep-bench.sh) must be able to fail. It is run here on fake
# programs: a fake koru-sweep that agrees with a fake baseline (it passes), one that exits 3, one
# that writes a wrong byte, one five times slower, and no timer at all (each must fail).
#   SweepBenchScriptTest.sh PATH/TO/run-sweep-bench.sh
set -u
bench=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"

# A stand-in for GNU time: -f FORMAT -o FILE COMMAND...; writes "seconds peak-kB", with
# FAKE_SWEEP_SECONDS for koru-sweep and 0.10 s for the rest, and exits as the command did.
cat >"$dir/time" <<'TIMER'
#!/bin/sh
shift 2; file=$2; shift 2
seconds=0.10
case "$1" in */koru-sweep) seconds=${FAKE_SWEEP_SECONDS:-0.10} ;; esac
status=0
"$@" || status=$?
echo "$seconds 1000" >"$file"
exit "$status"
TIMER

# sweep-baseline N FILE [printf]
cat >"$dir/bin/sweep-baseline" <<'BASELINE'
#!/bin/sh
printf 'ma, Qai\r\n1.00, 2.00\r\n' >"$2"
BASELINE

# koru-sweep ... -o FILE, as FAKE_SWEEP says: ok, exit3, wrong-byte.
cat >"$dir/bin/koru-sweep" <<'SWEEP'
#!/bin/sh
while [ "$1" != -o ]; do shift; done
case "${FAKE_SWEEP:-ok}" in
  exit3) echo "koru-sweep: Cannot write file \"$2\": No space left on device" >&2; exit 3 ;;
  wrong-byte) printf 'ma, Qai\r\n1.00, 2.01\r\n' >"$2" ;;
  *) printf 'ma, Qai\r\n1.00, 2.00\r\n' >"$2" ;;
esac
SWEEP
chmod +x "$dir/time" "$dir/bin/sweep-baseline" "$dir/bin/koru-sweep"

failures=0
# expect EXIT(pass|fail) TEXT [NAME=value...]: runs the guard as CI does, with the settings given.
expect() {
  want=$1 text=$2
  shift 2
  status=0
  env KORU_SWEEP_MAX_RATIO=1.5 KORU_BENCH_TIME="$dir/time" "$@" sh "$bench" "$dir" 2 2 >"$dir/log" 2>&1 || status=$?
  got=pass
  [ "$status" -eq 0 ] || got=fail
  if [ "$got" != "$want" ] || ! grep -qF "$text" "$dir/log"; then
    echo "NOT OK with $*: expected $want saying \"$text\", got exit $status:"
    sed 's/^/  | /' "$dir/log"
    failures=$((failures + 1))
  else
    echo "ok with $*: $want, \"$text\""
  fi
}

expect pass "all four files identical" FAKE_SWEEP=ok
expect fail "FAIL: koru-sweep exited with 3" FAKE_SWEEP=exit3
expect fail "FAIL: sweep.csv differs from base.csv" FAKE_SWEEP=wrong-byte
expect fail "FAIL: koru-sweep takes 5.000 times the minimal loop" FAKE_SWEEP_SECONDS=0.50
expect fail "FAIL: no timer at $dir/missing-time" KORU_BENCH_TIME="$dir/missing-time"
[ "$failures" -eq 0 ]
