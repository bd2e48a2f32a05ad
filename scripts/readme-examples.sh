#!/bin/sh
# The README shows some files whole, each after a line "<!-- file: PATH -->"; this fails when the
# code block that follows is not the file, so that what a reader copies is what CI runs.
set -eu
cd "$(dirname "$0")/.."
status=0
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
for path in $(sed -n 's/^<!-- file: \(.*\) -->$/\1/p' README.md); do
  awk -v path="$path" '
    $0 == "<!-- file: " path " -->" { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }
  ' README.md >"$tmp"
  if cmp -s "$tmp" "$path"; then
    echo "readme-examples: $path is as the README shows it"
  else
    echo "readme-examples: the README's copy of $path differs from the file:" >&2
    diff -u "$path" "$tmp" >&2 || true
    status=1
  fi
done
exit $status
