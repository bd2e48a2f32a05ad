#!/bin/sh
#SBATCH --job-name=koru-sweep
#SBATCH --array=0-31
#SBATCH --cpus-per-task=4
#SBATCH --open-mode=append
#SBATCH --output=sweep-%A-%a.log
# One grid as a job array: task i runs shard i+1 of N, into part-<i>.csv in the folder the job
# was submitted from (which every node must see). koru-sweep must be on the nodes' PATH (the
# package installed on each). It starts as many workers as the task's CPUs (SLURM_CPUS_PER_TASK).
# A task that is requeued or preempted continues its part with --resume; --open-mode=append keeps
# the log of each of its runs. Merge with merge.sh once every task has ended.
set -eu
: "${KORU_GRID:=--vary vf=2:5:50 --vary dbi=25:35:50 --vary wbi=16:20:50 --vary te=4:8:50}"
N=$SLURM_ARRAY_TASK_COUNT
# shellcheck disable=SC2086
exec koru-sweep $KORU_GRID --shard "$((SLURM_ARRAY_TASK_ID + 1))/$N" --resume \
  -o "$(printf 'part-%06d.csv' "$SLURM_ARRAY_TASK_ID")"
