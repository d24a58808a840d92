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

# The libraries the Windows programs link are built once per machine, into a
# folder outside the checkout named after what builds them: every clone and
# worktree on the machine shares them, while a change to the scripts or the
# cross compilers gives a new folder, built from scratch. LW_WIN_CACHE moves
# the cache (default /var/cache/ladlewheel, or ~/.cache/ladlewheel where that
# cannot be written).
lw_win_cache_root() {
  if [ -n "${LW_WIN_CACHE:-}" ]; then
    echo "$LW_WIN_CACHE"
  elif mkdir -p /var/cache/ladlewheel 2>/dev/null && [ -w /var/cache/ladlewheel ]; then
    echo /var/cache/ladlewheel
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/ladlewheel"
  fi
}

# The inputs of the library build: the scripts that fetch and build, the
# toolchain file, SQLite's compile options, and the versions of the tools.
lw_win_deps_key() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  {
    for f in scripts/windows/build-deps scripts/windows/fetch-sources cmake/mingw-w64.cmake \
             cmake/sqlite_options.cmake; do
      [ -f "$here/$f" ] && { echo "$f"; cat "$here/$f"; }
    done
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
      binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev icu-devtools googletest 2>/dev/null
  } | sha256sum | cut -c1-16
}

# Where this tree's libraries live: CACHE/win-KEY (prefix/ holds them).
lw_win_deps_dir() { echo "$(lw_win_cache_root)/win-$(lw_win_deps_key)"; }

# The Debian source packages the libraries are built from (build-deps
# fetches the same list when they are missing).
LW_WIN_SOURCES=(sqlite3 sqlitecpp expat libzip icu tcl8.6 tk8.6)
