#!/usr/bin/env bash
# Runs the Windows programs (dist/windows, made by `make windows`) under wine
# and checks what a colleague on a Windows PC meets:
#   1. unit_tests.exe passes;
#   2. installed in a folder whose path holds Hangul, for a user named 홍길동
#      (so LOCALAPPDATA holds Hangul too), ladlewheel.exe starts, keeps its
#      database in LOCALAPPDATA\Ladlewheel and serves the web client;
#   3. a request that arrives late or in two parts, and a 2 MB upload, get
#      their replies;
#   4. the browser tests pass against ladlewheel.exe;
#   5. the launcher's window (title, 420 x 300 at 100 % and 630 x 450 at 150 %
#      display scaling), the address handed to the browser, exit status 0 when
#      the window is closed; a start-up failure shows a message box and opens
#      no browser;
#   6. the installer installs silently (with its firewall step) into a fresh
#      wine prefix with its shortcut and uninstall entry, the installed
#      launcher starts, and the uninstaller removes the program but leaves
#      the data.
# Ports come from LW_TEST_PORTS (LO-HI, default 20000-49999); the launcher
# itself always searches from 8090, as it does for users.
#
# Usage: tests/windows/run.sh [STEP...]   (steps: unit hangul wire e2e launcher setup; default all)
# Screenshots land in tests/windows/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
here=$root/tests/windows
dist=${LW_WIN_DIST_DIR:-$root/dist/windows}
setup_exe=${LW_WIN_SETUP:-$root/dist/Ladlewheel-Setup.exe}
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(unit hangul wire e2e launcher setup)

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
for tool in "$wine" "$wineserver"; do
  [ -x "$tool" ] || { echo "windows test: $tool is missing (scripts/windows/install-packages)"; exit 1; }
done
for tool in Xvfb xdotool xwininfo import python3 curl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "windows test: $tool is missing (scripts/windows/install-packages)"; exit 1; }
done
for f in unit_tests.exe ladlewheel.exe launcher.exe tcl86.dll tk86.dll lib/tcl8.6/init.tcl static/index.html; do
  [ -e "$dist/$f" ] || { echo "windows test: $dist/$f is missing; run 'make windows' first"; exit 1; }
done

ports=${LW_TEST_PORTS:-20000-49999}
[[ $ports =~ ^([0-9]+)-([0-9]+)$ ]] && (( BASH_REMATCH[2] - BASH_REMATCH[1] >= 40 )) ||
  { echo "windows test: LW_TEST_PORTS must be LO-HI spanning at least 40 ports (got '$ports')"; exit 1; }
port_lo=${BASH_REMATCH[1]}
port_hi=${BASH_REMATCH[2]}

work=$(mktemp -d "${TMPDIR:-/tmp}/lw-win.XXXXXX")
mkdir -p "$work/home" "$here/artifacts"
# wine's own prefix for these tests lives under the build folder and is kept;
# the installer gets a fresh one in $work.
test_prefix=$root/build-win/wine-test
prefixes=("$test_prefix")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for pfx in "${prefixes[@]}"; do WINEPREFIX=$pfx timeout 30 "$wineserver" -k 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The Windows user is named 홍길동: every per-user folder (the profile,
# LOCALAPPDATA, TEMP) holds Hangul. No menu entries or desktop links leak
# out of the prefix, and wine asks for no add-ons.
export USER=홍길동 LOGNAME=홍길동 HOME=$work/home LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
export WINEPREFIX=$test_prefix
unset LW_DATA LOCALAPPDATA DISPLAY

current=""
fail() {
  echo "FAIL${current:+ ($current)}: $*"
  for f in "$work"/*.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -40 "$f"; }
  done
  exit 1
}
passed=()
ok() { passed+=("$current"); echo "windows test: $current passed"; }

# Runs a Windows program under wine with a time bound.
wine_run() {  # SECONDS PROGRAM ARGS...
  local t=$1
  shift
  timeout -k 5 "$t" "$wine" "$@"
}

make_prefix() {  # PREFIX
  if [ ! -f "$1/system.reg" ] || [ ! -d "$1/drive_c/users/$USER" ]; then
    rm -rf "$1"
    WINEPREFIX=$1 timeout -k 5 180 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 ||
      fail "wine could not make its prefix in $1"
    WINEPREFIX=$1 timeout 60 "$wineserver" -w || true
  fi
}

set_dpi() {  # PREFIX DPI: the display scaling Windows programs see (96 = 100 %)
  WINEPREFIX=$1 wine_run 60 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f \
    >"$work/reg.log" 2>&1 || fail "cannot set the display scaling"
  WINEPREFIX=$1 timeout 60 "$wineserver" -w || true
}

random_start() { echo $(( port_lo + (RANDOM * 32768 + RANDOM) % (port_hi - port_lo - 20) )); }

# Starts ladlewheel.exe from the folder given, on a port of the test range;
# sets srv_pid and srv_port.
start_server() {  # NAME FOLDER [ENV=VALUE...]
  local name=$1 folder=$2
  shift 2
  local attempt
  for attempt in 1 2 3 4 5; do
    local start
    start=$(random_start)
    (cd "$folder" && exec env "$@" timeout -k 5 900 "$wine" ./ladlewheel.exe "$start") >"$work/$name.log" 2>&1 &
    srv_pid=$!
    pids+=("$srv_pid")
    srv_port=""
    for _ in $(seq 600); do
      srv_port=$(sed -n 's/.*http:\/\/localhost:\([0-9]\+\).*/\1/p' "$work/$name.log" | head -1)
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

want() { local s; for s in "${steps[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }

make_prefix "$test_prefix"
profile=$test_prefix/drive_c/users/$USER
# The programs installed the way the installer lays them out, in a folder
# whose path holds Hangul and a space.
install_dir="$profile/AppData/Local/Programs/라들휠 설치"
rm -rf "$install_dir"
mkdir -p "$install_dir"
cp -r "$dist"/. "$install_dir"/

# 1. The unit tests.
if want unit; then
  current="unit tests"
  wine_run 600 "$dist/unit_tests.exe" --gtest_brief=1 >"$work/unit.log" 2>&1 || fail "unit_tests.exe failed"
  grep -q '\[  PASSED  \]' "$work/unit.log" || fail "unit_tests.exe reported no passed tests"
  ok
fi

# 2. Hangul in the install folder and in LOCALAPPDATA.
if want hangul || want wire; then
  data_dir=$profile/AppData/Local/Ladlewheel
  rm -rf "$data_dir"
  start_server hangul "$install_dir"
fi
if want hangul; then
  current="Hangul in the paths"
  [ -f "$data_dir/ladlewheel.db" ] || fail "no database in $data_dir: $(find "$profile" -name ladlewheel.db)"
  read -r sum status < <(python3 "$here/wire.py" get "$srv_port" /) || fail "GET / got no reply"
  [ "$status" = "HTTP/1.0 200 OK" ] || fail "GET / answered '$status'"
  [ "$sum" = "$(sha256sum <"$root/static/index.html" | cut -d' ' -f1)" ] || fail "GET / did not serve static/index.html"
  read -r _ status < <(python3 "$here/wire.py" get "$srv_port" /api/me) || fail "GET /api/me got no reply"
  [ "$status" = "HTTP/1.0 200 OK" ] || fail "GET /api/me answered '$status'"
  ok
fi

# 3. Requests that do not arrive at once.
if want wire; then
  current="late, split and large requests"
  for how in late split; do
    out=$(python3 "$here/wire.py" "$how" "$srv_port") || fail "$how request: $out"
    [ "$out" = "HTTP/1.0 200 OK" ] || fail "$how request answered '$out'"
  done
  out=$(python3 "$here/wire.py" upload "$srv_port") || fail "2 MB upload: $out"
  # No group 1 exists: the reply is the JSON refusal, sent after the whole body was read.
  head -1 <<<"$out" | grep -q '^HTTP/1.0 40[034] ' || fail "2 MB upload answered '$out'"
  grep -q '"ok": false' <<<"$out" || fail "2 MB upload: no JSON error reply: $out"
  ok
fi
if want hangul || want wire; then stop_server; fi

# 4. The browser tests against ladlewheel.exe.
if want e2e; then
  current="browser tests"
  LW_SERVER_CMD="timeout -k 5 1200 $wine $dist/ladlewheel.exe" timeout -k 10 1500 tests/e2e/run.sh \
    >"$work/e2e.log" 2>&1 || fail "the browser tests failed under wine"
  ok
fi

# A display of our own for the windows: Xvfb picks a free number.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
  # The stand-in browser: wine hands URLs to xdg-open.
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
}

# Starts launcher.exe from FOLDER; sets l_pid.
start_launcher() {  # NAME FOLDER
  : >"$work/opened"
  (cd "$2" && exec env PATH="$work/bin:$PATH" timeout -k 5 300 "$wine" ./launcher.exe) >"$work/$1.log" 2>&1 &
  l_pid=$!
  pids+=("$l_pid")
}

wait_window() {  # TITLE-REGEX -> $win, once a window of that title is shown
  win=""
  for _ in $(seq 300); do
    kill -0 "$l_pid" 2>/dev/null || fail "the launcher ended before showing a window"
    win=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && { sleep 1; return 0; }
    sleep 0.1
  done
  fail "no window within 30 s"
}

wait_exit() {  # PID -> $status, within 30 s
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "the launcher did not end within 30 s"
  status=0
  wait "$1" || status=$?
}

window_size() { xwininfo -id "$1" | sed -n 's/^  Width: \([0-9]*\)$/\1/p; s/^  Height: \([0-9]*\)$/\1/p' | paste -sd x; }

# The launcher from FOLDER at the display scaling of the prefix: its window,
# the browser it opens, and a clean end when the window is closed.
check_launcher() {  # NAME FOLDER SIZE SHOT
  start_launcher "$1" "$2"
  wait_window '^라들휠$'
  local size
  size=$(window_size "$win")
  [ "$size" = "$3" ] || fail "window size $size, expected $3"
  for _ in $(seq 100); do [ -s "$work/opened" ] && break; sleep 0.1; done
  local url
  url=$(head -1 "$work/opened")
  url=${url%/}  # wine's browser hand-over adds the root path
  [[ $url =~ ^http://localhost:(809[0-9]|810[0-9])$ ]] || fail "the browser was opened on '$url'"
  local lport=${url##*:}
  read -r _ status < <(python3 "$here/wire.py" get "$lport" /) || fail "the launcher's server gave no reply"
  [ "$status" = "HTTP/1.0 200 OK" ] || fail "GET / answered '$status'"
  [ -n "$4" ] && import -window "$win" "$here/artifacts/$4" 2>/dev/null
  python3 "$root/tests/launcher/xhelper.py" close "$win"
  wait_exit "$l_pid"
  [ "$status" -eq 0 ] || fail "exit status $status after closing the window"
}

# 5. The launcher's window.
if want launcher; then
  current="launcher window"
  start_display
  set_dpi "$test_prefix" 96
  check_launcher launcher "$install_dir" 420x300 launcher-100.png
  set_dpi "$test_prefix" 144
  check_launcher launcher150 "$install_dir" 630x450 launcher-150.png
  set_dpi "$test_prefix" 96

  # Without Tcl's library the window cannot be made: a message box says so,
  # and no browser opens.
  broken=$work/broken
  cp -r "$dist" "$broken"
  rm -rf "$broken/lib"
  start_launcher broken "$broken"
  wait_window '^라들휠$'
  [ ! -s "$work/opened" ] || fail "the browser was opened although the window could not be made"
  grep -q '창을 띄우지 못했습니다' "$work/broken.log" || fail "no start-up error on stderr"
  xdotool key --window "$win" Return 2>/dev/null || true
  wait_exit "$l_pid"
  [ "$status" -ne 0 ] || fail "exit status 0 after a failed start"
  ok
fi

# 6. The installer, silently into a fresh prefix; the installed launcher.
if want setup; then
  current="installer"
  [ -f "$setup_exe" ] || fail "$setup_exe is missing; run 'make windows' first"
  [ -n "${DISPLAY:-}" ] || start_display
  setup_prefix=$work/prefix-setup
  prefixes+=("$setup_prefix")
  export WINEPREFIX=$setup_prefix
  make_prefix "$setup_prefix"
  # With the firewall step, which runs netsh elevated (wine's netsh only says yes).
  wine_run 300 "$setup_exe" /S /FIREWALL >"$work/setup.log" 2>&1 || fail "the silent install failed"
  installed=$setup_prefix/drive_c/users/$USER/AppData/Local/Programs/Ladlewheel
  for f in launcher.exe ladlewheel.exe tcl86.dll tk86.dll zlib1.dll uninstall.exe lib/tcl8.6/init.tcl \
           lib/tk8.6/tk.tcl static/index.html; do
    [ -e "$installed/$f" ] || fail "$f was not installed"
  done
  [ ! -e "$installed/unit_tests.exe" ] || fail "the tests were installed"
  start_menu="$setup_prefix/drive_c/users/$USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
  [ -f "$start_menu/라들휠.lnk" ] || fail "no Start-menu shortcut 라들휠"
  wine_run 60 reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ladlewheel' \
    /v DisplayName >"$work/reg.log" 2>&1 || fail "no uninstall entry"
  wine_run 60 reg query 'HKCU\Software\Ladlewheel' /v FirewallRule 2>&1 | grep -q '0x1' ||
    fail "the firewall step did not run"
  check_launcher installed "$installed" 420x300 ""
  data_dir=$setup_prefix/drive_c/users/$USER/AppData/Local/Ladlewheel
  [ -f "$data_dir/ladlewheel.db" ] || fail "the installed launcher made no database"

  # The uninstaller hands over to a copy of itself and returns at once.
  wine_run 120 "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
  for _ in $(seq 300); do [ ! -e "$installed/launcher.exe" ] && break; sleep 0.1; done
  [ ! -e "$installed/launcher.exe" ] || fail "the uninstaller left launcher.exe"
  [ ! -e "$start_menu/라들휠.lnk" ] || fail "the uninstaller left the Start-menu shortcut"
  [ -f "$data_dir/ladlewheel.db" ] || fail "the uninstaller removed the data"
  ok
fi

echo "windows tests passed: ${passed[*]}"
