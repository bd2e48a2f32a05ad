#!/bin/sh
# Runs a test program on an X display of its own, 1024 x 768 as a small laptop's, with a window
# manager that frames its windows, as a desktop does and the offscreen platform does not.
# Exits 77 (skipped) where Xvfb or openbox is missing.
set -u
command -v Xvfb >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 || { echo "needs Xvfb and openbox"; exit 77; }
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
wm=
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap finish EXIT
# Xvfb writes its display number once it takes connections.
tries=0
while [ ! -s "$dir/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && { cat "$dir/xvfb.log"; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
HOME="$dir" openbox --sm-disable >"$dir/wm.log" 2>&1 &
wm=$!
# Under LeakSanitizer: the xcb platform's D-Bus library keeps a buffer until the process ends,
# which is D-Bus's, not ours.
printf 'leak:libdbus-1.so\n' >"$dir/lsan.supp"
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$dir/lsan.supp"
export LSAN_OPTIONS
# The test waits for the frame itself; a window manager that never came is a failure there.
QT_QPA_PLATFORM=xcb KORU_WINDOW_MANAGER=1 "$@"
