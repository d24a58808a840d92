#!/usr/bin/env bash
# Runs the Windows programs (dist/windows, made by `make windows`) under wine
# and checks what a colleague on a Windows PC meets, one step per file in
# tests/windows/steps/:
#   unit      unit_tests.exe passes;
#   hangul    installed in a folder whose path holds Hangul, for a user named
#             홍길동 (so LOCALAPPDATA holds Hangul too), ladlewheel.exe starts,
#             keeps its database in LOCALAPPDATA\Ladlewheel and serves the
#             web client;
#   wire      a request that arrives late or in two parts, and a 2 MB upload,
#             get their replies;
#   e2e       the browser tests pass against ladlewheel.exe;
#   launcher  the launcher's window (title, 420 x 300 at 100 % and 630 x 450
#             at 150 % display scaling), the address handed to the browser,
#             exit status 0 when the window is closed; a start-up failure
#             shows a message box and opens no browser;
#   setup     the installer, silently into a fresh wine prefix, and the
#             installed program through its life (see steps/setup.sh);
#   sign      with a test certificate made there, every program, the
#             installer and the uninstaller signed (see steps/sign.sh).
# Windows runs in Korean: code page 949 and the Korean locale, as the
# programs see them (checked), for a user named 홍길동.
# Ports come from LW_TEST_PORTS (LO-HI, default 20000-49999); the launcher
# itself always searches from 8090, as it does for users. Where the machine
# allows it the whole test runs in a network namespace of its own, so that
# those searches meet no other program's ports.
#
# Every step keeps its logs in test-logs/windows/STEP/ (LW_TEST_LOGS moves
# test-logs/); a failure names the step and the check, and shows the last
# lines of the step's logs. A step ends only once every wine program it
# started has ended, so the next one starts on a quiet prefix.
#
# Usage: tests/windows/run.sh [STEP...]   (default: every step, in the order above)
#        tests/windows/steps/STEP.sh     (one step; the same as run.sh STEP)
# Screenshots land in tests/windows/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
# A mount namespace of its own as well, where it can have one: the read-only
# data folder is a read-only mount there (permissions do not stop root).
if [ -z "${LW_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  if unshare -n -m true 2>/dev/null; then
    exec unshare -n -m env LW_NETNS=1 "$0" "$@"
  fi
  exec unshare -n env LW_NETNS=1 "$0" "$@"
fi
. tests/windows/common.sh
if [ "${LW_NETNS:-}" = 1 ]; then
  export LW_NETNS=up
  lw_netns_links || { echo "windows test: cannot set up the network of its namespace (ip link)"; exit 1; }
fi

# The steps in their order; a step file added later runs after them.
order=(unit hangul wire e2e launcher setup sign)
all=("${order[@]}")
for f in "$here"/steps/*.sh; do
  s=$(basename "$f" .sh)
  [[ " ${order[*]} " == *" $s "* ]] || all+=("$s")
done
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=("${all[@]}")
for s in "${steps[@]}"; do
  [ -f "$here/steps/$s.sh" ] || { echo "windows test: no step '$s' (steps: ${all[*]})"; exit 2; }
done

cleanup() {
  prefix_down "$test_prefix" || true
  [ -z "${LW_WIN_WORK:-}" ] || rm -rf "$LW_WIN_WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$log_root"
lw_prepare

passed=()
for s in "${steps[@]}"; do
  started=$SECONDS
  rc=0
  bash "$here/steps/$s.sh" || rc=$?
  if [ "$rc" -ne 0 ]; then
    # A step that ended without its own FAIL line (killed, or a bare
    # command failing) is named here all the same.
    echo "windows test: step $s failed with status $rc after $((SECONDS - started)) s; passed before it: ${passed[*]:-none}"
    echo "windows test: full logs in $log_root/$s/"
    exit 1
  fi
  passed+=("$s")
  echo "windows test: step $s done in $((SECONDS - started)) s"
done
echo "windows tests passed: ${passed[*]}"
