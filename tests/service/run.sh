#!/usr/bin/env bash
# The Linux service as the Debian package ships it: the package (cpack in
# build/) holds the server, its web client and ladlewheel.service; the unit
# passes `systemd-analyze verify`, is off until enabled, restarts on failure
# and runs as its own system user with its data in /var/lib/ladlewheel; and
# the packaged server, started with exactly the unit's command line and
# environment as an unprivileged user, serves the web client and keeps its
# database in that folder.
# It runs in private mount and network namespaces: /opt/ladlewheel and
# /var/lib/ladlewheel are the package's and a scratch folder there, and the
# unit's port 8090 is nobody else's.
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
for tool in systemd-analyze cpack dpkg-deb setpriv python3; do
  command -v "$tool" >/dev/null || { echo "service test: $tool is missing (scripts/install-deps)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lw-service.XXXXXX")
srv=""
cleanup() {
  [ -z "$srv" ] || { kill "$srv" 2>/dev/null || true; wait "$srv" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL (service): $*"; [ -s "$work/server.log" ] && tail -20 "$work/server.log"; exit 1; }

# The package, as `cpack -G DEB` makes it, unpacked.
(cd build && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb | head -1)
dpkg-deb -x "$deb" "$work/tree"
dpkg-deb -e "$deb" "$work/control"
unit=$work/tree/opt/ladlewheel/share/ladlewheel.service
[ -f "$unit" ] || fail "the package has no ladlewheel.service"
[ -x "$work/tree/opt/ladlewheel/ladlewheel" ] || fail "the package has no server program"
grep -q 'ladlewheel.service /lib/systemd/system/' "$work/control/postinst" || fail "the post-install step does not put the unit in place"
! grep -Eq 'systemctl (enable|start)' "$work/control/postinst" || fail "the package switches the service on by itself"

# The package's files where the unit expects them; a scratch /var/lib.
mount -t tmpfs tmpfs /opt
mkdir /opt/ladlewheel
mount --bind "$work/tree/opt/ladlewheel" /opt/ladlewheel
mount -t tmpfs tmpfs /var/lib

systemd-analyze verify "$unit" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "systemd-analyze verify"; }
value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(value Restart)" = on-failure ] || fail "Restart=$(value Restart)"
[ "$(value User)" = ladlewheel ] || fail "User=$(value User)"
[ "$(value StateDirectory)" = ladlewheel ] || fail "StateDirectory=$(value StateDirectory)"
[ "$(value WantedBy)" = multi-user.target ] || fail "WantedBy=$(value WantedBy)"

# The server with the unit's environment and command line, as a user with
# no rights beyond its data folder (systemd makes that folder, for the
# service's user, before it starts the command).
data=$(value Environment | sed -n 's/^LW_DATA=//p')
[ "$data" = /var/lib/ladlewheel ] || fail "the unit's data folder is '$data'"
mkdir -p "$data"
chown 65534:65534 "$data"
read -r -a cmd <<<"$(value ExecStart)"
env -i PATH=/usr/bin:/bin $(value Environment) setpriv --reuid=65534 --regid=65534 --clear-groups \
  timeout -k 5 120 "${cmd[@]}" >"$work/server.log" 2>&1 &
srv=$!
port=${cmd[1]:-8090}
get() { python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())' "http://127.0.0.1:$port$1"; }
for _ in $(seq 100); do get / >/dev/null 2>&1 && break; sleep 0.1; done
get / | cmp -s - "$root/static/index.html" || fail "GET / did not serve the packaged web client"
get /api/me | grep -q '"ok": true' || fail "GET /api/me failed"
[ -f "$data/ladlewheel.db" ] || fail "no database in $data"
grep -q "http://localhost:$port" "$work/server.log" || fail "no start-up line"
echo "service test passed"
