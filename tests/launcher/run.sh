#!/usr/bin/env bash
# Runs the packaged build's launcher under a virtual X display and checks:
# the window (title, fixed 420x300 size, one field per LAN address, the two
# buttons), the address handed to the browser and the port bound (also when
# the first port is taken), a data path that looks like Tcl staying plain
# text, the "브라우저로 열기" button, a clean exit with status 0 through "종료"
# and through the window manager's close request with the port free again,
# and failures before any window (no free port, no data directory, no display);
# one launcher per data folder that nothing else can borrow (a shared lock on
# the lock file is taken over, its holder left alone; --no-browser opens
# none), a read-only data folder included; the warning at start for a disk
# with too little room.
#
# Usage, from anywhere: tests/launcher/run.sh [LAUNCHER]   (default build/launcher)
# Leaves a screenshot of the window in tests/launcher/artifacts/launcher.png.
set -euo pipefail
# The launcher searches from 8090 as it does for users. In a network
# namespace of its own (where the system grants one) that search, and the
# test's taking of 8090, meet no other run on this machine.
# A mount namespace as well where it can have one: the read-only data folder
# is a read-only mount there (permissions do not stop root).
if [ -z "${LW_LAUNCHER_NETNS:-}" ] && command -v ip >/dev/null 2>&1 && unshare -n true 2>/dev/null; then
  export LW_LAUNCHER_NETNS=1
  if unshare -n -m true 2>/dev/null; then
    exec unshare -n -m -- bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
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
# The user's own folders (where the launchers keep their locks) are the test's.
mkdir "$work/home"
export HOME=$work/home
pids=()
read_only_mount=""
cleanup() {
  [ -z "$read_only_mount" ] || umount "$read_only_mount" 2>/dev/null || true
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

# 5. The lock is the launcher's alone. Something that merely holds the lock
#    file (a shared lock, which anyone who can read a file can take) is not
#    believed: the next start runs its own server and window, and the holder
#    is not signalled. A start with --no-browser opens none.
current="borrowed lock"
data5="$work/data5"
mkdir -p "$data5"
lockfile=$(python3 -c 'import hashlib, os, sys; print(os.path.join(os.environ["HOME"], ".cache", "ladlewheel-launcher", hashlib.sha256(os.path.realpath(sys.argv[1]).encode()).hexdigest()[:32] + ".lock"))' "$data5")
mkdir -p "$(dirname "$lockfile")"
chmod 0700 "$(dirname "$lockfile")"
printf '8090 1 0123456789abcdef0123456789abcdef\n' >"$lockfile"
coproc borrower { python3 -c '
import fcntl, sys
f = open(sys.argv[1], "r")
fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB)
print("ready", flush=True)
sys.stdin.read()
' "$lockfile"; }
pids+=("$borrower_PID")
read -r ready <&"${borrower[0]}" && [ "$ready" = ready ] || fail "cannot hold a shared lock on $lockfile"
: >"$work/opened"
env PATH="$work/bin:$PATH" LW_DATA="$data5" "$launcher" --no-browser >"$work/borrowed.out" 2>"$work/borrowed.err" &
lpid=$!
pids+=("$lpid")
wait_window
port5=$(ss -Hltnp | grep "pid=$lpid," | sed -n 's/.*0\.0\.0\.0:\(80[91][0-9]\) .*/\1/p' | head -1)
[ -n "$port5" ] || fail "the start did not run its own server: $(ss -Hltnp)"
sleep 0.5
[ ! -s "$work/opened" ] || fail "--no-browser opened '$(cat "$work/opened")'"
kill -0 "$borrower_PID" 2>/dev/null || fail "the lock's holder was signalled"
grep -q "^$port5 $lpid [0-9a-f]\{32\}\$" "$lockfile" || fail "the lock file records '$(cat "$lockfile")'"
[ "$(stat -c %a "$lockfile")" = 600 ] || fail "the lock file is $(stat -c %a "$lockfile")"
# The launcher that took over is the one a later start hands over to.
env PATH="$work/bin:$PATH" LW_DATA="$data5" "$launcher" >"$work/again5.out" 2>"$work/again5.err" &
again=$!
pids+=("$again")
wait_exit "$again"
[ "$status" -eq 0 ] || fail "the start after the take-over ended with $status: $(cat "$work/again5.err")"
wait_opened 1
[ "$(tail -1 "$work/opened")" = "http://localhost:$port5" ] || fail "the start after the take-over opened '$(tail -1 "$work/opened")'"
"${helper[@]}" close "$win"
check_ended "$port5" borrowed
eval "exec ${borrower[1]}>&-"
wait "$borrower_PID" 2>/dev/null || true

# 6. A data folder that cannot be written still gets one launcher: the
#    second start hands over to the first, which shows its warning.
current="read-only data folder"
data6="$work/data6"
mkdir -p "$data6"
cp "$data5/ladlewheel.db" "$data6/"  # a database made before the folder went read-only
if mount --bind "$data6" "$data6" 2>/dev/null && mount -o remount,bind,ro "$data6" 2>/dev/null; then
  read_only_mount=$data6
  port6=$("${helper[@]}" free-port 8090)
  start_launcher readonly "$data6"
  wait_window
  grep -q '데이터 폴더에 쓸 수 없습니다' "$work/readonly.err" || fail "no warning for the read-only folder: $(cat "$work/readonly.err")"
  env PATH="$work/bin:$PATH" LW_DATA="$data6" "$launcher" >"$work/again6.out" 2>"$work/again6.err" &
  again=$!
  pids+=("$again")
  wait_exit "$again"
  [ "$status" -eq 0 ] || fail "the second start on the read-only folder ended with $status: $(cat "$work/again6.err")"
  [ "$(xdotool search --class '^Ladlewheel$' | wc -l)" -eq 1 ] || fail "a second window on the read-only folder"
  [ "$(ss -Hltn | grep -c ':80[91][0-9] ')" -eq 1 ] || fail "more than one server: $(ss -Hltn)"
  "${helper[@]}" close "$win"
  wait_exit "$lpid"
  umount "$data6"
  read_only_mount=""
else
  fail "cannot make a read-only data folder here (needs a mount namespace of its own)"
fi

# 7. A disk with too little room for the database to grow is warned of at
#    start (on the console and in the window), before the first save fails.
current="low disk"
data7="$work/data7"
mkdir -p "$data7"
if mount -t tmpfs -o size=8m tmpfs "$data7" 2>/dev/null; then
  read_only_mount=$data7
  start_launcher lowdisk "$data7"
  wait_window
  grep -q '남은 공간이 부족합니다' "$work/lowdisk.err" || fail "no warning for a nearly full disk: $(cat "$work/lowdisk.err")"
  # The administration page says so too (the installing PC is an administrator).
  port7=$(ss -Hltnp | grep "pid=$lpid," | sed -n 's/.*0\.0\.0\.0:\(80[91][0-9]\) .*/\1/p' | head -1)
  admin=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' \
    "http://127.0.0.1:$port7/api/admin") || fail "GET /api/admin failed"
  python3 -c 'import json, sys; w = json.loads(sys.argv[1])["warnings"]; sys.exit(0 if any("남은 공간이 부족합니다" in x for x in w) else 1)' \
    "$admin" || fail "the administration page has no warning for the nearly full disk: $admin"
  "${helper[@]}" close "$win"
  wait_exit "$lpid"
  umount "$data7"
  read_only_mount=""
else
  fail "cannot mount a small file system here (needs a mount namespace of its own)"
fi

echo "launcher test passed (ports $port1 and $port2; screenshot tests/launcher/artifacts/launcher.png)"
