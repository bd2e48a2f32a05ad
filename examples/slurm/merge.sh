#!/bin/sh
# After every task of sweep.sh has ended, in the folder it ran in: the parts checked against the
# grid and joined into Results.csv. The zero-padded names keep the shell's order that of the
# shards; a part that is missing, incomplete, out of order or of another grid stops the merge
# with exit status 2 and a message naming it, and no Results.csv is written.
set -eu
: "${KORU_GRID:=--vary vf=2:5:50 --vary dbi=25:35:50 --vary wbi=16:20:50 --vary te=4:8:50}"
# shellcheck disable=SC2086
koru-sweep $KORU_GRID --merge -o Results.csv part-*.csv
