#!/usr/bin/env bash
# Browser tests of the web client: the real server (build/ladlewheel, built by
# `make build`) with a data folder of its own, driven by headless Chromium.
# A socat forwarder makes a second browser an ordinary LAN visitor: the server
# sees its connections come from 127.0.0.2, which is neither local nor admin.
#
#   tests/e2e/run.sh           run the tests
#   tests/e2e/run.sh --shots   also refresh the README screenshots in docs/
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${LADLEWHEEL_BIN:-$root/build/ladlewheel}

shots=""
[ "${1:-}" = "--shots" ] && shots="$root/docs"

need() { command -v "$1" >/dev/null 2>&1 || { echo "e2e: $1 is missing (run scripts/install-deps)" >&2; exit 1; }; }
need node; need socat; need python3
[ -x "$bin" ] || { echo "e2e: $bin is missing; run 'make build' first" >&2; exit 1; }
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || { echo "e2e: chromium is missing (run scripts/install-deps)" >&2; exit 1; }
[ -d "$here/node_modules/playwright-core" ] || { echo "e2e: playwright-core is missing; run 'npm ci' in tests/e2e" >&2; exit 1; }

data=$(mktemp -d "${TMPDIR:-/tmp}/lw-e2e.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# The server searches twenty ports from the one it is given; its start-up line names the one it took.
start=$(( 20000 + RANDOM % 20000 ))
LW_DATA="$data/lw" "$bin" "$start" >"$data/server.out" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*http:\/\/localhost:\([0-9]\+\).*/\1/p' "$data/server.out" | head -n1)
  [ -n "$port" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then echo "e2e: the server did not start:" >&2; cat "$data/server.out" >&2; exit 1; fi

lan_port=$(free_port)
socat TCP-LISTEN:"$lan_port",bind=127.0.0.1,fork,reuseaddr TCP:127.0.0.1:"$port",bind=127.0.0.2 &
pids+=($!)
for _ in $(seq 1 50); do
  (exec 3<>/dev/tcp/127.0.0.1/"$lan_port") 2>/dev/null && break
  sleep 0.1
done

mkdir -p "$here/artifacts"
export LW_URL="http://127.0.0.1:$port"
export LW_LAN_URL="http://127.0.0.1:$lan_port"
export LW_ARTIFACTS="$here/artifacts"
export LW_SHOTS="$shots"
export CHROMIUM="${CHROMIUM:-/usr/bin/chromium}"
echo "e2e: server $LW_URL, LAN visitor through $LW_LAN_URL"
cd "$here"
node --test --test-concurrency=1 ./*.test.mjs
