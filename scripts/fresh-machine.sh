#!/bin/sh
# A newcomer's machine: proves the README's two commands on a fresh Debian 12 root, builds the
# package there, and installs it into a second fresh root that has no -dev package, where it also
# runs the README's Slurm job array on a single-node Slurm (scripts/slurm-cluster.sh proof).
#
#   scripts/fresh-machine.sh
#
# Roots are made with mmdebstrap (minbase) from the Debian sources this machine's apt uses. The
# bare root is kept as a tarball in $KORU_FRESH_CACHE (default /var/cache/koru-fresh) for
# $KORU_FRESH_MAX_AGE days (default 3); it holds only what mmdebstrap's variant installs, so
# everything the build needs still has to come from build.sh.
# The root's commands run in a mount namespace of their own, so that proc, sys and dev never
# outlive them; the trap below unmounts anything left and removes the roots, also on failure.
# KORU_FRESH_KEEP=1 keeps the roots for a look afterwards; KORU_FRESH_DEB=FILE skips the build root
# and tries that package.
set -eu
cd "$(dirname "$0")/.."
src=$(pwd)

scripts/install-missing.sh mmdebstrap lintian devscripts git
# The package checks below: appstream-util for the metainfo, binutils to read the ELF files.
scripts/install-missing.sh appstream-util binutils
# The README's copies of the example files the stages below run.
scripts/readme-examples.sh

cache=${KORU_FRESH_CACHE:-/var/cache/koru-fresh}
max_age=${KORU_FRESH_MAX_AGE:-3}
variant=minbase
out=${KORU_FRESH_OUT:-$src/build-fresh}
expected_header="ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo"

stage_start=$(date +%s)
step_start=$stage_start
step() {
  now=$(date +%s)
  echo "== fresh-machine: $1 ($((now - step_start)) s)"
  step_start=$now
}

mkdir -p "$cache" "$out"
# Runs share the cached root: one at a time.
exec 9>"$cache/lock"
if ! flock -n 9; then
  echo "fresh-machine: waiting for another run to finish"
  flock 9
fi
work=$(mktemp -d /var/tmp/koru-fresh.XXXXXX)

mounts_below() {
  awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
cleanup() {
  status=$?
  set +e
  for m in $(mounts_below); do umount -l "$m"; done
  if [ -n "$(mounts_below)" ]; then
    echo "fresh-machine: mounts remain below $work; not removing it" >&2
  elif [ "${KORU_FRESH_KEEP:-}" = 1 ]; then
    echo "fresh-machine: roots kept in $work"
  else
    rm -rf --one-file-system "$work"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The Debian entries of this machine's apt sources, as one-line "deb URI SUITE COMPONENTS".
debian_sources() {
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && enabled != "no")
            for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
              print "deb " uris[u] " " suites[s] " " comps
          types = ""; enabled = ""; comps = ""; nu = 0; ns = 0
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        {
          key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
          if (key == "types") types = $0
          else if (key == "enabled") enabled = tolower($0)
          else if (key == "components") comps = $0
          else if (key == "uris") nu = split($0, uris, " ")
          else if (key == "suites") ns = split($0, suites, " ")
        }
        END { flush() }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk '$1 == "deb" { sub(/ \[[^]]*\]/, ""); print }' "$f"
    done
  } | awk '$2 ~ /^https?:\/\/([a-z0-9-]+\.)*debian\.org\// && $3 ~ /^bookworm/' | sort -u
}
sources=$(debian_sources)
if [ -z "$sources" ]; then
  sources="deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main"
fi
echo "Debian sources for the fresh roots:"
echo "$sources" | sed 's/^/  /'

# The bare root, made anew when the sources change or the tarball is older than max_age days.
key=$(printf '%s\n%s\n' "$variant" "$sources" | sha256sum | cut -c1-12)
base="$cache/bookworm-$variant-$key.tar"
find "$cache" -maxdepth 1 -name 'bookworm-*.tar' -mtime +"$((max_age - 1))" -delete
if [ ! -f "$base" ]; then
  echo "Making a $variant Debian 12 root with mmdebstrap"
  rm -f "$base.part"
  set --
  while IFS= read -r line; do set -- "$@" "$line"; done <<EOF
$sources
EOF
  mmdebstrap --quiet --variant="$variant" --format=tar bookworm "$base.part" "$@"
  mv "$base.part" "$base"
  step "base root made: $(du -h "$base" | cut -f1)"
else
  step "base root from the cache: $base"
fi

new_root() {
  mkdir "$1"
  tar -C "$1" -xf "$base"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
}

# Runs a shell command as root inside the root, in a mount namespace that ends with it.
in_root() {
  unshare --mount --propagation private -- /bin/sh -eu -c '
    r=$1; shift
    mount -t proc proc "$r/proc"
    mount -t sysfs sysfs "$r/sys"
    # The host cgroup mounts, which slurmd needs to see.
    if mountpoint -q /sys/fs/cgroup; then mount --rbind /sys/fs/cgroup "$r/sys/fs/cgroup"; fi
    mount --rbind /dev "$r/dev"
    exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 ${CI:+CI=$CI} \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -euc "$1"
  ' sh "$@"
}

# ---- Root 1: the README's commands, exactly as written, then the package.
# KORU_FRESH_DEB=FILE skips it and tries that package instead (for work on the checks below).
if [ -n "${KORU_FRESH_DEB:-}" ]; then
  deb=$KORU_FRESH_DEB
else
  r1="$work/build-root"
  new_root "$r1"
  git archive --format=tar --prefix=KoruControl/ HEAD | tar -C "$r1/root" -xf -
  step "root for the build ready"

  in_root "$r1" 'cd /root/KoruControl && ./build.sh test'
  step "./build.sh test passed"

  in_root "$r1" 'cd /root/KoruControl && ./build.sh run'
  results="$r1/root/KoruControl/build/Results.csv"
  [ -f "$results" ] || { echo "fresh-machine: ./build.sh run wrote no build/Results.csv" >&2; exit 1; }
  lines=$(wc -l <"$results")
  header=$(head -n 1 "$results" | tr -d '\r')
  if [ "$lines" != 5 ] || [ "$header" != "$expected_header" ]; then
    echo "fresh-machine: build/Results.csv has $lines lines, header '$header'; expected 5 and '$expected_header'" >&2
    cat "$results" >&2
    exit 1
  fi
  step "./build.sh run wrote build/Results.csv: header and 4 lines"

  # The package from a build folder of its own, configured as the second one below is (the folder
  # of ./build.sh test holds the tests' configuration too), so that the two differ only in path.
  in_root "$r1" 'cd /root/KoruControl &&
    KORU_BUILD_DIR=build-package KORU_CMAKE_ARGS="-DKORU_BUILD_TESTS=OFF -DKORU_BUILD_BENCH=OFF" ./build.sh package'
  rm -f "$out"/koru-control_*.deb
  cp "$r1"/root/KoruControl/build-package/koru-control_*_amd64.deb "$out/"
  deb=$(ls "$out"/koru-control_*_amd64.deb)
  step "./build.sh package made $(basename "$deb")"

  # Reproducible: the same commit exported at another path, its package built there (without the
  # tests and benchmarks, which the package does not hold), must be the same bytes.
  mkdir -p "$r1/var/tmp/elsewhere"
  git archive --format=tar --prefix=copy-2/ HEAD | tar -C "$r1/var/tmp/elsewhere" -xf -
  in_root "$r1" 'cd /var/tmp/elsewhere/copy-2 &&
    KORU_CMAKE_ARGS="-DKORU_BUILD_TESTS=OFF -DKORU_BUILD_BENCH=OFF" ./build.sh package'
  deb2=$(ls "$r1"/var/tmp/elsewhere/copy-2/build/koru-control_*_amd64.deb)
  sha256sum "$deb" "$deb2" | sed "s|$r1||"
  if ! cmp "$deb" "$deb2"; then
    echo "fresh-machine: two builds of the package, at /root/KoruControl and /var/tmp/elsewhere/copy-2, differ" >&2
    exit 1
  fi
  step "the package built at a second path is the same bytes"
fi

# lintian, pedantic tags included: no error, no warning, no informational tag.
echo "lintian --pedantic --display-info --fail-on error,warning,info $(basename "$deb")"
lintian --pedantic --display-info --fail-on error,warning,info "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt"; echo "fresh-machine: lintian reports the tags above" >&2; exit 1; }
cat "$work/lintian.txt"
step "lintian --pedantic: no error, warning or informational tag"

# hardening-check on every ELF file of the package: every protection it knows of, passed.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
elves=$(find "$work/unpacked" -type f -exec sh -c 'head -c 4 "$1" | grep -q "^.ELF"' sh {} \; -print | sort)
[ -n "$elves" ] || { echo "fresh-machine: no ELF file in the package" >&2; exit 1; }
hardened=yes
# Control-flow integrity is reported but not required: Debian 12's start files have no endbr64,
# so no program linked with them can honestly carry the IBT mark.
# shellcheck disable=SC2086
hardening-check --nocfprotection $elves >"$work/hardening.txt" 2>&1 || hardened=no
sed "s|$work/unpacked||" "$work/hardening.txt"
if [ $hardened = no ]; then
  echo "fresh-machine: hardening-check finds a protection missing" >&2
  exit 1
fi
# An ELF file marked for IBT must begin its start-up code (_start, _init, _fini: the entry point,
# DT_INIT and DT_FINI) with endbr64, or the mark claims a protection the code lacks.
false_marks=0
for f in $elves; do
  readelf -n "$f" 2>/dev/null | grep -q 'x86 feature:.*IBT' || continue
  for a in $(readelf -h "$f" | awk '/Entry point address/ { print $4 }') \
           $(readelf -d "$f" | awk '$2 == "(INIT)" || $2 == "(FINI)" { print $3 }'); do
    [ "$((a))" = 0 ] && continue
    first=$(objdump -d --start-address=$((a)) --stop-address=$((a + 4)) "$f" |
      awk -F'\t' 'NF >= 3 { print $3; exit }')
    case $first in
      endbr64*) ;;
      *)
        echo "fresh-machine: ${f#"$work/unpacked"} is marked for IBT, but its code at $a begins with '$first', not endbr64" >&2
        false_marks=1
        ;;
    esac
  done
done
[ $false_marks = 0 ] || exit 1
step "hardening-check: every protection it requires in every ELF file, and no false IBT mark"

# What a software centre, apt and man expect of the package.
pkg_fail() { echo "fresh-machine: $*" >&2; exit 1; }
u="$work/unpacked/usr/share"
metainfo="$u/metainfo/koru-control.metainfo.xml"
[ -f "$metainfo" ] || pkg_fail "no AppStream metainfo at /usr/share/metainfo/koru-control.metainfo.xml"
appstream-util validate-relax "$metainfo" || pkg_fail "appstream-util validate-relax refuses the metainfo"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$u/applications/$launchable" ] || pkg_fail "the metainfo launches '$launchable', which the package lacks"
for size in 16 22 24 32 48 64 128 256; do
  icon="$u/icons/hicolor/${size}x$size/apps/koru-control.png"
  file "$icon" 2>/dev/null | grep -q "PNG image data, $size x $size," ||
    pkg_fail "no $size px icon: $(file "$icon" 2>&1 | sed "s|$work/unpacked||")"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "$recommends" | grep -q '\bbash-completion\b' || pkg_fail "Recommends is '$recommends', without bash-completion"
for page in KoruControl koru-sweep; do
  text=$(zcat "$u/man/man1/$page.1.gz")
  files=$(printf '%s\n' "$text" | sed -n '/^\.SH FILES/,/^\.SH /p')
  environment=$(printf '%s\n' "$text" | sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p')
  printf '%s\n' "$files" | grep -q 'KoruControl/recovery' || pkg_fail "man $page names no recovery folder under FILES"
  for name in XDG_CONFIG_HOME XDG_STATE_HOME; do
    printf '%s\n' "$environment" | grep -q "^\.B $name\$" || pkg_fail "man $page has no $name under ENVIRONMENT"
  done
done
# The version: the project's, then the commit's time in UTC, so that every commit's package is an
# upgrade of the one before.
version=$(dpkg-deb -f "$deb" Version)
project_version=$(sed -n 's/^project(KoruControl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dpkg --compare-versions "$version" gt "$project_version" ||
  pkg_fail "the package version $version is not above the project's $project_version"
if [ -z "${KORU_FRESH_DEB:-}" ]; then
  expected="$project_version+git$(date -u -d "@$(git log -1 --format=%ct HEAD)" +%Y%m%d.%H%M%S)"
  [ "$version" = "$expected" ] || pkg_fail "the package version is $version, not $expected"
fi
step "package $version: metainfo valid, icons 16 to 256 px, Recommends bash-completion, man pages' FILES and ENVIRONMENT"

[ -n "${KORU_FRESH_DEB:-}" ] || [ "${KORU_FRESH_KEEP:-}" = 1 ] || rm -rf --one-file-system "$r1"

# ---- Root 2: a user's machine without any -dev package; the package and the test tools only.
r2="$work/user-root"
new_root "$r2"
mkdir -p "$r2/tmp/koru"
cp "$deb" "$r2/tmp/koru/"
step "root for the package ready"

# The checks run inside the root as scripts of their own.
cat >"$r2/tmp/koru/install.sh" <<'EOF'
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
cd /tmp/koru
apt-get install -y -q ./koru-control_*.deb
dev=$(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ && $2 ~ /-dev(:|$)/ { print $2 }')
if [ -n "$dev" ]; then
  echo "development packages came with the package:" $dev >&2
  exit 1
fi
echo "no -dev package is installed"
# The test tools, apart from the package.
apt-get install -y -q --no-install-recommends xvfb xauth xdotool python3-xlib
EOF

cat >"$r2/tmp/koru/sweep.sh" <<EOF
set -eu
mkdir -p /tmp/koru/run
cd /tmp/koru/run
echo "koru-sweep is \$(command -v koru-sweep)"
koru-sweep
lines=\$(wc -l <Results.csv)
header=\$(head -n 1 Results.csv | tr -d '\r')
if [ "\$lines" != 5 ] || [ "\$header" != "$expected_header" ]; then
  echo "Results.csv has \$lines lines and the header '\$header'" >&2
  exit 1
fi
echo "koru-sweep wrote the header and 4 lines"
EOF

# No window manager runs under xvfb-run, so the window manager's close request (WM_DELETE_WINDOW,
# what a title bar's close button sends) comes from a few lines of python3-xlib; the program then
# closes as for a user, saving its window placement, and must exit with 0.
cat >"$r2/tmp/koru/close-window.py" <<'EOF'
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1], 0))
protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
if delete not in (w.get_wm_protocols() or []):
    sys.exit("the window does not take WM_DELETE_WINDOW")
w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])))
d.flush()
EOF

# The caption is read from the executable's own version block, so "KoruControl <version>" in it
# also shows that the stripped, installed program kept the block.
cat >"$r2/tmp/koru/window.sh" <<'EOF'
set -eu
version=$(dpkg-query -W -f '${Version}' koru-control)
settings=/root/.config/Corvane/CurrentUser.ini
rm -f "$settings"
cd /tmp/koru/run
KoruControl >/tmp/koru/gui.log 2>&1 &
pid=$!
wid=
for i in $(seq 1 120); do
  wid=$(xdotool search --onlyvisible --name KoruControl 2>/dev/null | head -n 1) || true
  [ -n "$wid" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.5
done
if [ -z "$wid" ]; then
  echo "no KoruControl window appeared" >&2
  cat /tmp/koru/gui.log >&2
  kill $pid 2>/dev/null || true
  exit 1
fi
caption=$(xdotool getwindowname "$wid")
echo "main window $wid: $caption"
# The caption has the program's version, without the package's +git suffix.
if [ "$caption" != "KoruControl ${version%%[-+]*}" ]; then
  echo "the caption is not 'KoruControl ${version%%[-+]*}'" >&2
  kill $pid
  exit 1
fi
python3 /tmp/koru/close-window.py "$wid"
status=0
wait $pid || status=$?
cat /tmp/koru/gui.log
echo "KoruControl exited with status $status"
[ $status = 0 ]
# The value's path is its section's name and its own, so that both a section of its own
# ([Software\Corvane\KoruControl\ControlForm] with Width=) and a path in the name count.
tr -d '\r' <"$settings" | awk -F= '
  /^\[/ { section = substr($0, 2, length($0) - 2); next }
  NF > 1 && tolower(section "\\" $1) == "software\\corvane\\korucontrol\\controlform\\width" { found = 1 }
  END { exit !found }' ||
  { echo "KoruControl did not save its window placement on closing" >&2; exit 1; }
echo "KoruControl saved its window placement on closing"
EOF

in_root "$r2" 'sh /tmp/koru/install.sh'
step "package installed with apt-get"

in_root "$r2" 'sh /tmp/koru/sweep.sh'
step "koru-sweep from PATH wrote its results"

in_root "$r2" 'xvfb-run -a -s "-screen 0 1280x1024x24" sh /tmp/koru/window.sh'
step "KoruControl showed its main window and closed cleanly"

# The README's Slurm job array on a single-node Slurm in this root, with the installed koru-sweep
# on PATH as on a cluster's nodes; the script stops its daemons also on failure or timeout.
mkdir -p "$r2/tmp/koru/slurm"
# A bare root has no /etc/hosts; Slurm's daemons bind to the address of the machine's name, which
# the root shares: the loopback, as on an installed Debian system.
grep -q "[[:space:]]$(hostname)\([[:space:]]\|\$\)" "$r2/etc/hosts" 2>/dev/null ||
  echo "127.0.0.1 localhost $(hostname)" >>"$r2/etc/hosts"
cp scripts/slurm-cluster.sh "$r2/tmp/koru/"
cp examples/slurm/sweep.sh examples/slurm/merge.sh "$r2/tmp/koru/slurm/"
in_root "$r2" 'timeout 600 sh /tmp/koru/slurm-cluster.sh proof /tmp/koru/slurm'
step "the README's Slurm job array ran, a task requeued, and merged into the serial file"

echo "fresh-machine: passed in $(($(date +%s) - stage_start)) s"
