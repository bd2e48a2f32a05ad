#!/bin/sh
# KoruControl set-up: installs what Debian 12 lacks, configures, builds, then runs or tests.
#   ./build.sh run    build and start the program
#   ./build.sh test   build and run every test through CTest
#   ./build.sh package  build the Debian package build/koru-control_<version>_amd64.deb
set -eu
cd "$(dirname "$0")"

# time: the speed guard reads peak memory from /usr/bin/time.
# locales: the definitions from which a test builds a German locale, to show numbers ignore it.
# libboost-math-dev: Boost.Math's root finder (header-only) for koru-sweep's --solve and --select.
# pybind11-dev, python3-dev: the koru Python module; numpy and pandas it runs on; pytest, tqdm and
# matplotlib for its tests, its progress bar and the README's example.
# openbox: a window manager on a test's own Xvfb display, whose frame the Plot window must fit.
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
libqscintilla2-qt6-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev fonts-dejavu-core \
libgtest-dev libgmock-dev libbenchmark-dev libboost-math-dev xvfb xauth locales time openbox \
pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-tqdm python3-matplotlib"

# What CPack's DEB generator needs besides the build: dpkg-shlibdeps and file.
PACKAGE_TOOLS="dpkg-dev file"

install_missing() {
  scripts/install-missing.sh $PACKAGES "$@"
}

build_dir=${KORU_BUILD_DIR:-build}
# Arguments: more cmake options, each one word however many spaces it holds.
configure_and_build() {
  werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${KORU_BUILD_TYPE:-RelWithDebInfo} \
    -DKORU_WERROR=$werror ${KORU_CMAKE_ARGS:-} "$@"
  cmake --build "$build_dir"
}

case "${1:-}" in
  run)
    install_missing
    configure_and_build
    shift
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display to show the window on; running the command-line sweep on its defaults instead."
      exec "$build_dir/bin/koru-sweep" -o "$build_dir/Results.csv" "$@"
    fi
    exec "$build_dir/bin/KoruControl" "$@"
    ;;
  test)
    install_missing
    configure_and_build
    ctest --test-dir "$build_dir" --output-on-failure -j2
    ;;
  package)
    install_missing $PACKAGE_TOOLS
    # Reproducible: every time stamp in the package is the changelog's newest entry, and no
    # absolute path of the checkout or the build folder gets into the binaries (build-id included).
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
    export SOURCE_DATE_EPOCH
    mkdir -p "$build_dir"
    src_abs=$(pwd)
    build_abs=$(cd "$build_dir" && pwd)
    # GCC tries the last map first, so the build folder (often inside the checkout) wins.
    prefix_maps="-ffile-prefix-map=$src_abs=. -ffile-prefix-map=$build_abs=."
    # Below /usr, GNUInstallDirs picks Debian's multiarch library folder. Debian's hardening
    # flags, every feature (fortified functions, stack protector, read-only relocations bound at
    # start-up), as a Debian package build gets them, plus the stack-clash protection that
    # Debian 12's defaults leave out; they stay in the build folder's cache.
    # -fcf-protection puts endbr64 into our own code only. Debian 12's start files (Scrt1.o,
    # crti.o, crtn.o) have none, so the linker rightly leaves the programs unmarked for IBT and
    # shadow stacks; forcing the mark (-z ibt -z shstk) would claim a protection they lack.
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    cflags="$(flags CPPFLAGS) $(flags CFLAGS) -fcf-protection -fstack-clash-protection $prefix_maps"
    cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS) -fcf-protection -fstack-clash-protection $prefix_maps"
    ldflags="$(flags LDFLAGS)"
    KORU_CMAKE_ARGS="-DCMAKE_INSTALL_PREFIX=/usr ${KORU_CMAKE_ARGS:-}" configure_and_build \
      "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cxxflags" \
      "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags"
    umask 022
    (cd "$build_dir" && cpack -G DEB)
    ls "$build_dir"/koru-control_*.deb
    ;;
  deps)
    install_missing
    ;;
  *)
    echo "usage: $0 run|test|package|deps" >&2
    exit 2
    ;;
esac
