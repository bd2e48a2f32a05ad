#!/bin/sh
# KoruControl --version, --help and a wrong option: each answers on the terminal and ends without
# a window, also where there is no display; --version within 5 s.
#   command-line.sh KORUCONTROL VERSION
set -u
program=$1 version=$2
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# run NAME ARGS...: status in $status, output in $tmp/NAME.out and .err
run() {
  name=$1
  shift
  status=0
  timeout 5 "$program" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" </dev/null || status=$?
}

run version --version
[ "$status" = 0 ] || fail "--version exited with $status"
[ "$(cat "$tmp/version.out")" = "KoruControl $version" ] ||
  fail "--version printed '$(cat "$tmp/version.out")', not 'KoruControl $version'"

# Without any display at all, as over ssh.
status=0
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY timeout 5 "$program" -v >"$tmp/v.out" 2>&1 || status=$?
[ "$status" = 0 ] && [ "$(cat "$tmp/v.out")" = "KoruControl $version" ] ||
  fail "-v without a display: status $status, '$(cat "$tmp/v.out")'"

run help --help
[ "$status" = 0 ] || fail "--help exited with $status"
grep -q 'Usage: .*KoruControl \[options\] \[FILE\]' "$tmp/help.out" || fail "--help gives no usage line with [FILE]"
grep -q -- '--version' "$tmp/help.out" || fail "--help does not list --version"

# No file named --help or --bogus may come of it: the folder stays empty.
mkdir "$tmp/cwd"
status=0
(cd "$tmp/cwd" && timeout 5 "$program" --bogus >"$tmp/bogus.out" 2>"$tmp/bogus.err" </dev/null) || status=$?
[ "$status" = 2 ] || fail "--bogus exited with $status, not 2"
grep -q "bogus" "$tmp/bogus.err" && grep -q -- "--help" "$tmp/bogus.err" ||
  fail "--bogus: the message names neither the option nor --help: $(cat "$tmp/bogus.err")"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "--bogus left files: $(ls -A "$tmp/cwd")"

# Without any display, a wrong option is still refused with 2 and its message, Qt's own options
# around it taken as Qt takes them; and Qt's options stop no answer.
nodisplay() {
  name=$1
  shift
  status=0
  env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY timeout 5 "$program" "$@" \
    >"$tmp/$name.out" 2>"$tmp/$name.err" </dev/null || status=$?
}
for args in "--no-such-option" "-style Fusion --no-such-option -reverse" \
  "--platform xcb -qwindowtitle --no-such-option --no-such-option" "-style=Fusion FILE --no-such-option"; do
  # shellcheck disable=SC2086
  nodisplay nosuch $args
  [ "$status" = 2 ] || fail "'$args' without a display exited with $status, not 2: $(cat "$tmp/nosuch.err")"
  grep -q "no-such-option" "$tmp/nosuch.err" && grep -q -- "--help" "$tmp/nosuch.err" ||
    fail "'$args' without a display: the message names neither the option nor --help: $(cat "$tmp/nosuch.err")"
done
nodisplay qtversion -reverse -platform xcb --version
[ "$status" = 0 ] && [ "$(cat "$tmp/qtversion.out")" = "KoruControl $version" ] ||
  fail "-reverse -platform xcb --version without a display: status $status, '$(cat "$tmp/qtversion.out")'"

# Qt's options still reach Qt: the window starts with them and is still up when timeout ends it.
status=0
(cd "$tmp/cwd" && timeout 3 "$program" -style Fusion -reverse -qwindowtitle Koru -widgetcount \
  >"$tmp/qt.out" 2>"$tmp/qt.err" </dev/null) || status=$?
[ "$status" = 124 ] || fail "Qt's own options: exited with $status before 3 s: $(cat "$tmp/qt.err")"

[ $failed = 0 ] && echo "KoruControl's command line: --version, -v, --help, --bogus, without a display, Qt's options as expected"
exit $failed
