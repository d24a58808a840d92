# Shared by the Windows build scripts: where things go, and apt on a shared
# machine. Sourced, not run.

# The folders of the Windows build, relative to the checkout.
LW_WIN_BUILD=${LW_WIN_BUILD:-build-win}
LW_WIN_DIST=${LW_WIN_DIST:-dist}
LW_WIN_HOST=x86_64-w64-mingw32

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Runs an apt or dpkg command; when another installer holds the lock it waits
# and tries again (for at most ten minutes), any other failure ends at once.
apt_retry() {
  local i log rc
  log=$(mktemp)
  for i in $(seq 60); do
    rc=0
    "$@" 2>"$log" || rc=$?
    if [ "$rc" -eq 0 ]; then cat "$log" >&2; rm -f "$log"; return 0; fi
    if ! grep -qiE 'could not get lock|unable to acquire|dpkg frontend lock|is another process using it' "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return "$rc"
    fi
    echo "apt is busy with another installer; waiting ($i)" >&2
    sleep 10
  done
  cat "$log" >&2
  rm -f "$log"
  return 1
}
