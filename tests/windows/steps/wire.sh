#!/usr/bin/env bash
# Requests that do not arrive at once: one sent 0.5 s after connecting, one
# in two parts 0.5 s apart, and a 2 MB upload in paced pieces; then a
# browser's first screen many times over (several connections at once, one
# sent late, one dropped unused), every request answered.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin wire

current="late, split and large requests"
start_server wire "$install_dir"
for how in late split; do
  out=$(python3 "$here/wire.py" "$how" "$srv_port") || fail "$how request: $out"
  [ "$out" = "HTTP/1.0 200 OK" ] || fail "$how request answered '$out'"
done
out=$(python3 "$here/wire.py" upload "$srv_port") || fail "2 MB upload: $out"
# No group 1 exists: the reply is the JSON refusal, sent after the whole body was read.
head -1 <<<"$out" | grep -q '^HTTP/1.0 40[034] ' || fail "2 MB upload answered '$out'"
grep -q '"ok": false' <<<"$out" || fail "2 MB upload: no JSON error reply: $out"
current="a first screen's connections at once"
out=$(python3 "$here/wire.py" burst "$srv_port" 30) || fail "$out"
echo "$out"
stop_server
ok
