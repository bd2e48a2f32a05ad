#!/bin/sh
# Qt 6 for 64-bit Windows (MinGW-w64), built from Debian 12's own source packages, the same Qt as
# the host's qt6-base-dev, for the window's Windows build. It is built once and kept in a cache
# folder outside the checkout; a later run finds it warm and only prints where it is.
#
#   scripts/qt-mingw.sh            build what the cache lacks, then print the Qt folder last
#   scripts/qt-mingw.sh --prefix   print the Qt folder without building (nothing if not built)
#   KORU_QT_MINGW_CACHE=...        the cache (default ${XDG_CACHE_HOME:-~/.cache}/koru-qt-mingw)
#   KORU_QT_MINGW_JOBS=N           build jobs (default: the processors)
#
# Shared, not static: the program, its tests and its tools link one set of Qt DLLs; a static Qt
# would copy Qt into each of some twenty test programs (a link of minutes each on two cores) and
# need every plugin imported by hand. The installer ships the DLLs the program uses and no more.
#
# Each stage (qtbase, QScintilla, Qt SVG, Qt Charts) is keyed by its source version, its own text
# in this script and the toolchain, so that changing one stage rebuilds that stage only. Every
# source package is checked by dpkg-source against its maintainer's signature (debian-keyring).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
script="$root/scripts/qt-mingw.sh"

QTBASE=qt6-base=6.4.2+dfsg-10
QSCINTILLA=qscintilla2=2.13.3+dfsg-3
QTSVG=qt6-svg=6.4.2-2
QTCHARTS=qt6-charts=6.4.2-3
# The host's Qt gives moc, rcc and uic, and must be the same version as the Qt built here.
HOST_QT=6.4.2+dfsg-10

cache=${KORU_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/koru-qt-mingw}
toolchain="$root/cmake/mingw-w64-shared.cmake"

stage_key() {
  { printf '%s\n' "$@"; sed -n "/^#>> $1\$/,/^#<< $1\$/p" "$script"; cat "$toolchain"; } |
    sha256sum | cut -c1-12
}
base_key=$(stage_key qtbase "$QTBASE")
prefix="$cache/qt-6.4.2-$base_key"

if [ "${1:-}" = "--prefix" ]; then
  if [ -f "$prefix/.stage-qtbase" ] && [ -f "$prefix/.stage-qscintilla" ]; then
    echo "$prefix"
  fi
  exit 0
fi

scripts/install-missing.sh cmake ninja-build g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 \
  qt6-base-dev qt6-base-dev-tools dpkg-dev debian-keyring gpgv xz-utils util-linux
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ "$host_qt" != "$HOST_QT" ]; then
  echo "qt-mingw: the host's qt6-base-dev is $host_qt; this script builds $HOST_QT's sources" >&2
  exit 1
fi

mkdir -p "$cache"
# One build at a time: a CI run that starts while a session's build is under way waits for it.
exec 9>"$cache/.lock"
if ! flock -n 9; then
  echo "qt-mingw: another build holds $cache/.lock; waiting for it"
  flock 9
fi

jobs=${KORU_QT_MINGW_JOBS:-$(nproc)}
work="$cache/work"
sources="$cache/sources"
mkdir -p "$sources"

# A private deb-src list, so that nothing of the machine's apt set-up changes.
apt_dir="$cache/apt"
apt_opts="-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts=$apt_dir/sources.list.d \
-o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o DPkg::Lock::Timeout=600 \
-o APT::Sandbox::User=root"
apt_ready=no
apt_update() {
  [ "$apt_ready" = yes ] && return 0
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources.list.d/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get $apt_opts update -qq
  apt_ready=yes
}

# fetch NAME=VERSION: the unpacked source folder's path, or nothing when the archive does not
# serve it. apt checks each file against the signed archive index, dpkg-source the .dsc's signature.
fetch() {
  name=${1%%=*}
  version=${1#*=}
  dir="$sources/${name}_$version"
  if [ ! -d "$dir" ]; then
    apt_update
    down="$sources/download-$name"
    rm -rf "$down" "$dir.part"
    mkdir -p "$down"
    if ! (cd "$down" && apt-get $apt_opts source --download-only -qq "$1") >"$down.log" 2>&1; then
      echo "qt-mingw: the archive does not serve the source of $1:" >&2
      grep -E '^(E|W):' "$down.log" | sed 's/^/  /' >&2 || true
      rm -rf "$down"
      return 0
    fi
    (cd "$down" && dpkg-source --require-valid-signature -x ./*.dsc "$dir.part") >"$down.log" 2>&1 || {
      cat "$down.log" >&2
      echo "qt-mingw: $1 did not unpack with a valid signature" >&2
      exit 1
    }
    mv "$dir.part" "$dir"
    rm -rf "$down" "$down.log"
  fi
  echo "$dir"
}

# A build stopped half-way starts again from the compiler cache, where there is one.
ccache=""
command -v ccache >/dev/null && ccache="-DQT_USE_CCACHE=ON"

seconds() { echo "$(($(date +%s) - $1))"; }
done_stage() {
  echo "$2" >"$prefix/.stage-$1"
  echo "qt-mingw: $1 built in $3 s"
}
is_warm() { [ -f "$prefix/.stage-$1" ] && [ "$(cat "$prefix/.stage-$1")" = "$2" ]; }

#>> qtbase
# qtbase: Core, Gui, Widgets, PrintSupport, OpenGL (Qt Charts draws through it), Test and the
# windows and offscreen platform plugins. No SQL, network, D-Bus, JPEG, Vulkan or tablets (Debian's
# repack leaves out the wintab headers that tablet events need); no tools, examples or tests.
# Dynamic OpenGL: Qt 6.4.2's Windows platform plugin does not compile without OpenGL.
if ! is_warm qtbase "$base_key"; then
  t0=$(date +%s)
  src=$(fetch "$QTBASE")
  [ -n "$src" ] || exit 1
  rm -rf "$prefix" "$work/qtbase"
  mkdir -p "$prefix/lib/cmake" "$work"
  # Qt's toolchain file refers to the one it was built with: keep that one beside Qt, not in a
  # checkout that may go away.
  cp "$toolchain" "$prefix/lib/cmake/koru-mingw-w64-shared.cmake"
  cmake -S "$src" -B "$work/qtbase" -G Ninja -Wno-dev $ccache \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/koru-mingw-w64-shared.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=dynamic -DFEATURE_opengl_dynamic=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_glib=OFF -DFEATURE_pkg_config=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF >"$work/qtbase-configure.log"
  cmake --build "$work/qtbase" -j "$jobs"
  cmake --install "$work/qtbase" --strip >/dev/null
  rm -rf "$work/qtbase"
  done_stage qtbase "$base_key" "$(seconds "$t0")"
fi
#<< qtbase

qt_toolchain="$prefix/lib/cmake/Qt6/qt.toolchain.cmake"

#>> qscintilla
# QScintilla 2.13 with every lexer: the library's catalogue refers to each of them.
qsci_recipe="$root/cmake/qscintilla-build/CMakeLists.txt"
qsci_key=$(stage_key qscintilla "$QSCINTILLA" "$base_key" "$(cat "$qsci_recipe")")
if ! is_warm qscintilla "$qsci_key"; then
  t0=$(date +%s)
  src=$(fetch "$QSCINTILLA")
  [ -n "$src" ] || exit 1
  rm -rf "$work/qscintilla"
  cmake -S "$root/cmake/qscintilla-build" -B "$work/qscintilla" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DQSCI_SOURCE_DIR="$src" >"$work/qscintilla-configure.log"
  cmake --build "$work/qscintilla" -j "$jobs"
  cmake --install "$work/qscintilla" --strip >/dev/null
  rm -rf "$work/qscintilla"
  done_stage qscintilla "$qsci_key" "$(seconds "$t0")"
fi
#<< qscintilla

#>> modules
# Qt SVG and Qt Charts, for the Plot window and its exports. Where the archive does not serve
# their sources, Qt is kept without them and a later run tries again; the window is then built
# without the Plot window and says so.
module() {
  name=$1
  spec=$2
  key=$(stage_key modules "$spec" "$base_key")
  is_warm "$name" "$key" && return 0
  t0=$(date +%s)
  src=$(fetch "$spec")
  if [ -z "$src" ]; then
    echo "unavailable" >"$prefix/.stage-$name"
    echo "qt-mingw: $name left out: its source is not to be had"
    return 0
  fi
  rm -rf "$work/$name"
  cmake -S "$src" -B "$work/$name" -G Ninja -Wno-dev $ccache \
    -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >"$work/$name-configure.log"
  cmake --build "$work/$name" -j "$jobs"
  cmake --install "$work/$name" --strip >/dev/null
  rm -rf "$work/$name"
  done_stage "$name" "$key" "$(seconds "$t0")"
}
module qtsvg "$QTSVG"
module qtcharts "$QTCHARTS"
#<< modules

echo "Qt for MinGW: $prefix"
