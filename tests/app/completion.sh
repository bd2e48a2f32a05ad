#!/bin/bash
# koru-sweep's bash completion, loaded as bash-completion loads it, completing as readline would.
#   completion.sh COMPLETION-SCRIPT KORU-SWEEP-FOLDER
set -u
script=$1
PATH=$2:$PATH
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
cd "$tmp"
failed=0

. "$script"
[ "$(complete -p koru-sweep)" = "complete -F _koru_sweep koru-sweep" ] ||
  { echo "FAIL: complete -p koru-sweep gives '$(complete -p koru-sweep 2>&1)'"; failed=1; }

# expect LINE WANTED: the completions of LINE (cursor at its end), sorted, must be WANTED.
expect() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _koru_sweep
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  if [ "$got" != "$2" ]; then
    echo "FAIL: '$1' completes to '$got', not '$2'"
    failed=1
  fi
}

expect "koru-sweep --mo" "--model"
# The built-in engine's catalogue of coils (src/engine/sim).
expect "koru-sweep --model K" "KC-3R-1000 KC-4R-1000 KC-4R-1600 KC-6R-1000 KC-8R-2500"
expect "koru-sweep --model KC-8" "KC-8R-2500"
expect "koru-sweep --units " "ip si"
expect "koru-sweep --design " "lhs random sobol"
expect "koru-sweep --vary w" "wbi="
# After the "=", readline replaces only what follows it; every label of --list-units is offered.
expect "koru-sweep --unit Qt=MB" "MBH/°F MBh MBh/ft²"
expect "koru-sweep --unit DBo=°" "°C °F"
touch grid.csv grid-new.csv
expect "koru-sweep --compare gr" "grid-new.csv grid.csv"
expect "koru-sweep --merge grid-" "grid-new.csv"
expect "koru-sweep -o grid." "grid.csv"

[ $failed = 0 ] && echo "koru-sweep's bash completion: complete -p and every case as expected"
exit $failed
