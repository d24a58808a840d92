#!/usr/bin/env bash
# Runs the packaged build's launcher under a virtual X display and checks:
# the window (title, fixed 420x300 size, one field per LAN address, the two
# buttons), the address handed to the browser and the port bound (also when
# the first port is taken), a data path that looks like Tcl staying plain
# text, the "브라우저로 열기" button, a clean exit with status 0 through "종료"
# and through the window manager's close request with the port free again,
# and failures before any window (no free port, no data directory, no display).
#
# Usage, from anywhere: tests/launcher/run.sh [LAUNCHER]   (default build/launcher)
# Leaves a screenshot of the window in tests/launcher/artifacts/launcher.png.
set -euo pipefail
# The launcher searches from 8090 as it does for users. In a network
# namespace of its own (where the system grants one) that search, and the
# test's taking of 8090, meet no other run on this machine.
if [ -z "${LW_LAUNCHER_NETNS:-}" ] && command -v ip >/dev/null 2>&1 && unshare -n true 2>/dev/null; then
  export LW_LAUNCHER_NETNS=1
  exec unshare -n -- bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
cd "$(dirname "$0")/../.."
here=$PWD/tests/launcher
helper=("python3" "$here/xhelper.py")

for tool in Xvfb xdotool xwininfo xprop import ss python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "launcher test: $tool is missing (scripts/install-deps)"; exit 1; }
done
launcher=${1:-build/launcher}
[ -x "$launcher" ] || { echo "launcher test: $launcher is not built"; exit 1; }
launcher=$(realpath "$launcher")

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

current=""
fail() {
  echo "FAIL${current:+ ($current)}: $*"
  for f in "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}

# A display of our own: Xvfb picks a free number and tells it through fd 3.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

# The stand-in browser opener records every address it is handed.
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
EOF
chmod +x "$work/bin/xdg-open"

lan_fields=$("${helper[@]}" lan-count)
[ "$lan_fields" -ge 1 ] || lan_fields=1  # no network: the one "(네트워크 연결 없음)" field

start_launcher() {  # NAME DATA_DIR
  : >"$work/opened"
  env PATH="$work/bin:$PATH" LW_DATA="$2" "$launcher" >"$work/$1.out" 2>"$work/$1.err" &
  lpid=$!
  pids+=("$lpid")
}

running() {  # PID: alive and not yet a zombie waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null || true)
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

wait_exit() {  # PID -> $status
  for _ in $(seq 600); do running "$1" || break; sleep 0.1; done
  running "$1" && fail "the launcher did not end within 60 s"
  status=0
  wait "$1" || status=$?
}

wait_window() {  # -> $win, once the launcher's window is on screen
  win=""
  for _ in $(seq 600); do
    running "$lpid" || fail "the launcher ended before showing its window"
    win=$(xdotool search --class '^Ladlewheel$' 2>/dev/null | head -1 || true)
    if [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      # Tk may still be laying the window out: its widgets count once they are placed.
      for _ in $(seq 300); do
        "${helper[@]}" tree "$win" >/dev/null 2>&1 && return
        sleep 0.1
      done
      fail "the window's widgets were not laid out within 30 s"
    fi
    sleep 0.1
  done
  fail "no launcher window within 60 s"
}

wait_opened() {  # LINES: waits until the opener was called that many times
  for _ in $(seq 300); do
    [ "$(wc -l <"$work/opened")" -ge "$1" ] && return
    sleep 0.1
  done
  fail "the browser opener was called $(wc -l <"$work/opened") times, expected $1"
}

check_window() {  # PORT: everything visible from outside while the window is up
  local port=$1
  xprop -id "$win" _NET_WM_NAME | grep -qx '_NET_WM_NAME(UTF8_STRING) = "라들휠"' ||
    fail "window title: $(xprop -id "$win" _NET_WM_NAME)"
  local info
  info=$(xwininfo -id "$win")
  grep -q '  Width: 420$' <<<"$info" && grep -q '  Height: 300$' <<<"$info" ||
    fail "window size: $(grep -E 'Width|Height' <<<"$info" | tr -s ' \n' ' ')"
  local hints
  hints=$(xprop -id "$win" WM_NORMAL_HINTS)
  grep -q 'minimum size: 420 by 300' <<<"$hints" && grep -q 'maximum size: 420 by 300' <<<"$hints" ||
    fail "the window can be resized: $hints"

  read -r _ fields _ open_x open_y _ quit_x quit_y < <("${helper[@]}" tree "$win") ||
    fail "cannot read the window's widgets"
  [ "$fields" -eq "$lan_fields" ] || fail "$fields address fields, expected $lan_fields"

  wait_opened 1
  [ "$(cat "$work/opened")" = "http://localhost:$port" ] ||
    fail "browser opened on '$(cat "$work/opened")', expected http://localhost:$port"
  ss -Hltnp "sport = :$port" | grep -q "0.0.0.0:$port .*pid=$lpid," ||
    fail "the launcher does not listen on 0.0.0.0:$port: $(ss -Hltnp "sport = :$port")"
  local status_line
  status_line=$("${helper[@]}" http "$port")
  [ "$status_line" = "HTTP/1.0 200 OK" ] || fail "GET / answered '$status_line'"
  # The opener ends at once; it must be reaped, not left a zombie: within
  # 10 s the launcher has no child left.
  for _ in $(seq 100); do [ -z "$(ps -o stat= --ppid "$lpid")" ] && break; sleep 0.1; done
  ! ps -o stat= --ppid "$lpid" | grep -q '^Z' || fail "the browser opener was left a zombie for 10 s"
}

check_ended() {  # PORT NAME: exit status 0, nothing printed, port free again
  wait_exit "$lpid"
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -s "$work/$2.err" ] || fail "the launcher printed errors"
  [ -z "$(ss -Hltn "sport = :$1")" ] || fail "port $1 still has a listener"
  "${helper[@]}" port-free "$1" || fail "port $1 cannot be bound again"
}

# 1. Plain start with a data path that would run as Tcl if it were pasted
#    into the window's script; left through "종료".
current="first free port, quit button"
data1="$work/데이터 [exit 7] \$env(HOME) {x"
port1=$("${helper[@]}" free-port 8090)
[ "$port1" -ne 0 ] || fail "ports 8090 to 8109 are all taken on this machine"
start_launcher first "$data1"
wait_window
check_window "$port1"
[ -d "$data1" ] || fail "the data directory was not created"
mkdir -p "$here/artifacts"
import -window "$win" "$here/artifacts/launcher.png" || fail "screenshot failed"
xdotool mousemove "$quit_x" "$quit_y" click 1
check_ended "$port1" first

# 2. The first port is held by another process: the launcher moves on to the
#    next one, and the browser and every address use it. "브라우저로 열기"
#    opens the same address again; the window manager's close request ends it.
current="port taken, browser button, close request"
coproc holder { "${helper[@]}" hold "$port1"; }
pids+=("$holder_PID")
read -r ready <&"${holder[0]}" && [ "$ready" = ready ] || fail "cannot hold port $port1"
port2=$("${helper[@]}" free-port 8090)
[ "$port2" -ne 0 ] && [ "$port2" -ne "$port1" ] || fail "no second free port"
start_launcher second "$work/data2"
wait_window
check_window "$port2"
xdotool mousemove "$open_x" "$open_y" click 1
wait_opened 2
[ "$(tail -1 "$work/opened")" = "http://localhost:$port2" ] ||
  fail "the browser button opened '$(tail -1 "$work/opened")'"
# The window carries the app's own picture, not Tk's.
out=$(python3 "$PWD/tests/windows/icon.py" "$win" "$PWD/static/favicon-32.png" 2>&1) || fail "window icon: $out"
# A second start on the same data folder hands over: exit 0, the browser on
# the running server, no second window or server.
env PATH="$work/bin:$PATH" LW_DATA="$work/data2" "$launcher" >"$work/again.out" 2>"$work/again.err" &
again=$!
pids+=("$again")
wait_exit "$again"
[ "$status" -eq 0 ] || fail "the second start on one data folder ended with $status: $(cat "$work/again.err")"
wait_opened 3
[ "$(tail -1 "$work/opened")" = "http://localhost:$port2" ] || fail "the second start opened '$(tail -1 "$work/opened")'"
[ "$(xdotool search --class '^Ladlewheel$' | wc -l)" -eq 1 ] || fail "a second window"
running "$lpid" || fail "the first launcher ended"
"${helper[@]}" close "$win"
check_ended "$port2" second
eval "exec ${holder[1]}>&-"
wait "$holder_PID" 2>/dev/null || true

# 3. Failures before the window: the error on stderr, a non-zero status, and
#    neither a browser nor a window.
current="no free port"
coproc holder { "${helper[@]}" hold $(seq 8090 8109); }
pids+=("$holder_PID")
read -r ready <&"${holder[0]}" && [ "$ready" = ready ] || fail "cannot hold ports 8090 to 8109"
start_launcher noport "$work/data3"
wait_exit "$lpid"
[ "$status" -ne 0 ] || fail "exit status 0 without a free port"
grep -q '사용 가능한 포트가 없습니다' "$work/noport.err" || fail "stderr: $(cat "$work/noport.err")"
[ ! -s "$work/opened" ] || fail "the browser was opened"
[ -d "$work/data3" ] || fail "the data directory was not created first"
eval "exec ${holder[1]}>&-"
wait "$holder_PID" 2>/dev/null || true
: >"$work/noport.err"

current="no data directory"
: >"$work/plainfile"
start_launcher nodata "$work/plainfile/data"
wait_exit "$lpid"
[ "$status" -ne 0 ] || fail "exit status 0 without a data directory"
[ -s "$work/nodata.err" ] || fail "no error text on stderr"
[ ! -s "$work/opened" ] || fail "the browser was opened"
: >"$work/nodata.err"

# 4. No display for the window: the error on stderr, a non-zero status, and
#    the server it had started is gone again.
current="no display"
port4=$("${helper[@]}" free-port 8090)
env -u DISPLAY PATH="$work/bin:$PATH" LW_DATA="$work/data4" "$launcher" >"$work/nodisplay.out" 2>"$work/nodisplay.err" &
lpid=$!
pids+=("$lpid")
wait_exit "$lpid"
[ "$status" -ne 0 ] || fail "exit status 0 without a display"
[ -s "$work/nodisplay.err" ] || fail "no error text on stderr"
[ -z "$(ss -Hltn "sport = :$port4")" ] || fail "port $port4 still has a listener"
: >"$work/nodisplay.err"

echo "launcher test passed (ports $port1 and $port2; screenshot tests/launcher/artifacts/launcher.png)"
