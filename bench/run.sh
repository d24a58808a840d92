#!/usr/bin/env bash
# make bench: this server beside nginx over loopback, in rounds, with medians
# (bench/bench.py says which settings it takes from the environment).
#   bash bench/run.sh                       the whole table
#   BASE=4655a12 bash bench/run.sh          the same with that commit's server beside
#   ROWS=page CONNECTIONS=32 DURATION=2 ROUNDS=1 bash bench/run.sh
#   bash bench/run.sh slow [options]        slow clients (bench/slow_clients.py --help)
#   bash bench/run.sh storm [options]       reconnecting clients (bench/reconnect_storm.py --help)
#   bash bench/run.sh office [options]      phones polling the state (bench/office.py --help)
#   bash bench/run.sh scale [options]       CPU per request as the data grows (bench/scale.py --help)
#   bash bench/run.sh threshold [options]   the file size from which sendfile pays (bench/floor/sendfile_threshold.py)
# It runs in a network namespace of its own where the machine allows one, so
# the kernel's listen-drop counters count this benchmark alone and its ports
# cannot meet anybody else's; NETNS=0 runs it in the machine's namespace.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${LW_BENCH_NETNS:-}" ] && [ "${NETNS:-1}" = 1 ] && command -v ip >/dev/null \
   && unshare -n true 2>/dev/null; then
  exec unshare -n env LW_BENCH_NETNS=1 bash -c 'ip link set lo up && exec bash bench/run.sh "$@"' run.sh "$@"
fi

case "${1:-}" in
  slow) script=bench/slow_clients.py; shift ;;
  storm) script=bench/reconnect_storm.py; shift ;;
  office) script=bench/office.py; shift ;;
  scale) script=bench/scale.py; shift ;;
  threshold) script=bench/floor/sendfile_threshold.py; shift ;;
  *) script=bench/bench.py ;;
esac

# Whatever the script started is killed here too, also when the script itself
# was killed and could not clean up: it lists the process groups it made.
# Its temporary folders live in one folder that goes with it.
scratch=$(mktemp -d)
chmod 755 "$scratch"  # nginx workers may run as another user
pidfile=$scratch/pids
: > "$pidfile"
export LW_BENCH_PIDFILE=$pidfile TMPDIR=$scratch
cleanup() {
  while read -r pg; do
    [ -n "$pg" ] && kill -KILL -- "-$pg" 2>/dev/null || true
  done < "$pidfile"
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ -n "${LW_BENCH_NETNS:-}" ]; then
  echo "network namespace: own (loopback only; the kernel counters are this run's alone)"
else
  echo "network namespace: the machine's (the kernel counters include everything else on it)"
fi
# The script runs as a child this shell waits for, so that a signal reaches
# the trap at once and the script is told to stop and clean up.
python3 "$script" "$@" &
child=$!
stop_child() {
  kill -TERM "$child" 2>/dev/null || true
  wait "$child" 2>/dev/null || true
  exit "$1"
}
trap 'stop_child 130' INT
trap 'stop_child 143' TERM
trap 'stop_child 129' HUP
rc=0
wait "$child" || rc=$?
exit "$rc"
