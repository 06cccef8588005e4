# A single-node Slurm of a test's own, sourced by the test:
#
#   slurm_cluster_start DIR   writes a slurm.conf and a munge key into DIR, a
#                             new folder in folders that all may pass (munged
#                             wants that for its socket); starts munged,
#                             slurmctld and slurmd as root, as CI runs the
#                             tests; exports SLURM_CONF for the Slurm commands;
#                             returns when the node takes jobs
#   slurm_cluster_stop        cancels the jobs still there and stops the three
#                             daemons by their process ids; does nothing when
#                             none runs
#
# The test calls slurm_cluster_stop however it ends (trap ... EXIT). Nothing of
# the machine's own Slurm or munge is used or touched: the node is this host
# with its processors, one partition, free ports on the loopback address, no
# accounting daemon; each finished job or array task gets a line in
# DIR/job-completions.txt (jobcomp/filetxt). Each daemon logs into DIR/NAME.log.

slurm_cluster_pids=()

# Gives up, with the logs of the daemons, when the cluster cannot be started.
slurm_cluster_fail() {
  local log
  echo "slurm_cluster.sh: $*" >&2
  for log in "$slurm_cluster_dir"/*.log; do
    [ -e "$log" ] && { echo "--- ${log##*/}:"; tail -n 20 "$log"; } >&2
  done
  return 1
}

# Waits up to $1 seconds for the command after it to succeed, while every
# daemon started so far still runs.
slurm_cluster_wait() {
  local seconds=$1 pid
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    for pid in "${slurm_cluster_pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || { slurm_cluster_fail "process $pid ended while waiting for: $*"; return 1; }
    done
    sleep 0.1
  done
  slurm_cluster_fail "$seconds s waiting for: $*"
}

# Two TCP ports free on the loopback address at this moment.
slurm_cluster_free_ports() {
  /usr/bin/python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))'
}

slurm_cluster_node_idle() {
  [ "$(sinfo -h -n "$slurm_cluster_host" -o %T)" = idle ]
}

slurm_cluster_start() {
  local dir=$1 ports node
  slurm_cluster_dir=$dir
  # slurmd starts each job as its user, which only root may.
  [ "$(id -u)" = 0 ] || { echo "slurm_cluster.sh: slurmd must be started as root" >&2; return 1; }
  slurm_cluster_host=$(hostname -s)
  # munged wants its key private, and its socket's folder open to all.
  mkdir -p -m 711 "$dir"
  mkdir -p "$dir/munge-key" "$dir/munge" "$dir/state" "$dir/spool"
  chmod 700 "$dir/munge-key"
  chmod 755 "$dir/munge"
  dd if=/dev/urandom of="$dir/munge-key/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge-key/munge.key"
  munged --foreground --socket="$dir/munge/socket" --key-file="$dir/munge-key/munge.key" \
    --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge-key/seed" 2>"$dir/munged.log" &
  slurm_cluster_pids+=($!)
  slurm_cluster_wait 10 bash -c 'munge -n -S "$1" | unmunge -S "$1"' sh "$dir/munge/socket" || return 1

  read -r -a ports < <(slurm_cluster_free_ports)
  # This host as slurmd sees it (its sockets, cores, threads and memory), on
  # the loopback address.
  node=$(slurmd -C | head -n 1)
  [[ $node == NodeName=* ]] || { slurm_cluster_fail "slurmd -C: $node"; return 1; }
  cat >"$dir/slurm.conf" <<EOF
ClusterName=quorveltest
SlurmctldHost=$slurm_cluster_host(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
SlurmUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/job-completions.txt
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
MailProg=/bin/true
# A test's tasks last a second: each starts when a processor is free, not up to 3 s later.
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=$slurm_cluster_host Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF="$dir/slurm.conf"
  # In the foreground, the daemons log to their standard error only.
  slurmctld -D -i 2>"$dir/slurmctld.log" &
  slurm_cluster_pids+=($!)
  slurmd -D 2>"$dir/slurmd.log" &
  slurm_cluster_pids+=($!)
  slurm_cluster_wait 60 slurm_cluster_node_idle
}

slurm_cluster_stop() {
  local i pid jobs
  [ ${#slurm_cluster_pids[@]} -gt 0 ] || return 0
  jobs=$(squeue -h -o %A 2>/dev/null || true)
  if [ -n "$jobs" ]; then
    # shellcheck disable=SC2086
    scancel $jobs 2>/dev/null || true
    for _ in $(seq 100); do
      [ -z "$(squeue -h -o %A 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  # slurmd, slurmctld, munged: each stops after those that need it.
  for ((i = ${#slurm_cluster_pids[@]} - 1; i >= 0; i--)); do
    pid=${slurm_cluster_pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  slurm_cluster_pids=()
}
