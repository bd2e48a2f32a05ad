#!/bin/sh
# Installs those of the given Debian packages that are missing, with sudo when not root.
#   scripts/install-missing.sh PACKAGE...
set -eu
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
# Another install running at the same time (an unattended upgrade, a parallel job) holds dpkg's
# lock for a while: wait for it instead of failing.
wait_lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $wait_lock update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait_lock install -y -qq --no-install-recommends $missing
