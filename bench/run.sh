#!/usr/bin/env bash
# Loopback load test: this server against nginx serving the same index.html.
# Every request carries "Connection: close" (this server closes after each
# reply). Prints requests per second, latency p50/p99, the server's peak
# resident memory, and the ratio to nginx for the static page.
#   bash bench/run.sh            (DURATION=10 CONNECTIONS=32 THREADS=4 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-32}
THREADS=${THREADS:-4}
BIN=${BIN:-build/ladlewheel}
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps"; exit 1; }
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$BIN" ] || { echo "$BIN is missing: run make build"; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"  # nginx workers run as another user
cleanup() {
  [ -n "${srv_pid:-}" ] && kill "$srv_pid" 2>/dev/null || true
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  sleep 0.3
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# This server, on the first free port from a random start.
LW_DATA="$work/data" "$BIN" "$(free_port)" > "$work/srv.out" &
srv_pid=$!
for _ in $(seq 50); do grep -q 'localhost:' "$work/srv.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*localhost:\([0-9]*\).*/\1/p' "$work/srv.out")

# nginx with a throw-away configuration on another loopback port.
nport=$(free_port)
mkdir -p "$work/www" "$work/ng"
cp static/index.html "$work/www/index.html"; cp static/manual.txt "$work/www/manual.txt"
cat > "$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/ng/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/ng; proxy_temp_path $work/ng; fastcgi_temp_path $work/ng;
  uwsgi_temp_path $work/ng; scgi_temp_path $work/ng;
  server {
    listen 127.0.0.1:$nport;
    root $work/www;
    location = / { try_files /index.html =404; }
  }
}
CONF
"$NGINX" -c "$work/nginx.conf" -p "$work" 2>/dev/null
sleep 0.3

# wrk's report: requests/sec and the latency distribution.
run() {
  wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --latency -H "Connection: close" "$1" > "$work/wrk.txt" 2>&1
  local rps p50 p99 errs
  rps=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  p50=$(awk '$1=="50%" {print $2}' "$work/wrk.txt")
  p99=$(awk '$1=="99%" {print $2}' "$work/wrk.txt")
  errs=$(grep -E 'Socket errors|Non-2xx' "$work/wrk.txt" | tr -s ' ' | tr '\n' ';' || true)
  printf '%-28s %10s req/s   p50 %-9s p99 %-9s %s\n' "$2" "$rps" "$p50" "$p99" "$errs"
  echo "$rps" > "$work/last"
}

echo "wrk: $THREADS threads, $CONNECTIONS connections, ${DURATION}s each, Connection: close"
run "http://127.0.0.1:$port/" "ladlewheel  GET /"
lw=$(cat "$work/last")
run "http://127.0.0.1:$nport/" "nginx       GET /"
ng=$(cat "$work/last")
run "http://127.0.0.1:$port/manual.txt" "ladlewheel  GET /manual.txt"
lw_small=$(cat "$work/last")
run "http://127.0.0.1:$nport/manual.txt" "nginx       GET /manual.txt"
ng_small=$(cat "$work/last")
run "http://127.0.0.1:$port/api/me" "ladlewheel  GET /api/me"
peak=$(awk '/VmHWM/ {print $2}' "/proc/$srv_pid/status")
echo "ratio ladlewheel/nginx on GET / ($(wc -c < static/index.html) bytes): $(awk -v a="$lw" -v b="$ng" 'BEGIN { printf "%.2f", a / b }')"
echo "ratio ladlewheel/nginx on GET /manual.txt ($(wc -c < static/manual.txt) bytes): $(awk -v a="$lw_small" -v b="$ng_small" 'BEGIN { printf "%.2f", a / b }')"
echo "ladlewheel peak resident memory: $((peak / 1024)) MB ($peak kB)"
