#!/bin/sh
# The Windows build: cross-compiles the core, the platform layer, koru-sweep.exe, the engine's
# COM server DLL and the core's tests with MinGW-w64, and runs the tests through CTest under Wine
# in a fresh prefix that lives in a temporary folder. Then it makes the installer with CPack's
# NSIS generator and takes it through a silent install, upgrade and uninstall in a second fresh
# prefix (scripts/windows-installer.sh). The prefix's server is started here and stopped here, so
# that no Wine process outlives the script or holds its output open. The build is a Release
# build, as the installer ships it.
#
#   scripts/windows.sh              build in build-win and test
#   KORU_WIN_BUILD_DIR=...          another build folder for the cross build
#   KORU_BUILD_TYPE=Debug           another build type (the installer then packs that build)
#   KORU_LINUX_BUILD_DIR=...        a Linux build whose bin/koru-sweep makes the reference results
#                                   (default build-win-ref, configured here without Qt if needed)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

PACKAGES="cmake ninja-build g++ g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 googletest libboost-math-dev nsis"
scripts/install-missing.sh $PACKAGES

win_dir=${KORU_WIN_BUILD_DIR:-build-win}
linux_dir=${KORU_LINUX_BUILD_DIR:-build-win-ref}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# The sweep that both builds run; tests/win/SweepToolTest.cpp runs the same.
compare_args="--vary vf=1.5:4.5:7 --vary dbi=22:34:5"
# A seeded design: its points come from integer arithmetic and one multiply-add, so its input
# columns must be the same bytes on both.
design_args="--design lhs --samples 64 --seed 11 --vary vf=1.5:4.5 --vary dbi=22:34 --vary te=3:9"
# Inch-pound units, one column in Btu/hr: the header with its degree signs, inputs read in fpm and °F.
units_args="--units ip --unit Qs=Btu/hr --vary vf=300:900:7 --vary dbi=72:93:5"

tmp=$(mktemp -d)
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No prompts for Wine's .NET and HTML engines, which nothing here needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
server_started=no
cleanup() {
  status=$?
  if [ "$server_started" = yes ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
  exit $status
}
trap cleanup EXIT INT TERM

# The reference: the Linux koru-sweep's results file for the same sweep.
if [ ! -x "$linux_dir/bin/koru-sweep" ]; then
  if [ ! -f "$linux_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$linux_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORU_BUILD_GUI=OFF \
      -DKORU_BUILD_TESTS=OFF -DKORU_BUILD_BENCH=OFF -DKORU_WERROR=$werror >/dev/null
  fi
  cmake --build "$linux_dir" --target koru-sweep
fi
mkdir -p "$win_dir/reference"
reference="$root/$win_dir/reference/Results-linux.csv"
design_reference="$root/$win_dir/reference/Design-linux.csv"
units_reference="$root/$win_dir/reference/Units-linux.csv"
(cd "$tmp" && XDG_CONFIG_HOME="$tmp/config" "$root/$linux_dir/bin/koru-sweep" $compare_args -o "$reference")
(cd "$tmp" && XDG_CONFIG_HOME="$tmp/config" "$root/$linux_dir/bin/koru-sweep" $design_args -o "$design_reference")
(cd "$tmp" && XDG_CONFIG_HOME="$tmp/config" "$root/$linux_dir/bin/koru-sweep" $units_args -o "$units_reference")

# The window needs Qt for MinGW, which scripts/qt-mingw.sh builds once from Debian's sources and
# then keeps in a cache (KORU_WINDOWS_QT=yes, the default; see the README for how long the first
# build takes). KORU_WINDOWS_QT=cached takes it only when it is built already, =no never.
qt_prefix=""
case "${KORU_WINDOWS_QT:-yes}" in
  yes)
    scripts/qt-mingw.sh
    qt_prefix=$(scripts/qt-mingw.sh --prefix)
    ;;
  cached)
    qt_prefix=$(scripts/qt-mingw.sh --prefix)
    [ -n "$qt_prefix" ] || echo "windows: Qt for MinGW is not built yet (scripts/qt-mingw.sh); the window is left out"
    ;;
esac
if [ -n "$qt_prefix" ]; then
  # Qt's toolchain file: MinGW with its runtime as DLLs, shared with Qt's.
  toolchain="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake"
  gui=ON
else
  toolchain="$root/cmake/mingw-w64.cmake"
  gui=OFF
fi
cmake -S . -B "$win_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORU_BUILD_GUI=$gui \
  -DCMAKE_BUILD_TYPE=${KORU_BUILD_TYPE:-Release} -DKORU_WERROR=$werror -DKORU_REFERENCE_RESULTS="$reference"
cmake --build "$win_dir"

echo "Starting a Wine prefix in $WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null
server_started=yes
wineboot -i >"$tmp/wineboot.log" 2>&1 </dev/null

# compare WHAT LINUX WINDOWS STRICT: the same lines, every number within one unit of its last
# decimal (the two C libraries may round a last bit differently); with STRICT=inputs the input
# columns (3 to 6) must be the same bytes.
compare() {
  awk -F', ' -v what="$1" -v strict="$4" '
    function decimals(s) { i = index(s, "."); return i ? length(s) - i : 0 }
    NR == FNR { ref[FNR] = $0; lines = FNR; next }
    {
      n = split(ref[FNR], want, ", ")
      if ($0 == ref[FNR]) same++
      else if (FNR == 1) bad++ # the header, units and all, is the same bytes
      for (k = 1; k <= NF; k++) {
        numbers++
        if ($k != want[k]) {
          differ++
          d = $k - want[k]; if (d < 0) d = -d
          if (d * 10 ^ decimals($k) > 1.000001 || decimals($k) != decimals(want[k])) bad++
          else if (strict == "inputs" && k >= 3 && k <= 6) bad++
          if (shown++ < 5) printf "  line %d column %d: %s on Windows, %s on Linux\n", FNR, k, $k, want[k]
        }
      }
      got = FNR
    }
    END {
      printf "koru-sweep.exe under Wine against koru-sweep on Linux, %s: %d and %d lines (%d the same bytes), %d fields, %d differ, %d more than allowed\n", what, got, lines, same, numbers, differ, bad
      exit (got != lines || bad > 0)
    }' "$2" "$3"
}

# The comparisons the tests make, shown: the Windows results next to the Linux ones.
(cd "$tmp" && wine "$root/$win_dir/bin/koru-sweep.exe" $compare_args -o windows.csv </dev/null)
compare "grid" "$reference" "$tmp/windows.csv" ""
(cd "$tmp" && wine "$root/$win_dir/bin/koru-sweep.exe" $design_args -o windows-design.csv </dev/null)
compare "lhs design" "$design_reference" "$tmp/windows-design.csv" inputs
(cd "$tmp" && wine "$root/$win_dir/bin/koru-sweep.exe" $units_args -o windows-units.csv </dev/null)
# The header line compares as fields too: it must be the same bytes.
compare "inch-pound units" "$units_reference" "$tmp/windows-units.csv" inputs

ctest --test-dir "$win_dir" --output-on-failure -j2

if [ "$gui" = ON ]; then
  # The window on Windows' own platform plugin, on an X server, in a Wine desktop that draws the
  # Windows frame: Connect, Loop, and the README's screenshot (copied into docs/ when
  # KORU_DOCS_SHOTS is set).
  # --help is answered without a window, on standard output.
  help=$(cd "$tmp" && wine "$root/$win_dir/bin/KoruControl.exe" --help </dev/null 2>&1)
  case "$help" in
    *"Usage:"*KoruControl*) echo "windows: KoruControl.exe --help printed its usage without a window" ;;
    *) echo "windows: KoruControl.exe --help printed: $help" >&2; exit 1 ;;
  esac
  scripts/install-missing.sh xvfb xauth
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
  shot="$root/$win_dir/windows-main-window.png"
  (cd "$tmp" && QT_QPA_PLATFORM=windows xvfb-run -a -s "-screen 0 1024x768x24" \
    wine "$root/$win_dir/bin/koru-window-smoke.exe" "$shot" </dev/null)
  wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f </dev/null >/dev/null 2>&1
  if [ -n "${KORU_DOCS_SHOTS:-}" ]; then
    cp "$shot" "$root/docs/windows-main-window.png"
  fi
fi

# The installer: made, then installed, used, upgraded and uninstalled in a fresh prefix of its own.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
server_started=no
scripts/windows-installer.sh "$win_dir" "$reference" $compare_args
