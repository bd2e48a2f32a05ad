#!/bin/sh
# A single-node Slurm on the loopback, to run the README's job array for real.
#
#   scripts/slurm-cluster.sh up      start munged, slurmctld and slurmd
#   scripts/slurm-cluster.sh down    stop them (each by its PID) and remove their folder
#   scripts/slurm-cluster.sh proof [EXAMPLES]
#       up; the job array examples/slurm/sweep.sh with one task requeued while it runs; then
#       examples/slurm/merge.sh and a cmp of its Results.csv against a serial run; down, also on
#       failure. EXAMPLES is the folder of sweep.sh and merge.sh (default: this tree's).
#
# Needs root and Debian's slurm-wlm and munge (installed where missing). koru-sweep is whatever
# is on PATH: the installed package, as on a cluster's nodes. Everything lives in $KORU_SLURM_DIR
# (default /tmp/koru-slurm): the munge key, slurm.conf, state, spool, logs and PID files.
# Ports $KORU_SLURM_PORT and the one after it (default 16817), not Slurm's own, so that a real
# Slurm on the machine is left alone. The proof uses the grid $KORU_GRID in $KORU_SHARDS shards
# (defaults below), each task on one CPU, and gives up after $KORU_SLURM_TIMEOUT seconds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${KORU_SLURM_DIR:-/tmp/koru-slurm}
port=${KORU_SLURM_PORT:-16817}
node=koru-node

say() { echo "slurm-cluster: $*"; }
fail() {
  echo "slurm-cluster: $*" >&2
  exit 1
}

cluster_env() {
  export SLURM_CONF="$dir/slurm.conf"
  # Slurm's client commands find munged through the configuration's AuthInfo.
}

up() {
  [ "$(id -u)" = 0 ] || fail "needs root (slurmd runs jobs as their users)"
  if ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
    if [ -x "$here/install-missing.sh" ]; then
      "$here/install-missing.sh" slurm-wlm munge
    else
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends slurm-wlm munge
    fi
  fi
  # The daemons bind to the address their host's name resolves to (NoInAddrAny), not to every
  # interface: it must be a loopback address, which the configuration then names throughout.
  host=$(hostname)
  addr=$(getent hosts "$host" | awk '{ print $1; exit }')
  case "$addr" in
    127.*) ;;
    *) fail "this machine's name, $host, resolves to '$addr', not to a loopback address; add '127.0.1.1 $host' to /etc/hosts, as Debian's installer does" ;;
  esac
  [ ! -e "$dir/slurmctld.pid" ] || fail "$dir holds a running cluster's PID files; run '$0 down' first"
  rm -rf "$dir"
  mkdir -p "$dir/state" "$dir/spool" "$dir/munge"

  # munge: a key of its own, its socket in the folder.
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 2>/dev/null
  chmod 400 "$dir/munge/munge.key"
  munged --force --origin=127.0.0.1 --key-file="$dir/munge/munge.key" --socket="$dir/munge/socket" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/seed"

  cpus=$(nproc)
  mem=$(awk '/^MemTotal:/ { print int($2 / 1024 / 2) }' /proc/meminfo)
  cat >"$dir/slurm.conf" <<EOF
ClusterName=koru
SlurmctldHost=$host($addr)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MailProg=/bin/true
PlugStackConfig=$dir/plugstack.conf
SchedulerParameters=sched_interval=2
KillWait=10
NodeName=$node NodeHostname=$host NodeAddr=$addr CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=main Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
  : >"$dir/plugstack.conf"
  cluster_env
  slurmctld -f "$SLURM_CONF"
  slurmd -f "$SLURM_CONF" -N "$node"

  # Up when the node takes jobs; a daemon that ended is not waited for.
  deadline=$(($(date +%s) + 60))
  until timeout 10 sinfo -h -N -o '%t' 2>/dev/null | grep -Eq '^(idle|mix|alloc)'; do
    for daemon in slurmctld slurmd; do
      if [ -s "$dir/$daemon.pid" ] && ! kill -0 "$(cat "$dir/$daemon.pid")" 2>/dev/null; then
        tail -n 20 "$dir/$daemon.log" >&2 || true
        fail "$daemon ended as it started"
      fi
    done
    if [ "$(date +%s)" -ge $deadline ]; then
      tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 || true
      fail "the node did not come up in 60 s"
    fi
    sleep 0.5
  done
  say "up: node $node with $cpus CPUs on $addr:$((port + 1)), controller on $addr:$port; SLURM_CONF=$SLURM_CONF"
}

# Stops one daemon by the PID in its file: SIGTERM, then SIGKILL after 15 s.
stop_pid() {
  name=$1
  file=$2
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null; do
      i=$((i + 1))
      if [ $i -gt 30 ]; then
        say "$name ($pid) did not end on SIGTERM; killing it"
        kill -9 "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.5
    done
    say "stopped $name ($pid)"
  fi
  rm -f "$file"
}

down() {
  [ -d "$dir" ] || return 0
  # slurmd first: it ends the jobs' steps it runs.
  stop_pid slurmd "$dir/slurmd.pid"
  stop_pid slurmctld "$dir/slurmctld.pid"
  stop_pid munged "$dir/munged.pid"
  if [ "${KORU_SLURM_KEEP:-}" = 1 ]; then
    say "down; $dir kept"
  else
    rm -rf "$dir"
    say "down"
  fi
}

# Array task states of job $1, one "index state" line each.
task_states() {
  squeue -h -r -j "$1" -o '%K %T' 2>/dev/null || true
}

proof() {
  examples=${1:-$here/../examples/slurm}
  examples=$(cd "$examples" && pwd)
  # Tasks of 600 000 points, which run long enough (a second or more) to be caught running.
  shards=${KORU_SHARDS:-4}
  : "${KORU_GRID:=--vary vf=2:5:20 --vary dbi=25:35:20 --vary wbi=16:20:20 --vary te=4:8:300}"
  export KORU_GRID
  timeout=${KORU_SLURM_TIMEOUT:-300}
  start=$(date +%s)
  koru=$(command -v koru-sweep) || fail "koru-sweep is not on PATH"
  say "koru-sweep is $koru; grid: $KORU_GRID; $shards shards"

  # set +e first: a failing command in the trap must not keep down from running.
  trap 'status=$?; set +e; trap - EXIT; [ $status = 0 ] || tail -n 15 "$dir"/*.log "$dir"/run/*.log >&2 2>/dev/null; down; exit $status' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  up

  run="$dir/run"
  mkdir -p "$run"
  cd "$run"
  # The README's submission, with the array and the CPUs this node has room for.
  job=$(sbatch --parsable --array=0-$((shards - 1)) --cpus-per-task=1 "$examples/sweep.sh")
  job=${job%%;*}
  say "submitted job array $job"

  # Requeue a task while it runs, once its part has some lines and before it is complete: its
  # second run must continue the part with --resume. The parts are watched rather than squeue,
  # which is too slow to ask many times a second; a task that ended just before the requeue
  # shows no stop in its log, and another is tried.
  requeued=
  while [ -z "$requeued" ]; do
    [ $(($(date +%s) - start)) -lt "$timeout" ] || fail "no task could be requeued in $timeout s"
    for part in part-*.csv; do
      [ -s "$part" ] || continue
      task=${part#part-}
      task=$((1${task%.csv} - 1000000))
      grep -q 'Stopped' "sweep-$job-$task.log" 2>/dev/null && continue
      lines=$(wc -l <"$part")
      [ "$lines" -gt 1 ] || continue
      scontrol requeue "${job}_$task" 2>/dev/null || continue
      # A requeued job waits two minutes before it may start again; not here. It takes the new
      # start time once it is pending again, after its first run has ended.
      i=0
      until [ "$(squeue -h -j "${job}_$task" -o %T 2>/dev/null)" = PENDING ] || [ $i -ge 40 ]; do
        i=$((i + 1))
        sleep 0.5
      done
      scontrol update JobId="${job}_$task" StartTime=now 2>/dev/null || true
      if grep -q 'Stopped' "sweep-$job-$task.log"; then
        requeued=$task
        say "requeued task $task while it ran, its part at $lines lines or more"
        break
      fi
    done
    if [ -z "$requeued" ] && [ -z "$(task_states "$job")" ]; then
      fail "every task ended before one could be requeued; give KORU_GRID more points"
    fi
    [ -n "$requeued" ] || sleep 0.1
  done

  while [ -n "$(task_states "$job")" ]; do
    [ $(($(date +%s) - start)) -lt "$timeout" ] || {
      task_states "$job" >&2
      fail "the job array did not end in $timeout s"
    }
    sleep 1
  done
  scontrol -o show job "$job" | grep -o 'ArrayTaskId=[0-9]* \|JobState=[A-Z_]* \|ExitCode=[0-9:]*' |
    paste -d ' ' - - - | sed 's/^/  /'
  failed=$(scontrol -o show job "$job" | grep -v 'JobState=COMPLETED' | grep -o 'ArrayTaskId=[0-9]*' || true)
  [ -z "$failed" ] || fail "tasks did not complete: $failed"
  log=sweep-$job-$requeued.log
  grep -q '^Continuing ' "$log" || { cat "$log" >&2; fail "the requeued task's log shows no continued part"; }
  say "the requeued task's log ($log) holds both its runs:"
  grep -E '^(Workers|Continuing|Results written)|Stopped' "$log" | sed 's/^/  /'

  sh "$examples/merge.sh"
  # The reference: the same grid in one serial run.
  # shellcheck disable=SC2086
  koru-sweep $KORU_GRID --jobs 1 -o serial.csv 2>/dev/null
  cmp Results.csv serial.csv
  say "the merged Results.csv is the serial file: $(wc -l <Results.csv) lines, $(wc -c <Results.csv) bytes"
  say "proof passed in $(($(date +%s) - start)) s"
}

case "${1:-}" in
  up) up ;;
  down) down ;;
  proof)
    shift
    proof "$@"
    ;;
  *)
    echo "usage: $0 up|down|proof [EXAMPLES]" >&2
    exit 2
    ;;
esac
