#!/usr/bin/env bash
# Browser tests of the web client: the real server (build/ladlewheel, built by
# `make build`) with a data folder of its own, driven by headless Chromium, and
# the landing measurement also in Firefox ESR and WebKit (engines.mjs).
# LW_SERVER_CMD replaces the command that starts the server (the port is added
# as its last word), e.g. LW_SERVER_CMD="wine build-win/ladlewheel.exe".
# LW_TEST_PORTS=LO-HI bounds the ports taken (default 20000-49999).
# The server's output is kept in test-logs/e2e/server.log (LW_E2E_LOGS names
# another folder), whatever the outcome.
# A socat forwarder makes a second browser an ordinary LAN visitor: the server
# sees its connections come from 127.0.0.2, which is neither local nor admin.
#
#   tests/e2e/run.sh                   run the tests
#   tests/e2e/run.sh --shots           also refresh the README screenshots in docs/
#   tests/e2e/run.sh [--shots] FILE..  run only these test files (e.g. live.test.mjs)
# The whole flow runs first: it meets the server before its first-run setup.
# The other files set the server up themselves when run alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${LADLEWHEEL_BIN:-$root/build/ladlewheel}
# Split into words so that a runner (wine, valgrind, ...) can come first.
read -r -a server_cmd <<<"${LW_SERVER_CMD:-$bin}"
[ ${#server_cmd[@]} -gt 0 ] || { echo "e2e: LW_SERVER_CMD is empty" >&2; exit 1; }

ports=${LW_TEST_PORTS:-20000-49999}
if [[ ! $ports =~ ^([0-9]+)-([0-9]+)$ ]] || (( BASH_REMATCH[1] < 1024 || BASH_REMATCH[2] > 65535 || BASH_REMATCH[2] - BASH_REMATCH[1] < 40 )); then
  echo "e2e: LW_TEST_PORTS must be LO-HI within 1024-65535 and span at least 40 ports (got '$ports')" >&2; exit 1
fi
port_lo=${BASH_REMATCH[1]}; port_hi=${BASH_REMATCH[2]}

shots=""
if [ "${1:-}" = "--shots" ]; then shots="$root/docs"; shift; fi

need() { command -v "$1" >/dev/null 2>&1 || { echo "e2e: $1 is missing (run scripts/install-deps)" >&2; exit 1; }; }
need node; need socat; need python3
if [ -z "${LW_SERVER_CMD:-}" ]; then
  [ -x "$bin" ] || { echo "e2e: $bin is missing; run 'make build' first" >&2; exit 1; }
else
  command -v "${server_cmd[0]}" >/dev/null 2>&1 || { echo "e2e: LW_SERVER_CMD: '${server_cmd[0]}' is not a command" >&2; exit 1; }
fi
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || { echo "e2e: chromium is missing (run scripts/install-deps)" >&2; exit 1; }
[ -d "$here/node_modules/playwright-core" ] || { echo "e2e: playwright-core is missing; run 'npm ci' in tests/e2e" >&2; exit 1; }

data=$(mktemp -d "${TMPDIR:-/tmp}/lw-e2e.XXXXXX")
logs=${LW_E2E_LOGS:-${LW_TEST_LOGS:-$root/test-logs}/e2e}
mkdir -p "$logs"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A random port in the range; the caller checks it and retries a bounded number of times.
random_port() { echo $(( port_lo + (RANDOM * 32768 + RANDOM) % (port_hi - port_lo + 1 - ${1:-0}) )); }
port_free() { python3 "$root/tests/support/ports.py" free "$1" 127.0.0.1; }

# The server searches twenty ports from the one it is given; its start-up line names the one it took.
# Slow starters (a server under wine) get up to a minute.
port=""
for attempt in 1 2 3 4 5; do
  start=$(random_port 20)
  : >"$logs/server.log"
  LW_DATA="$data/lw" "${server_cmd[@]}" "$start" >"$logs/server.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 1 600); do
    port=$(sed -n 's/.*http:\/\/localhost:\([0-9]\+\).*/\1/p' "$logs/server.log" | head -n1)
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
done
if [ -z "$port" ]; then echo "e2e: the server did not start:" >&2; cat "$logs/server.log" >&2; exit 1; fi
# The server must take a port of the range it was given.
if (( port < port_lo || port > port_hi )); then echo "e2e: the server took port $port outside $ports" >&2; exit 1; fi

lan_port=""
for _ in $(seq 1 20); do
  p=$(random_port)
  if [ "$p" != "$port" ] && port_free "$p"; then lan_port=$p; break; fi
done
[ -n "$lan_port" ] || { echo "e2e: no free port in $ports for the LAN forwarder" >&2; exit 1; }
socat TCP-LISTEN:"$lan_port",bind=127.0.0.1,fork,reuseaddr TCP:127.0.0.1:"$port",bind=127.0.0.2 &
pids+=($!)
for _ in $(seq 1 50); do
  (exec 3<>/dev/tcp/127.0.0.1/"$lan_port") 2>/dev/null && break
  sleep 0.1
done

mkdir -p "$here/artifacts"
export LW_URL="http://127.0.0.1:$port"
export LW_LAN_URL="http://127.0.0.1:$lan_port"
# The server's database, for tests that move a draw to an earlier day (the server caches nothing).
export LW_DB="$data/lw/ladlewheel.db"
export LW_ARTIFACTS="$here/artifacts"
export LW_SHOTS="$shots"
export CHROMIUM="${CHROMIUM:-/usr/bin/chromium}"
echo "e2e: server $LW_URL, LAN visitor through $LW_LAN_URL"
cd "$here"
if [ $# -gt 0 ]; then
  files=()
  for f in "$@"; do files+=("./$(basename "$f")"); done
  node --test --test-concurrency=1 "${files[@]}"
else
  # node orders the files itself, so the flow gets a run of its own first.
  rest=()
  for f in ./*.test.mjs; do [ "$f" = ./flow.test.mjs ] || rest+=("$f"); done
  status=0
  node --test --test-concurrency=1 ./flow.test.mjs || status=$?
  node --test --test-concurrency=1 "${rest[@]}" || status=$?
  exit "$status"
fi
