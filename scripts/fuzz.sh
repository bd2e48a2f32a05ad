#!/bin/sh
# Builds every fuzz target with clang and runs each for a bounded time (seconds, default 60).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}

scripts/install-missing.sh clang libclang-rt-14-dev cmake ninja-build libboost-math-dev
build=${KORU_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORU_FUZZ=ON -DKORU_BUILD_GUI=OFF -DKORU_BUILD_TESTS=OFF -DKORU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
found=0
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  echo "== $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds"
  else
    "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  fi
done
[ "$found" = 1 ] || { echo "no fuzz targets built" >&2; exit 1; }
