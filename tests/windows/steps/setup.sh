#!/usr/bin/env bash
# The installer, silently into a fresh wine prefix, and the installed
# program through its life: every file, no build machine's folder in any of
# them, the Start-menu and desktop shortcuts pointing at the installed
# launcher, start with Windows, the uninstall entry; a second start of the
# installed launcher hands over to the first (one window, one server,
# exit 0); the window's own icon; upgrades while the launcher or only the
# console server runs replace the files (stamped) and bring the launcher
# back; the uninstaller, while the launcher runs, removes the program, its
# shortcuts and its start entry, and leaves the data; the firewall rules
# (recorded, not run) open the private and domain profiles only; an upgrade
# brings the launcher back without a browser; a file kept in use fails the
# upgrade with exit code 2, leaves the old version whole and the launcher
# serving again; the read-only data folder's Korean warning and replies, and
# one launcher on it however often it is started; a backup folder that
# cannot be written gives the administration page a Korean record naming it
# with backslashes; another program holding ladlewheel.db to itself is
# named as the cause.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin setup
read_only_mount=""
unmount_read_only() { [ -z "$read_only_mount" ] || umount "$read_only_mount" 2>/dev/null || true; }
trap 'unmount_read_only; step_cleanup' EXIT

current="installer"
[ -f "$setup_exe" ] || fail "$setup_exe is missing; run 'make windows' first"
[ -n "${DISPLAY:-}" ] || start_display
# Launchers the installer starts open the stand-in browser too.
export PATH="$step_work/bin:$PATH"
setup_prefix=$step_work/prefix
step_prefixes+=("$setup_prefix")
export WINEPREFIX=$setup_prefix
make_prefix "$setup_prefix"
users=$setup_prefix/drive_c/users/$USER
installed=$users/AppData/Local/Programs/Ladlewheel
win_installed='C:\users\'"$USER"'\AppData\Local\Programs\Ladlewheel'
data_dir=$users/AppData/Local/Ladlewheel
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# With the firewall step, which runs netsh elevated (a stand-in netsh
# records what it was asked), and with the start at log-on.
cp "$work/netsh.exe" "$setup_prefix/drive_c/windows/system32/netsh.exe"
netsh_calls=$setup_prefix/drive_c/netsh-calls.txt
rm -f "$netsh_calls"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;netsh.exe=n" wine_run 300 "$setup_exe" /S /FIREWALL /AUTOSTART >"$logs/setup.log" 2>&1 ||
  fail "the silent install failed"
for f in launcher.exe ladlewheel.exe tcl86.dll tk86.dll zlib1.dll uninstall.exe lib/tcl8.6/init.tcl \
         lib/tk8.6/tk.tcl lib/tcl8.6/encoding/cp949.enc static/index.html static/index.html.gz \
         static/app/main.js static/app/main.js.gz static/app/style.css.gz; do
  [ -e "$installed/$f" ] || fail "$f was not installed"
done
[ ! -e "$installed/unit_tests.exe" ] || fail "the tests were installed"
[ ! -e "$installed/lib/tcl8.6/tzdata" ] || fail "Tcl's time zones were installed"
# No file names a folder of the build machine (OpenSSL's configuration
# folders were such names), and no OpenSSL is left to read one.
leaks=$(grep -rlaF -e "$root" -e /var/cache/ladlewheel -e build-win -e ossl-modules "$installed" || true)
[ -z "$leaks" ] || fail "build machine folders in: $leaks"
! grep -qaF OPENSSLDIR "$installed"/*.exe || fail "the programs carry OpenSSL"
for dll in tcl86.dll tk86.dll zlib1.dll; do
  ! x86_64-w64-mingw32-objdump -h "$installed/$dll" | grep -q '\.debug' || fail "$dll keeps its debug sections"
done

# Both shortcuts point at the installed launcher, in its own folder.
start_menu="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
desktop=$users/Desktop
for lnk in "$start_menu/라들휠.lnk" "$desktop/라들휠.lnk"; do
  [ -f "$lnk" ] || fail "no shortcut $lnk"
  { read -r target; read -r workdir; } < <(python3 "$here/lnk.py" "$lnk" | tr -d '\r')
  [ "$target" = "$win_installed\\launcher.exe" ] || fail "$(basename "$(dirname "$lnk")") shortcut points at '$target'"
  [ "$workdir" = "$win_installed" ] || fail "shortcut starts in '$workdir'"
done
reg_value() {  # KEY NAME -> the value's data, or nothing
  # reg writes in the console's code page, 949 here.
  wine_run 60 reg query "$1" /v "$2" 2>/dev/null | iconv -f CP949 -t UTF-8 | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
[ "$(reg_value "$run_key" Ladlewheel)" = "\"$win_installed\\launcher.exe\"" ] ||
  fail "no start at log-on: '$(reg_value "$run_key" Ladlewheel)'"
[ -n "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ladlewheel' DisplayName)" ] ||
  fail "no uninstall entry"
[ "$(reg_value 'HKCU\Software\Ladlewheel' FirewallRule)" = 0x1 ] || fail "the firewall step did not run"
current="firewall rules"
[ -s "$netsh_calls" ] || fail "netsh was never run"
cp "$netsh_calls" "$logs/netsh-calls.txt"
[ "$(grep -c 'firewall add rule' "$netsh_calls")" -eq 2 ] || fail "not two rules: $(cat "$netsh_calls")"
while IFS= read -r call; do
  case $call in
    *"firewall add rule"*)
      grep -q 'profile=private,domain\( \|$\)' <<<"$call" || fail "a rule not for the private and domain profiles: $call" ;;
  esac
done <"$netsh_calls"
! grep -qi 'public\|profile=any\|profile=all' "$netsh_calls" || fail "a rule opens the public profile: $(cat "$netsh_calls")"
current="installer"

# A second start hands over: it ends with 0 after opening the browser on
# the first one's address; one window, one server.
start_launcher installed "$installed"
first_pid=$l_pid
wait_window '^라들휠$'
first_win=$win
for _ in $(seq 300); do [ -s "$logs/opened.txt" ] && break; sleep 0.1; done
[ "$(head -1 "$logs/opened.txt")" = "http://localhost:8090/" ] || fail "the browser opened on '$(head -1 "$logs/opened.txt")'"
(cd "$installed" && exec env PATH="$step_work/bin:$PATH" timeout -k 5 60 "$wine" ./launcher.exe) >"$logs/second.log" 2>&1 &
second=$!
step_pids+=("$second")
wait_exit "$second"
[ "$status" -eq 0 ] || fail "the second start ended with $status"
# wine's browser hand-over runs on after the program ended.
for _ in $(seq 300); do [ "$(wc -l <"$logs/opened.txt")" -ge 2 ] && break; sleep 0.1; done
[ "$(wc -l <"$logs/opened.txt")" -eq 2 ] && [ "$(sed -n 2p "$logs/opened.txt")" = "http://localhost:8090/" ] ||
  fail "the second start opened: $(tr '\n' ' ' <"$logs/opened.txt")"
[ "$(xdotool search --onlyvisible --name '^라들휠$' | wc -l)" -eq 1 ] || fail "two launcher windows"
! python3 "$here/wire.py" get 8091 / >/dev/null 2>&1 || fail "a second server answers on 8091"
kill -0 "$first_pid" 2>/dev/null || fail "the first launcher ended"

# The window's icon is the program's own picture, not Tk's feather.
for _ in $(seq 100); do
  out=$(x_python "$here/icon.py" "$first_win" "$root/static/favicon-32.png" 2>&1) && break
  sleep 0.1
done
x_python "$here/icon.py" "$first_win" "$root/static/favicon-32.png" >/dev/null 2>&1 ||
  fail "the window's icon is not the app's (for 10 s): $out"

# An upgrade while the launcher runs: the launcher closes, the files are
# replaced (each program carries a stamp), the launcher comes back.
stamped_setup() {  # STAMP VERSION -> $step_work/setup-STAMP.exe of dist/windows with every program stamped
  local d=$step_work/dist-$1
  rm -rf "$d"
  cp -r "$dist" "$d"
  local exe
  for exe in launcher.exe ladlewheel.exe; do printf 'LW-STAMP-%s' "$1" >>"$d/$exe"; done
  LW_SETUP_DIST=$d LW_SETUP_OUT=$step_work/setup-$1.exe LW_SETUP_VERSION=$2 bash "$root/scripts/windows/make-installer" \
    >"$logs/make-installer.log" 2>&1 || fail "could not pack the stamped installer"
}
has_stamp() { tail -c 40 "$installed/$1" | grep -qa "LW-STAMP-$2"; }
stamped_setup one 1.1
opened_before=$(wc -l <"$logs/opened.txt")
wine_run 300 "$step_work/setup-one.exe" /S >"$logs/upgrade.log" 2>&1 || fail "the upgrade with the launcher running failed"
wait_exit "$first_pid"
[ "$status" -eq 0 ] || fail "the launcher closed for the upgrade ended with $status"
has_stamp launcher.exe one && has_stamp ladlewheel.exe one || fail "the upgrade did not replace the programs"
[ "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ladlewheel' DisplayVersion)" = 1.1 ] ||
  fail "the uninstall entry still names the old version"
[ -n "$(reg_value "$run_key" Ladlewheel)" ] || fail "the upgrade dropped the start at log-on"
l_pid=""
for _ in $(seq 300); do
  win=$(xdotool search --onlyvisible --name '^라들휠$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "the launcher did not come back after the upgrade"
for _ in $(seq 300); do python3 "$here/wire.py" get 8090 / >/dev/null 2>&1 && break; sleep 0.1; done
read -r _ status < <(python3 "$here/wire.py" get 8090 /) || fail "no server after the upgrade"
[ "$status" = "HTTP/1.0 200 OK" ] || fail "GET / after the upgrade answered '$status'"
# The launcher that came back opens no browser: nobody asked for one. (Its
# window and server are up, so a browser would have been asked for by now;
# wine's hand-over gets a few seconds more.)
for _ in $(seq 30); do [ "$(wc -l <"$logs/opened.txt")" -gt "$opened_before" ] && break; sleep 0.1; done
[ "$(wc -l <"$logs/opened.txt")" -eq "$opened_before" ] ||
  fail "the launcher opened a browser after the upgrade: $(tail -1 "$logs/opened.txt")"

# The uninstaller while the launcher runs: the launcher closes, the
# program, its shortcuts and its start entry go, the data stays.
[ -f "$data_dir/ladlewheel.db" ] || fail "the installed launcher made no database"
# (It hands over to a copy of itself and returns at once.)
wine_run 120 "$installed/uninstall.exe" /S >"$logs/uninstall.log" 2>&1 || fail "the uninstaller failed"
for _ in $(seq 300); do [ ! -e "$installed" ] && break; sleep 0.1; done
[ ! -e "$installed" ] || fail "the uninstaller left: $(cd "$installed" && find . | head -5 | tr '\n' ' ')"
[ ! -e "$start_menu/라들휠.lnk" ] || fail "the uninstaller left the Start-menu shortcut"
[ ! -e "$desktop/라들휠.lnk" ] || fail "the uninstaller left the desktop shortcut"
[ -z "$(reg_value "$run_key" Ladlewheel)" ] || fail "the uninstaller left the start at log-on"
[ -z "$(xdotool search --onlyvisible --name '^라들휠$' 2>/dev/null || true)" ] || fail "the launcher still runs"
[ -f "$data_dir/ladlewheel.db" ] || fail "the uninstaller removed the data"

# An upgrade while only the console server runs replaces it too.
wine_run 300 "$setup_exe" /S >"$logs/setup2.log" 2>&1 || fail "the second install failed"
start_server console "$installed"
stamped_setup two 1.2
wine_run 300 "$step_work/setup-two.exe" /S >"$logs/upgrade2.log" 2>&1 || fail "the upgrade with the server running failed"
for _ in $(seq 300); do kill -0 "$srv_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$srv_pid" 2>/dev/null && fail "the console server did not close for the upgrade"
has_stamp ladlewheel.exe two || fail "the upgrade did not replace the running console server"

# The launcher's server answers on 8090 within 60 s.
server_back() {
  for _ in $(seq 600); do python3 "$here/wire.py" get 8090 / >/dev/null 2>&1 && break; sleep 0.1; done
  read -r _ status < <(python3 "$here/wire.py" get 8090 /) || return 1
  [ "$status" = "HTTP/1.0 200 OK" ]
}
# Closes the one launcher window there is and waits until 8090 is free.
close_launcher() {
  local w
  w=$(xdotool search --onlyvisible --name '^라들휠$' 2>/dev/null | head -1 || true)
  [ -n "$w" ] || fail "no launcher window to close"
  x_python "$root/tests/launcher/xhelper.py" close "$w" || fail "could not ask the launcher to close"
  for _ in $(seq 600); do python3 "$root/tests/launcher/xhelper.py" port-free 8090 && return 0; sleep 0.1; done
  fail "the launcher's port 8090 was not free within 60 s of closing it"
}

# A file of the install kept in use by a program that does not close, while
# the launcher runs: the upgrade closes the launcher, cannot replace the file,
# says so with exit code 2 (silently as well), leaves the old version whole
# (no new file beside an old one, nothing left of the attempt), and the
# launcher it closed comes back, without a browser: a failed upgrade leaves
# the server running.
current="a failed upgrade"
start_launcher before-failed "$installed"
wait_window '^라들휠$'
server_back || fail "the installed launcher's server did not answer before the upgrade"
for _ in $(seq 100); do [ -s "$logs/opened.txt" ] && break; sleep 0.1; done
opened_before=$(wc -l <"$logs/opened.txt")
closed_pid=$l_pid
(exec timeout -k 5 240 "$wine" "$work/hold.exe" "$win_installed\\ladlewheel.exe" 200) >"$logs/hold.log" 2>&1 &
holder=$!
step_pids+=("$holder")
for _ in $(seq 300); do grep -q held "$logs/hold.log" && break; sleep 0.1; done
grep -q held "$logs/hold.log" || fail "the helper could not hold ladlewheel.exe"
stamped_setup three 1.3
code=0
wine_run 300 "$step_work/setup-three.exe" /S >"$logs/upgrade3.log" 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "the upgrade with ladlewheel.exe in use ended with $code, not 2"
wait_exit "$closed_pid"
for f in launcher.exe ladlewheel.exe; do has_stamp "$f" two || fail "$f is not the old version's after the failed upgrade"; done
for f in tcl86.dll tk86.dll zlib1.dll lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl static/index.html uninstall.exe; do
  [ -e "$installed/$f" ] || fail "$f is missing after the failed upgrade"
done
[ ! -e "$installed/.lw-new" ] && [ ! -e "$installed/.lw-old" ] ||
  fail "the failed upgrade left: $(cd "$installed" && ls -a | tr '\n' ' ')"
[ "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ladlewheel' DisplayVersion)" = 1.2 ] ||
  fail "the uninstall entry names another version after the failed upgrade"
server_back || fail "after the failed upgrade (exit code $code) no launcher serves on 8090"
# The launcher serves before its window is up: its window is waited for.
windows=0
for _ in $(seq 300); do
  windows=$(xdotool search --onlyvisible --name '^라들휠$' 2>/dev/null | wc -l || true)
  [ "$windows" -eq 1 ] && break
  sleep 0.1
done
[ "$windows" -eq 1 ] || fail "after the failed upgrade there are $windows launcher windows, not one, after 30 s"
for _ in $(seq 30); do [ "$(wc -l <"$logs/opened.txt")" -gt "$opened_before" ] && break; sleep 0.1; done
[ "$(wc -l <"$logs/opened.txt")" -eq "$opened_before" ] || fail "the launcher opened a browser after the failed upgrade"
close_launcher

# The uninstaller with that file still in use: it must not report success
# while files of the install stay. (_?= runs it in place and returns its own
# exit code.)
current="a failed uninstall"
code=0
wine_run 300 "$installed/uninstall.exe" /S "_?=$win_installed" >"$logs/uninstall-held.log" 2>&1 || code=$?
[ -e "$installed/ladlewheel.exe" ] || fail "ladlewheel.exe was removed although it was in use"
[ "$code" -ne 0 ] || fail "the uninstaller reported success although $(cd "$installed" && find . -type f | wc -l) files stay"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
# Installed whole again for what follows.
wine_run 300 "$setup_exe" /S >"$logs/setup3.log" 2>&1 || fail "the install after the failed uninstall failed"

# The administration page's record of a copy that failed because backups/
# cannot be written: Korean, naming the folder with backslashes; and
# another program that keeps ladlewheel.db to itself is named as the cause.
current="Korean failures"
start_launcher korean "$installed"
wait_window '^라들휠$'
server_back || fail "the launcher's server did not answer"
out=$(python3 "$here/wire.py" post 8090 /api/setup '{"title": "점심"}') || fail "POST /api/setup got no reply"
out=$(python3 "$here/wire.py" post 8090 /api/group '{"name": "지울 그룹", "nick": "방장"}') || fail "POST /api/group got no reply"
gid=$(sed -n 's/.*"group_id": \([0-9]*\).*/\1/p' <<<"$out")
[ -n "$gid" ] || fail "no group was made: $out"
if [ "$(id -u)" -eq 0 ] && mkdir -p "$data_dir/backups" && mount --bind "$data_dir/backups" "$data_dir/backups" 2>/dev/null; then
  read_only_mount=$data_dir/backups
  mount -o remount,bind,ro "$data_dir/backups" || fail "cannot make backups/ read-only"
  out=$(python3 "$here/wire.py" post 8090 /api/admin/delgroup "{\"group_id\": $gid}") || fail "delgroup got no reply"
  grep -q '^HTTP/1.0 200 ' <<<"$out" || fail "the deletion failed with its copy: $out"
  out=$(python3 "$here/wire.py" show 8090 /api/admin/backups) || fail "GET /api/admin/backups got no reply"
  echo "$out" >"$logs/backups.json"
  message=$(python3 -c 'import json, sys; print(json.loads(sys.stdin.read().split("\n", 1)[1])["failure"]["message"])' <<<"$out") ||
    fail "no failure recorded: $out"
  grep -q '백업 폴더에 쓸 수 없어' <<<"$message" || fail "not the Korean record: $message"
  grep -qF 'AppData\Local\Ladlewheel\backups' <<<"$message" || fail "the folder is not named with backslashes: $message"
  ! grep -qiE 'unable|database|disk|sqlite' <<<"$message" || fail "English in the record: $message"
  grep -qF '"dir": "C:\\users\\' <<<"$out" || fail "the backup folder is not shown with backslashes: $out"
  umount "$data_dir/backups"
  read_only_mount=""
else
  fail "cannot make backups/ read-only here (needs root in a mount namespace of its own)"
fi
win_data='C:\users\'"$USER"'\AppData\Local\Ladlewheel'
(exec timeout -k 5 120 "$wine" "$work/hold.exe" "$win_data\\ladlewheel.db" 90 exclusive) >"$logs/hold-db.log" 2>&1 &
holder=$!
step_pids+=("$holder")
for _ in $(seq 300); do grep -q held "$logs/hold-db.log" && break; sleep 0.1; done
grep -q held "$logs/hold-db.log" || fail "the helper could not hold ladlewheel.db to itself"
out=$(python3 "$here/wire.py" post 8090 /api/view '{"view": "slot"}') || fail "POST /api/view got no reply"
grep -q '^HTTP/1.0 500 ' <<<"$out" || fail "a request on a database held elsewhere answered: $out"
grep -q '다른 프로그램이 데이터베이스 파일(ladlewheel.db)을 혼자 쓰도록 열어 두어' <<<"$out" || fail "not the other program's sentence: $out"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
close_launcher
prefix_down "$setup_prefix" || fail "the launcher's wine programs did not end"

# A data folder that cannot be written: the launcher warns at start, and
# a write gets the Korean sentence.
current="a read-only data folder"
read_only() {  # on | off
  if [ "$(id -u)" -ne 0 ]; then
    if [ "$1" = on ]; then chmod a-w "$data_dir" "$data_dir/ladlewheel.db"; else chmod u+w "$data_dir" "$data_dir/ladlewheel.db"; fi
  elif [ "$1" = on ]; then
    mount --bind "$data_dir" "$data_dir" 2>/dev/null || return 1
    read_only_mount=$data_dir
    mount -o remount,bind,ro "$data_dir" 2>/dev/null
  else
    umount "$data_dir"
    read_only_mount=""
  fi
}
if read_only on; then
  start_launcher readonly "$installed"
  wait_window '^라들휠$'
  for _ in $(seq 300); do grep -q '데이터 폴더에 쓸 수 없습니다' "$logs/readonly.log" && break; sleep 0.1; done
  grep -q '데이터 폴더에 쓸 수 없습니다' "$logs/readonly.log" || fail "no warning at start for a read-only data folder"
  # One launcher on it however often it is started: the second hands over.
  (cd "$installed" && exec env PATH="$step_work/bin:$PATH" timeout -k 5 60 "$wine" ./launcher.exe) >"$logs/readonly-second.log" 2>&1 &
  second=$!
  step_pids+=("$second")
  wait_exit "$second"
  [ "$status" -eq 0 ] || fail "the second start on the read-only folder ended with $status"
  [ "$(xdotool search --onlyvisible --name '^라들휠$' | wc -l)" -eq 1 ] || fail "two launcher windows on the read-only folder"
  ! python3 "$here/wire.py" get 8091 / >/dev/null 2>&1 || fail "a second server answers on 8091 on the read-only folder"
  out=$(python3 "$here/wire.py" post 8090 /api/view '{"view": "slot"}') || fail "POST /api/view got no reply"
  grep -q '^HTTP/1.0 500 ' <<<"$out" || fail "a write to a read-only database answered: $out"
  grep -q '데이터 폴더에 쓸 수 없어 저장하지 못했습니다' <<<"$out" || fail "not the Korean sentence: $out"
  ! grep -qi 'readonly\|read-only' <<<"$out" || fail "English in the reply: $out"
  kill "$l_pid" 2>/dev/null || true
  wait "$l_pid" 2>/dev/null || true
  prefix_down "$setup_prefix" || fail "the read-only launcher's wine programs did not end"
  read_only off
else
  echo "windows test: the read-only data folder is not checked (no mount namespace of its own here)"
fi
current=""
ok
