#!/usr/bin/env bash
# The launcher's window under Xvfb: its title, 420 x 300 at 100 % and
# 630 x 450 at 150 % display scaling, the address handed to the browser and
# exit status 0 when the window is closed; without Tcl's library a message
# box says so, no browser opens and the exit status is not 0.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin launcher

set_dpi() {  # DPI: the display scaling Windows programs see (96 = 100 %)
  wine_run 60 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >>"$logs/reg.log" 2>&1 || fail "cannot set the display scaling to $1"
  # The launcher reads it at start, from a wine server that has it.
  prefix_down "$test_prefix" || fail "the wine server did not end after setting the display scaling"
}

# The launcher from FOLDER at the display scaling of the prefix: its window,
# the browser it opens, and a clean end when the window is closed.
check_launcher() {  # NAME FOLDER SIZE SHOT
  start_launcher "$1" "$2"
  wait_window '^라들휠$'
  # Tk may still be settling its first layout: the size it ends at counts.
  local size=""
  for _ in $(seq 300); do
    size=$(window_size "$win")
    [ "$size" = "$3" ] && break
    sleep 0.1
  done
  [ "$size" = "$3" ] || fail "window size $size after 30 s, expected $3"
  for _ in $(seq 300); do [ -s "$logs/opened.txt" ] && break; sleep 0.1; done
  local url
  url=$(head -1 "$logs/opened.txt")
  url=${url%/}  # wine's browser hand-over adds the root path
  [[ $url =~ ^http://localhost:(809[0-9]|810[0-9])$ ]] || fail "the browser was opened on '$url'"
  local lport=${url##*:}
  read -r _ status < <(python3 "$here/wire.py" get "$lport" /) || fail "the launcher's server gave no reply"
  [ "$status" = "HTTP/1.0 200 OK" ] || fail "GET / answered '$status'"
  import -window "$win" "$here/artifacts/$4" 2>>"$logs/import.log" || fail "no screenshot of the window"
  python3 "$root/tests/launcher/xhelper.py" close "$win" || fail "could not ask the window to close"
  wait_exit "$l_pid"
  [ "$status" -eq 0 ] || fail "exit status $status after closing the window"
}

# A data folder of this step alone: no lock or database of an earlier step
# or run is met.
rm -rf "$profile/AppData/Local/Ladlewheel"
start_display

current="launcher window at 100 %"
set_dpi 96
check_launcher launcher "$install_dir" 420x300 launcher-100.png
prefix_down "$test_prefix" || fail "the launcher's wine programs did not end"
current="launcher window at 150 %"
set_dpi 144
check_launcher launcher150 "$install_dir" 630x450 launcher-150.png
set_dpi 96

# Without Tcl's library the window cannot be made: a message box says so,
# and no browser opens.
current="launcher without Tcl's library"
broken=$step_work/broken
rm -rf "$broken"
cp -r "$dist" "$broken"
rm -rf "$broken/lib"
start_launcher broken "$broken"
wait_window '^라들휠$'
for _ in $(seq 300); do grep -q '창을 띄우지 못했습니다' "$logs/broken.log" && break; sleep 0.1; done
grep -q '창을 띄우지 못했습니다' "$logs/broken.log" || fail "no start-up error on stderr"
[ ! -s "$logs/opened.txt" ] || fail "the browser was opened although the window could not be made"
xdotool key --window "$win" Return 2>/dev/null || true
wait_exit "$l_pid"
[ "$status" -ne 0 ] || fail "exit status 0 after a failed start"
current=""
ok
