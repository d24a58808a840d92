#!/usr/bin/env bash
# The Debian package as an administrator meets it: the package (cpack in
# build/) passes lintian with every remaining tag overridden for a stated
# reason; its programs are stripped; its control data has a real maintainer
# and description; the unit passes `systemd-analyze verify` and scores at
# most 3.0 in `systemd-analyze security`. Installed with dpkg into a
# copy-on-write copy of this machine's system, every file it places belongs
# to it (`dpkg -S`), the unit sits in systemd's system unit folder and stays
# off; the packaged server, started as the unit starts it and under its
# restrictions, serves the web client and keeps its data in
# /var/lib/ladlewheel, and with its port taken it fails loudly (exit 2, a
# Korean reason) instead of moving to another port. Removing the package
# takes every file it placed and leaves the data.
#
# This machine runs no systemd, so the unit's sandbox is applied by hand
# where the kernel offers it (a read-only system but the data folder,
# private /tmp and /dev, hidden homes, the unit's user without any
# capability and with no new privileges, its umask) and its seccomp rules
# (system calls, address families, no writable code) are checked against a
# strace of the same run (tests/service/syscalls.py).
#
# It runs in private mount and network namespaces: the system copy is an
# overlay there, and the unit's port 8090 is nobody else's.
#
# Usage: tests/service/run.sh   (after the build in build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
if [ -z "${LW_SERVICE_NS:-}" ]; then
  unshare -m -n true 2>/dev/null || { echo "service test: needs private mount and network namespaces (unshare -m -n)"; exit 1; }
  exec unshare -m -n env LW_SERVICE_NS=1 bash "$0" "$@"
fi
ip link set lo up
for tool in systemd-analyze cpack dpkg-deb lintian readelf strace setpriv python3; do
  command -v "$tool" >/dev/null || { echo "service test: $tool is missing (scripts/install-deps)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lw-service.XXXXXX")
srv=""
sys=""
cleanup() {
  [ -z "$srv" ] || { kill "$srv" 2>/dev/null || true; wait "$srv" 2>/dev/null || true; }
  [ -z "$sys" ] || umount -R "$sys" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL (service): $*"; [ -s "$work/server.log" ] && tail -20 "$work/server.log"; exit 1; }

# The package, as `cpack -G DEB` makes it.
(cd build && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb | head -1)
dpkg-deb -x "$deb" "$work/tree"
dpkg-deb -e "$deb" "$work/control"

# lintian: nothing but overridden tags, each override under its reason.
lintian --info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" >"$work/lintian.tags" || true
[ ! -s "$work/lintian.tags" ] || { cat "$work/lintian.tags"; fail "lintian tags without an override"; }
python3 - "$work/tree/usr/share/lintian/overrides/ladlewheel" <<'EOF' || fail "an override without its reason"
import sys
prev = ""
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    if line and not line.startswith("#") and not prev.startswith("#") and not prev.startswith("ladlewheel:"):
        sys.exit("no reason above: " + line)
    prev = line
EOF

# Stripped programs; a maintainer one can write to; a description.
for prog in ladlewheel launcher; do
  ! readelf -S "$work/tree/opt/ladlewheel/$prog" | grep -qE '\.(symtab|debug_info)' ||
    fail "$prog is not stripped"
done
maint=$(sed -n 's/^Maintainer: //p' "$work/control/control")
[[ $maint =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\.[a-z]+\>$ ]] && [[ $maint != *localhost* ]] || fail "Maintainer: $maint"
[ "$(sed -n '/^Description:/,$p' "$work/control/control" | wc -l)" -ge 5 ] || fail "no long description"
[ -s "$work/tree/usr/share/doc/ladlewheel/copyright" ] || fail "no copyright file"
zcat "$work/tree/usr/share/doc/ladlewheel/changelog.gz" | head -1 | grep -q '^ladlewheel (' || fail "no changelog"

# The unit: verified, hardened, off until enabled, its own port only.
unit=$work/tree/lib/systemd/system/ladlewheel.service
[ -f "$unit" ] || fail "the package has no /lib/systemd/system/ladlewheel.service"
mount -t tmpfs tmpfs /opt
mkdir /opt/ladlewheel
mount --bind "$work/tree/opt/ladlewheel" /opt/ladlewheel
systemd-analyze verify "$unit" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "systemd-analyze verify"; }
systemd-analyze security --offline=true "$unit" >"$work/security.log" 2>&1 || true
score=$(sed -n 's/.*Overall exposure level for ladlewheel.service: \([0-9.]*\).*/\1/p' "$work/security.log")
[ -n "$score" ] || { cat "$work/security.log"; fail "no exposure score"; }
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) <= 3.0 else 1)' "$score" ||
  { grep '✗' "$work/security.log" | head -20; fail "systemd-analyze security scores the unit $score (at most 3.0)"; }
umount /opt/ladlewheel
umount /opt
value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(value Restart)" = on-failure ] || fail "Restart=$(value Restart)"
[ "$(value User)" = ladlewheel ] || fail "User=$(value User)"
[ "$(value StateDirectory)" = ladlewheel ] || fail "StateDirectory=$(value StateDirectory)"
[ "$(value WantedBy)" = multi-user.target ] || fail "WantedBy=$(value WantedBy)"
read -r -a cmd <<<"$(value ExecStart)"
[ "${cmd[1]}" = --fixed-port ] || fail "the service searches for a port: ${cmd[*]}"
port=${cmd[2]}
! grep -Eq 'systemctl (enable|start)|deb-systemd-helper enable .*\|\| true$' "$work/control/postinst" ||
  grep -q 'was-enabled' "$work/control/postinst" || fail "the package switches the service on by itself"

# A copy-on-write copy of this system, for dpkg to install into.
sys=$work/sys
mkdir -p "$work/upper" "$work/overlay-work" "$sys"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$sys"
mount -t proc proc "$sys/proc"
mount --rbind /dev "$sys/dev"
mkdir -p "$sys/tmp"
mount -t tmpfs tmpfs "$sys/tmp"
cp "$deb" "$sys/tmp/ladlewheel.deb"
in_sys() { chroot "$sys" "$@"; }
# Whatever an earlier version left in this machine's dpkg database is not ours.
in_sys dpkg -r ladlewheel >/dev/null 2>&1 || true
in_sys dpkg -i /tmp/ladlewheel.deb >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log"; fail "dpkg -i"; }
mapfile -t placed < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\.||')
[ "${#placed[@]}" -gt 5 ] || fail "the package places only ${#placed[@]} files"
for f in "${placed[@]}"; do
  in_sys dpkg -S "$f" >/dev/null 2>&1 || fail "dpkg -S does not know $f"
done
[ "$(readlink "$sys/usr/bin/ladlewheel-launcher")" = /opt/ladlewheel/launcher ] || fail "no ladlewheel-launcher command"
[ -f "$sys/usr/share/applications/ladlewheel.desktop" ] || fail "no desktop entry"
in_sys getent passwd ladlewheel >/dev/null || fail "no user ladlewheel"
[ ! -e "$sys/etc/systemd/system/multi-user.target.wants/ladlewheel.service" ] || fail "the package enabled the service"

# The server as the unit starts it: its environment and command line, its
# user, no capability, no new privileges, its umask; the system read-only
# but for its data folder (made as StateDirectory makes it), a private /tmp
# and /dev, and no home folders.
data=$(value Environment | sed -n 's/^LW_DATA=//p')
[ "$data" = /var/lib/ladlewheel ] || fail "the unit's data folder is '$data'"
mkdir -p "$sys$data"
in_sys chown ladlewheel:ladlewheel "$data"
chmod "$(value StateDirectoryMode)" "$sys$data"
uid=$(in_sys id -u ladlewheel)
gid=$(in_sys id -g ladlewheel)
umask_value=$(value UMask)
trace=/var/log/lw-service-trace  # where strace writes, outside the sandbox's /tmp
mkdir -p "$sys$trace"
chown "$uid:$gid" "$sys$trace"
mkdir -p "$work/dev"
for d in null zero random urandom; do touch "$work/dev/$d"; done
cat >"$work/sandbox.sh" <<EOF
set -e
mount --rbind "$sys" "$sys"
mount --bind "$sys$data" "$sys$data"
mount --bind "$sys$trace" "$sys$trace"
mount -t tmpfs -o mode=1777 tmpfs "$sys/tmp"
for d in null zero random urandom; do mount --bind /dev/\$d "$work/dev/\$d"; done
mount --rbind "$work/dev" "$sys/dev"
for h in home root run/user; do if [ -d "$sys/\$h" ]; then mount -t tmpfs -o ro tmpfs "$sys/\$h"; fi; done
mount -o remount,bind,ro "$sys"
umask $umask_value
exec chroot "$sys" env -i PATH=/usr/bin:/bin $(value Environment) \\
  setpriv --reuid=$uid --regid=$gid --clear-groups --no-new-privs --bounding-set=-all --inh-caps=-all \\
  strace -f -qq -o $trace/strace.log ${cmd[*]}
EOF
unshare -m bash "$work/sandbox.sh" >"$work/server.log" 2>&1 &
srv=$!
# The server process itself, among what this test started (never another run's).
server_pid() {
  local p
  for p in $(pgrep -P "$1" || true); do
    if [ "$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)" = "${cmd[*]} " ]; then echo "$p"; return; fi
    server_pid "$p"
  done
}
get() { python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())' "http://127.0.0.1:$port$1"; }
post() { python3 -c 'import sys, urllib.request; r = urllib.request.Request(sys.argv[1], data=sys.argv[2].encode(), headers={"Content-Type": "application/json"}); sys.stdout.buffer.write(urllib.request.urlopen(r, timeout=10).read())' "http://127.0.0.1:$port$1" "$2"; }
for _ in $(seq 300); do get / >/dev/null 2>&1 && break; kill -0 "$srv" 2>/dev/null || break; sleep 0.1; done
get / | cmp -s - "$root/static/index.html" || fail "GET / did not serve the packaged web client"
get /api/me | grep -q '"ok": true' || fail "GET /api/me failed"
post /api/setup '{"title": "점심", "pin": "2468"}' | grep -q '"ok": true' || fail "the setup was not saved"
post /api/group '{"name": "점심팟", "nick": "방장"}' | grep -q '"ok": true' || fail "no group was made"
[ -f "$sys$data/ladlewheel.db" ] || fail "no database in $data"
[ "$(stat -c %a "$sys$data/ladlewheel.db")" = 600 ] || fail "the database is $(stat -c %a "$sys$data/ladlewheel.db")"
grep -q "http://localhost:$port" "$work/server.log" || fail "no start-up line"
# The day's first write starts a copy in the background: it must land too.
for _ in $(seq 100); do ls "$sys$data/backups/"*.db >/dev/null 2>&1 && break; sleep 0.1; done
ls "$sys$data/backups/"*.db >/dev/null 2>&1 || fail "no automatic copy in $data/backups"
# Stopped as systemd stops it.
pid=$(server_pid "$srv")
[ -n "$pid" ] || fail "cannot find the server process"
kill -TERM "$pid"
wait "$srv" || fail "the server did not end cleanly on SIGTERM"
srv=""
python3 "$root/tests/service/syscalls.py" "$unit" "$sys$trace/strace.log" >"$work/syscalls.log" 2>&1 ||
  { cat "$work/syscalls.log"; fail "the server does something the unit forbids"; }

# The port is configuration: taken, the service fails at once and says why.
coproc holder { python3 -c '
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", int(sys.argv[1]))); s.listen(1)
print("ready", flush=True); sys.stdin.read()' "$port"; }
read -r ready <&"${holder[0]}" && [ "$ready" = ready ] || fail "cannot hold port $port"
code=0
in_sys env -i PATH=/usr/bin:/bin $(value Environment) setpriv --reuid="$uid" --regid="$gid" --clear-groups \
  timeout -k 5 30 "${cmd[@]}" >"$work/taken.log" 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "with port $port taken the server ended with $code: $(cat "$work/taken.log")"
grep -q "포트 $port을 쓸 수 없습니다" "$work/taken.log" || fail "no reason for the taken port: $(cat "$work/taken.log")"
grep -q "RestartPreventExitStatus=2" "$unit" || fail "the unit restarts a server whose port is taken"
eval "exec ${holder[1]}>&-"
wait "$holder_PID" 2>/dev/null || true

# Removing the package takes every file it placed; the data stays.
in_sys dpkg -r ladlewheel >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log"; fail "dpkg -r"; }
for f in "${placed[@]}"; do
  [ ! -e "$sys$f" ] && [ ! -L "$sys$f" ] || fail "$f is left after removal"
  ! in_sys dpkg -S "$f" >/dev/null 2>&1 || fail "dpkg -S still knows $f"
done
[ -f "$sys$data/ladlewheel.db" ] || fail "the removal took the data"
in_sys dpkg -P ladlewheel >"$work/dpkg-p.log" 2>&1 || { cat "$work/dpkg-p.log"; fail "dpkg -P"; }
echo "service test passed (systemd-analyze security: $score; $(tail -1 "$work/syscalls.log"))"
