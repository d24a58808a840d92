#!/usr/bin/env bash
# Hangul in the install folder ("라들휠 설치") and in LOCALAPPDATA (the user
# 홍길동): ladlewheel.exe keeps its database there and serves the web client
# byte for byte.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin hangul

current="Hangul in the paths"
data_dir=$profile/AppData/Local/Ladlewheel
rm -rf "$data_dir"
start_server hangul "$install_dir"
[ -f "$data_dir/ladlewheel.db" ] || fail "no database in $data_dir: $(find "$profile" -name ladlewheel.db)"
read -r sum status < <(python3 "$here/wire.py" get "$srv_port" /) || fail "GET / got no reply"
[ "$status" = "HTTP/1.0 200 OK" ] || fail "GET / answered '$status'"
[ "$sum" = "$(sha256sum <"$root/static/index.html" | cut -d' ' -f1)" ] || fail "GET / did not serve static/index.html"
read -r _ status < <(python3 "$here/wire.py" get "$srv_port" /api/me) || fail "GET /api/me got no reply"
[ "$status" = "HTTP/1.0 200 OK" ] || fail "GET /api/me answered '$status'"
# The page's modules, and the gzip twins the build made for them, came with the programs.
for f in app/main.js app/style.css index.html; do
  curl -s --max-time 30 -H 'Accept-Encoding: gzip' -D "$step_work/gz-head" -o "$step_work/gz-body" "http://127.0.0.1:$srv_port/${f#index.html}" ||
    fail "GET /$f got no reply"
  grep -qi '^Content-Encoding: gzip' "$step_work/gz-head" || fail "GET /$f was not sent from its gzip twin"
  [ "$(gunzip -c <"$step_work/gz-body" | sha256sum | cut -d' ' -f1)" = "$(sha256sum <"$root/static/$f" | cut -d' ' -f1)" ] ||
    fail "GET /$f did not serve static/$f"
done
stop_server
ok
