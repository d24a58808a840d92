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
#   6. the installer, silently into a fresh wine prefix: every file, no build
#      machine's folder in any of them, the Start-menu and desktop shortcuts
#      pointing at the installed launcher, start with Windows, the uninstall
#      entry; a second start of the installed launcher hands over to the
#      first (one window, one server, exit 0); the window's own icon; the
#      read-only data folder's Korean warning and replies; upgrades while the
#      launcher or only the console server runs replace the files (stamped)
#      and bring the launcher back; a file kept in use fails the upgrade with
#      a non-zero exit code; the uninstaller, while the launcher runs,
#      removes the program, its shortcuts and its start entry, and leaves
#      the data.
# Windows runs in Korean: code page 949 and the Korean locale, as the
# programs see them (checked), for a user named 홍길동.
# Ports come from LW_TEST_PORTS (LO-HI, default 20000-49999); the launcher
# itself always searches from 8090, as it does for users. Where the machine
# allows it the whole test runs in a network namespace of its own, so that
# those searches meet no other program's ports.
#
# Usage: tests/windows/run.sh [STEP...]   (steps: unit hangul wire e2e launcher setup; default all)
# Screenshots land in tests/windows/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
# A mount namespace of its own as well, where it can have one: the read-only
# data folder is a read-only mount there (permissions do not stop root).
if [ -z "${LW_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  if unshare -n -m true 2>/dev/null; then
    exec unshare -n -m env LW_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
  exec unshare -n env LW_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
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
  [ -z "${read_only_mount:-}" ] || umount "$read_only_mount" 2>/dev/null || true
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
# wine takes Windows' code page and locale from the locale it runs under
# (whatever the prefix's registry says): every Windows program runs under
# the Korean one, through this stand-in for wine. The locale is compiled for
# this run only (the machine need not have it), and wine needs it to exist:
# without it the user's Hangul name would not survive.
mkdir -p "$work/bin" "$work/locale"
localedef -i ko_KR -f UTF-8 "$work/locale/ko_KR.UTF-8" 2>"$work/localedef.log" ||
  { echo "windows test: cannot compile the Korean locale (the package locales)"; cat "$work/localedef.log"; exit 1; }
printf '#!/bin/sh\nLOCPATH="%s" LC_ALL=ko_KR.UTF-8 LANG=ko_KR.UTF-8 exec "%s" "$@"\n' "$work/locale" "$wine" \
  >"$work/bin/wine-ko"
chmod +x "$work/bin/wine-ko"
wine=$work/bin/wine-ko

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
  # Korean Windows: code pages 949 and the Korean locale in the registry too.
  # (A wine server of an earlier run that is still ending can refuse one.)
  reg_set() {  # KEY NAME VALUE
    local try
    for try in 1 2 3; do
      WINEPREFIX=$prefix_dir wine_run 60 reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >"$work/reg.log" 2>&1 && return 0
      WINEPREFIX=$prefix_dir timeout 30 "$wineserver" -w || true
    done
    fail "cannot set $1 $2 to $3"
  }
  local prefix_dir=$1
  reg_set 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP 949
  reg_set 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' OEMCP 949
  reg_set 'HKCU\Control Panel\International' Locale 00000412
  reg_set 'HKCU\Control Panel\International' LocaleName ko-KR
  local seen
  seen=$(WINEPREFIX=$1 wine_run 60 "$work/codepage.exe" | tr -d '\r')
  [ "$seen" = "949 949 412" ] || fail "Windows programs see code pages and locale '$seen', not '949 949 412'"
}

# The little Windows helpers of this test, built with the cross compiler.
cross_cc=x86_64-w64-mingw32-gcc-posix
command -v "$cross_cc" >/dev/null || { echo "windows test: $cross_cc is missing (scripts/windows/install-packages)"; exit 1; }
"$cross_cc" -O2 -o "$work/codepage.exe" "$here/codepage.c"
"$cross_cc" -O2 -municode -o "$work/hold.exe" "$here/hold.c"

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
  # The page's modules, and the gzip twins the build made for them, came with the programs.
  for f in app/main.js app/style.css index.html; do
    curl -s --max-time 30 -H 'Accept-Encoding: gzip' -D "$work/gz-head" -o "$work/gz-body" "http://127.0.0.1:$srv_port/${f#index.html}" ||
      fail "GET /$f got no reply"
    grep -qi '^Content-Encoding: gzip' "$work/gz-head" || fail "GET /$f was not sent from its gzip twin"
    [ "$(gunzip -c <"$work/gz-body" | sha256sum | cut -d' ' -f1)" = "$(sha256sum <"$root/static/$f" | cut -d' ' -f1)" ] ||
      fail "GET /$f did not serve static/$f"
  done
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
  # The Windows server is what is under test here; the other engines' page
  # behaviour is the same whatever serves it, and the native run covers them.
  LW_E2E_ENGINES=chromium \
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

# 6. The installer, silently into a fresh prefix, and the installed program
# through its life: two starts, an icon, a read-only data folder, upgrades
# while it runs, a file kept in use, the uninstaller while it runs.
if want setup; then
  current="installer"
  [ -f "$setup_exe" ] || fail "$setup_exe is missing; run 'make windows' first"
  [ -n "${DISPLAY:-}" ] || start_display
  setup_prefix=$work/prefix-setup
  prefixes+=("$setup_prefix")
  export WINEPREFIX=$setup_prefix
  make_prefix "$setup_prefix"
  users=$setup_prefix/drive_c/users/$USER
  installed=$users/AppData/Local/Programs/Ladlewheel
  win_installed='C:\users\'"$USER"'\AppData\Local\Programs\Ladlewheel'
  data_dir=$users/AppData/Local/Ladlewheel
  run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

  # With the firewall step, which runs netsh elevated (wine's netsh only says
  # yes), and with the start at log-on.
  wine_run 300 "$setup_exe" /S /FIREWALL /AUTOSTART >"$work/setup.log" 2>&1 || fail "the silent install failed"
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

  # A second start hands over: it ends with 0 after opening the browser on
  # the first one's address; one window, one server.
  start_launcher installed "$installed"
  first_pid=$l_pid
  wait_window '^라들휠$'
  first_win=$win
  for _ in $(seq 100); do [ -s "$work/opened" ] && break; sleep 0.1; done
  [ "$(head -1 "$work/opened")" = "http://localhost:8090/" ] || fail "the browser opened on '$(head -1 "$work/opened")'"
  (cd "$installed" && exec env PATH="$work/bin:$PATH" timeout -k 5 60 "$wine" ./launcher.exe) >"$work/second.log" 2>&1 &
  second=$!
  pids+=("$second")
  wait_exit "$second"
  [ "$status" -eq 0 ] || fail "the second start ended with $status"
  # wine's browser hand-over runs on after the program ended.
  for _ in $(seq 100); do [ "$(wc -l <"$work/opened")" -ge 2 ] && break; sleep 0.1; done
  [ "$(wc -l <"$work/opened")" -eq 2 ] && [ "$(sed -n 2p "$work/opened")" = "http://localhost:8090/" ] ||
    fail "the second start opened: $(tr '\n' ' ' <"$work/opened")"
  [ "$(xdotool search --onlyvisible --name '^라들휠$' | wc -l)" -eq 1 ] || fail "two launcher windows"
  ! python3 "$here/wire.py" get 8091 / >/dev/null 2>&1 || fail "a second server answers on 8091"
  kill -0 "$first_pid" 2>/dev/null || fail "the first launcher ended"

  # The window's icon is the program's own picture, not Tk's feather.
  out=$(python3 "$here/icon.py" "$first_win" "$root/static/favicon-32.png" 2>&1) ||
    fail "the window's icon is not the app's: $out"

  # An upgrade while the launcher runs: the launcher closes, the files are
  # replaced (each program carries a stamp), the launcher comes back.
  stamped_setup() {  # STAMP VERSION -> $work/setup-STAMP.exe of dist/windows with every program stamped
    local d=$work/dist-$1
    rm -rf "$d"
    cp -r "$dist" "$d"
    local exe
    for exe in launcher.exe ladlewheel.exe; do printf 'LW-STAMP-%s' "$1" >>"$d/$exe"; done
    LW_SETUP_DIST=$d LW_SETUP_OUT=$work/setup-$1.exe LW_SETUP_VERSION=$2 bash "$root/scripts/windows/make-installer" \
      >"$work/make-installer.log" 2>&1 || fail "could not pack the stamped installer"
  }
  has_stamp() { tail -c 40 "$installed/$1" | grep -qa "LW-STAMP-$2"; }
  stamped_setup one 1.1
  wine_run 300 "$work/setup-one.exe" /S >"$work/upgrade.log" 2>&1 || fail "the upgrade with the launcher running failed"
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
  for _ in $(seq 100); do python3 "$here/wire.py" get 8090 / >/dev/null 2>&1 && break; sleep 0.1; done
  read -r _ status < <(python3 "$here/wire.py" get 8090 /) || fail "no server after the upgrade"
  [ "$status" = "HTTP/1.0 200 OK" ] || fail "GET / after the upgrade answered '$status'"

  # The uninstaller while the launcher runs: the launcher closes, the
  # program, its shortcuts and its start entry go, the data stays.
  [ -f "$data_dir/ladlewheel.db" ] || fail "the installed launcher made no database"
  # (It hands over to a copy of itself and returns at once.)
  wine_run 120 "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
  for _ in $(seq 300); do [ ! -e "$installed" ] && break; sleep 0.1; done
  [ ! -e "$installed" ] || fail "the uninstaller left: $(cd "$installed" && find . | head -5 | tr '\n' ' ')"
  [ ! -e "$start_menu/라들휠.lnk" ] || fail "the uninstaller left the Start-menu shortcut"
  [ ! -e "$desktop/라들휠.lnk" ] || fail "the uninstaller left the desktop shortcut"
  [ -z "$(reg_value "$run_key" Ladlewheel)" ] || fail "the uninstaller left the start at log-on"
  [ -z "$(xdotool search --onlyvisible --name '^라들휠$' 2>/dev/null || true)" ] || fail "the launcher still runs"
  [ -f "$data_dir/ladlewheel.db" ] || fail "the uninstaller removed the data"

  # An upgrade while only the console server runs replaces it too.
  wine_run 300 "$setup_exe" /S >"$work/setup2.log" 2>&1 || fail "the second install failed"
  start_server console "$installed"
  stamped_setup two 1.2
  wine_run 300 "$work/setup-two.exe" /S >"$work/upgrade2.log" 2>&1 || fail "the upgrade with the server running failed"
  for _ in $(seq 100); do kill -0 "$srv_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$srv_pid" 2>/dev/null && fail "the console server did not close for the upgrade"
  has_stamp ladlewheel.exe two || fail "the upgrade did not replace the running console server"

  # A file of the install kept in use by a program that does not close: the
  # upgrade says so with a non-zero exit code, silently as well.
  (exec timeout -k 5 120 "$wine" "$work/hold.exe" "$win_installed\\ladlewheel.exe" 90) >"$work/hold.log" 2>&1 &
  holder=$!
  pids+=("$holder")
  for _ in $(seq 300); do grep -q held "$work/hold.log" && break; sleep 0.1; done
  grep -q held "$work/hold.log" || fail "the helper could not hold ladlewheel.exe"
  code=0
  wine_run 300 "$work/setup-one.exe" /S >"$work/upgrade3.log" 2>&1 || code=$?
  [ "$code" -ne 0 ] || fail "the upgrade reported success although ladlewheel.exe was in use"
  has_stamp ladlewheel.exe two || fail "ladlewheel.exe changed although it was in use"
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true

  # A data folder that cannot be written: the launcher warns at start, and
  # a write gets the Korean sentence.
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
    for _ in $(seq 100); do grep -q '데이터 폴더에 쓸 수 없습니다' "$work/readonly.log" && break; sleep 0.1; done
    grep -q '데이터 폴더에 쓸 수 없습니다' "$work/readonly.log" || fail "no warning at start for a read-only data folder"
    out=$(python3 "$here/wire.py" post 8090 /api/view '{"view": "slot"}') || fail "POST /api/view got no reply"
    grep -q '^HTTP/1.0 500 ' <<<"$out" || fail "a write to a read-only database answered: $out"
    grep -q '데이터 폴더에 쓸 수 없어 저장하지 못했습니다' <<<"$out" || fail "not the Korean sentence: $out"
    ! grep -qi 'readonly\|read-only' <<<"$out" || fail "English in the reply: $out"
    kill "$l_pid" 2>/dev/null || true
    wait "$l_pid" 2>/dev/null || true
    WINEPREFIX=$setup_prefix timeout 30 "$wineserver" -k 2>/dev/null || true
    read_only off
  else
    echo "windows test: the read-only data folder is not checked (no mount namespace of its own here)"
  fi
  ok
fi

echo "windows tests passed: ${passed[*]}"
