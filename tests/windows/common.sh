# Shared by tests/windows/run.sh and its steps (tests/windows/steps/*.sh):
# where things are, the Korean wine, logs, failures, and the helpers that
# start and wait for Windows programs. Sourced, not run.
#
# run.sh prepares once (lw_prepare: tools, ports, the Korean locale, the
# helper programs, the test prefix and the installed copy) and exports what
# the steps need; every step then runs as a process of its own with its own
# logs under test-logs/windows/STEP/, and before the next step starts every
# wine process of the step's prefixes has ended.

lw_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root=$lw_root
here=$root/tests/windows
dist=${LW_WIN_DIST_DIR:-$root/dist/windows}
setup_exe=${LW_WIN_SETUP:-$root/dist/Ladlewheel-Setup.exe}
# Every log of a run, kept whatever the outcome (the next run replaces them).
log_root=${LW_WIN_LOGS:-${LW_TEST_LOGS:-$root/test-logs}/windows}
# wine's own prefix for these tests lives under the build folder and is kept;
# the installer gets a fresh one in the work folder.
test_prefix=$root/build-win/wine-test

real_wine=$(command -v wine64 || true)
[ -n "$real_wine" ] || real_wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
cross_cc=x86_64-w64-mingw32-gcc-posix
. "$root/tests/support/xtools.sh"

# The Windows user is named 홍길동: every per-user folder (the profile,
# LOCALAPPDATA, TEMP) holds Hangul. No menu entries or desktop links leak
# out of the prefix, and wine asks for no add-ons. wine's error channel stays
# on: when a program ends early its log says why.
lw_user_env() {
  export USER=홍길동 LOGNAME=홍길동 LANG=C.UTF-8 LC_ALL=C.UTF-8
  export WINEDEBUG=fixme-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  export WINEPREFIX=$test_prefix
  unset LW_DATA LOCALAPPDATA DISPLAY
}

current=""
step=""
logs=$log_root
work=${LW_WIN_WORK:-}

# The last lines of every log of this step, newest last, and where the whole
# logs are kept.
show_logs() {
  local f named
  while read -r f; do
    [ -s "$f" ] || continue
    named=$(bash "$root/scripts/failed-tests" "$f")
    [ -z "$named" ] || { echo "--- $f: what failed"; printf '%s\n' "$named"; }
    echo "--- $f (last 30 lines)"
    tail -30 "$f"
  done < <(ls -tr "$logs"/*.log 2>/dev/null || true)
  echo "--- full logs: $logs/"
}

fail() {
  lw_failed=1
  echo "FAIL (windows step ${step:-prepare}${current:+: $current}): $*"
  show_logs
  exit 1
}
ok() { echo "windows test: ${current:-$step} passed"; }

# Runs a Windows program under wine with a time bound. Now and then wine's
# loader cannot map the page it must have at a fixed address ("failed to map
# the shared user data") and ends before any of the program has run; only
# that start is made again, up to three times.
wine_run() {  # SECONDS PROGRAM ARGS...
  local t=$1 err rc try
  shift
  err=$(mktemp "${TMPDIR:-/tmp}/lw-wine-err.XXXXXX")
  for try in 1 2 3; do
    rc=0
    timeout -k 5 "$t" "$wine" "$@" 2>"$err" || rc=$?
    cat "$err" >&2
    if [ "$rc" -eq 0 ] || [ "$try" -eq 3 ] || ! grep -q "failed to map the shared user data" "$err"; then break; fi
    echo "windows test: wine's loader failed before the program started; starting it again" >&2
  done
  rm -f "$err"
  return "$rc"
}

# The process ids of every wine process still running on the prefix given:
# its wine server, services, desktop and the programs themselves all run
# from wine's folder and carry the prefix in their environment.
wine_dir=$(dirname "$(readlink -f "$real_wine")")
prefix_pids() {  # PREFIX
  python3 - "$wine_dir" "$1" <<'PY'
import os, sys
wine_dir, want = sys.argv[1] + "/", ("WINEPREFIX=" + sys.argv[2]).encode()
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        if os.readlink(f"/proc/{pid}/exe").startswith(wine_dir) and \
           want in open(f"/proc/{pid}/environ", "rb").read().split(b"\0"):
            print(pid)
    except OSError:
        pass
PY
}

# Stops everything of a prefix and waits until it is truly gone: a wine
# program started while the previous wine server is still going down can
# end before it does anything.
prefix_down() {  # PREFIX
  WINEPREFIX=$1 timeout 30 "$wineserver" -k 2>/dev/null || true
  local left i
  for i in $(seq 600); do
    left=$(prefix_pids "$1")
    [ -z "$left" ] && return 0
    [ "$i" -ne 300 ] || kill -9 $left 2>/dev/null || true
    sleep 0.1
  done
  echo "windows test: wine processes of $1 did not end within 60 s: $(ps -o pid=,args= -p "$(tr '\n' ',' <<<"$left" | sed 's/,$//')" 2>/dev/null)"
  return 1
}

# A step's own programs and prefixes end with it, whatever way it ends.
step_pids=()
step_prefixes=("$test_prefix")
lw_failed=""
step_cleanup() {
  local rc=$? p
  # Ended by anything else (a helper function failing under set -e, a
  # signal): still one FAIL line.
  if [ "$rc" -ne 0 ] && [ -z "$lw_failed" ]; then
    echo "FAIL (windows step $step${current:+: $current}): ended with status $rc"
    show_logs
  fi
  for p in "${step_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${step_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for p in "${step_prefixes[@]}"; do prefix_down "$p" || true; done
}

# The beginning of every step file: its logs, its work folder, its cleanup.
# A step file run by itself goes through run.sh, which prepares first.
step_begin() {  # STEP
  step=$1
  if [ -z "${LW_WIN_PREPARED:-}" ]; then exec "$here/run.sh" "$step"; fi
  logs=$log_root/$step
  rm -rf "$logs"
  mkdir -p "$logs"
  step_work=$work/$step
  mkdir -p "$step_work"
  trap step_cleanup EXIT
  trap 'exit 130' INT TERM
  # A command of the step that fails outside a check (set -e) names itself.
  trap 'lw_rc=$?; lw_failed=1; echo "FAIL (windows step $step${current:+: $current}): \"$BASH_COMMAND\" (line $LINENO of steps/$step.sh) ended with status $lw_rc"; show_logs' ERR
}

random_start() { echo $((port_lo + (RANDOM * 32768 + RANDOM) % (port_hi - port_lo - 20))); }

# Starts ladlewheel.exe from the folder given, on a port of the test range;
# sets srv_pid and srv_port.
start_server() {  # NAME FOLDER [ENV=VALUE...]
  local name=$1 folder=$2
  shift 2
  local attempt
  for attempt in 1 2 3 4 5; do
    local start
    start=$(random_start)
    (cd "$folder" && exec env "$@" timeout -k 5 900 "$wine" ./ladlewheel.exe "$start") >"$logs/$name.log" 2>&1 &
    srv_pid=$!
    step_pids+=("$srv_pid")
    srv_port=""
    for _ in $(seq 600); do
      srv_port=$(sed -n 's/.*http:\/\/localhost:\([0-9]\+\).*/\1/p' "$logs/$name.log" | head -1)
      [ -n "$srv_port" ] && return 0
      kill -0 "$srv_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$srv_pid" 2>/dev/null || true
    wait "$srv_pid" 2>/dev/null || true
  done
  fail "ladlewheel.exe did not start"
}

stop_server() {
  kill "$srv_pid" 2>/dev/null || true
  wait "$srv_pid" 2>/dev/null || true
}

# The test prefix's programs, installed the way the installer lays them out,
# in a folder whose path holds Hangul and a space.
profile=$test_prefix/drive_c/users/홍길동
install_dir="$profile/AppData/Local/Programs/라들휠 설치"

# Korean Windows: code pages 949 and the Korean locale in the registry too.
make_prefix() {  # PREFIX
  local prefix_dir=$1
  if [ ! -f "$1/system.reg" ] || [ ! -d "$1/drive_c/users/$USER" ]; then
    rm -rf "$1"
    WINEPREFIX=$1 timeout -k 5 180 "$wine" wineboot -i >"$logs/wineboot.log" 2>&1 ||
      fail "wine could not make its prefix in $1"
    prefix_down "$1" || fail "the new prefix's wine server did not end"
  fi
  reg_set() {  # KEY NAME VALUE
    WINEPREFIX=$prefix_dir wine_run 60 reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >>"$logs/reg.log" 2>&1 ||
      fail "cannot set $1 $2 to $3"
  }
  reg_set 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP 949
  reg_set 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' OEMCP 949
  reg_set 'HKCU\Control Panel\International' Locale 00000412
  reg_set 'HKCU\Control Panel\International' LocaleName ko-KR
  local seen
  seen=$(WINEPREFIX=$1 wine_run 60 "$work/codepage.exe" 2>>"$logs/codepage.log" | tr -d '\r') ||
    fail "codepage.exe did not run"
  [ "$seen" = "949 949 412" ] || fail "Windows programs see code pages and locale '$seen', not '949 949 412'"
}

# In the test's own network namespace: besides the loopback, a veth pair
# with documentation addresses (192.0.2.0/24, TEST-NET-1), so that programs
# that ask whether the machine is on a network hear yes, as on a PC in an
# office. (Headless Chromium with only a loopback starts offline and then
# never sees the network go and come back.)
lw_netns_links() {
  ip link set lo up &&
    ip link add lw-net0 type veth peer name lw-net1 &&
    ip addr add 192.0.2.1/24 dev lw-net0 &&
    ip addr add 192.0.2.2/24 dev lw-net1 &&
    ip link set lw-net0 up &&
    ip link set lw-net1 up
}

# Everything the steps share, made once by run.sh; exported for the steps.
lw_prepare() {
  step=prepare
  logs=$log_root/prepare
  mkdir -p "$logs"
  lw_user_env
  local tool f
  for tool in "$real_wine" "$wineserver"; do
    [ -x "$tool" ] || fail "$tool is missing (scripts/windows/install-packages)"
  done
  for tool in Xvfb xdotool xwininfo import python3 curl localedef "$cross_cc"; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/windows/install-packages)"
  done
  for f in unit_tests.exe ladlewheel.exe launcher.exe tcl86.dll tk86.dll lib/tcl8.6/init.tcl static/index.html; do
    [ -e "$dist/$f" ] || fail "$dist/$f is missing; run 'make windows' first"
  done

  local ports=${LW_TEST_PORTS:-20000-49999}
  [[ $ports =~ ^([0-9]+)-([0-9]+)$ ]] && ((BASH_REMATCH[2] - BASH_REMATCH[1] >= 40)) ||
    fail "LW_TEST_PORTS must be LO-HI spanning at least 40 ports (got '$ports')"
  export port_lo=${BASH_REMATCH[1]} port_hi=${BASH_REMATCH[2]}

  work=$(mktemp -d "${TMPDIR:-/tmp}/lw-win.XXXXXX")
  export LW_WIN_WORK=$work
  export HOME=$work/home
  mkdir -p "$HOME" "$here/artifacts" "$work/bin" "$work/locale"

  # wine takes Windows' code page and locale from the locale it runs under
  # (whatever the prefix's registry says): every Windows program runs under
  # the Korean one, through this stand-in for wine. The locale is compiled
  # for this run only (the machine need not have it), and wine needs it to
  # exist: without it the user's Hangul name would not survive.
  localedef -i ko_KR -f UTF-8 "$work/locale/ko_KR.UTF-8" 2>"$logs/localedef.log" ||
    fail "cannot compile the Korean locale (the package locales)"
  printf '#!/bin/sh\nLOCPATH="%s" LC_ALL=ko_KR.UTF-8 LANG=ko_KR.UTF-8 exec "%s" "$@"\n' "$work/locale" "$real_wine" \
    >"$work/bin/wine-ko"
  chmod +x "$work/bin/wine-ko"
  export wine=$work/bin/wine-ko

  # The little Windows helpers of this test, built with the cross compiler.
  "$cross_cc" -O2 -o "$work/codepage.exe" "$here/codepage.c" 2>"$logs/helpers.log" || fail "codepage.c did not build"
  "$cross_cc" -O2 -municode -o "$work/hold.exe" "$here/hold.c" 2>>"$logs/helpers.log" || fail "hold.c did not build"
  "$cross_cc" -O2 -municode -o "$work/netsh.exe" "$here/netsh_record.c" 2>>"$logs/helpers.log" ||
    fail "netsh_record.c did not build"

  prefix_down "$test_prefix" || fail "an earlier run's wine programs on $test_prefix did not end"
  make_prefix "$test_prefix"
  rm -rf "$install_dir"
  mkdir -p "$install_dir"
  cp -r "$dist"/. "$install_dir"/
  prefix_down "$test_prefix" || fail "the test prefix's wine server did not end"
  export LW_WIN_PREPARED=1
  step=""
}

# Steps run with the user and prefix of the test.
if [ -n "${LW_WIN_PREPARED:-}" ]; then
  lw_user_env
  export HOME=$work/home
fi

# A display of our own for the windows: Xvfb picks a free number.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$step_work/display" 2>"$logs/xvfb.log" &
  step_pids+=($!)
  for _ in $(seq 300); do [ -s "$step_work/display" ] && break; sleep 0.1; done
  [ -s "$step_work/display" ] || fail "Xvfb did not start within 30 s"
  export DISPLAY=":$(head -1 "$step_work/display")"
  # The stand-in browser: wine hands URLs to xdg-open.
  mkdir -p "$step_work/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$logs/opened.txt" >"$step_work/bin/xdg-open"
  chmod +x "$step_work/bin/xdg-open"
}

# Starts launcher.exe from FOLDER; sets l_pid.
start_launcher() {  # NAME FOLDER
  : >"$logs/opened.txt"
  (cd "$2" && exec env PATH="$step_work/bin:$PATH" timeout -k 5 300 "$wine" ./launcher.exe) >"$logs/$1.log" 2>&1 &
  l_pid=$!
  step_pids+=("$l_pid")
}

wait_window() {  # TITLE-REGEX -> $win, once a window of that title is shown
  win=""
  for _ in $(seq 600); do
    kill -0 "$l_pid" 2>/dev/null || fail "the launcher ended before showing a window"
    win=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  fail "no window within 60 s"
}

wait_exit() {  # PID -> $status, within 60 s
  for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "the launcher did not end within 60 s"
  status=0
  wait "$1" || status=$?
}

window_size() { xwininfo -id "$1" | sed -n 's/^  Width: \([0-9]*\)$/\1/p; s/^  Height: \([0-9]*\)$/\1/p' | paste -sd x; }
