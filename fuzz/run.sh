#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, ASan + UBSan) in build-fuzz/ and runs
# each for SECONDS on its committed corpus (fuzz/corpus/<target>/, read only;
# new inputs land in build-fuzz/corpus/<target>/). Every committed input is run
# first, so the bombs and past finds are replayed on each run.
#   fuzz/run.sh [SECONDS] [PARALLEL]    (defaults 60 and 1; PARALLEL at most 5)
# Prints executions and coverage per target; fails when any target finds a
# crash, leak, timeout or out-of-memory (its log is in build-fuzz/logs/). The
# memory limits are far below what the machine has, so an input that makes a
# reader hold many times its size counts as a finding, not just one that
# exhausts the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
PARALLEL=${2:-1}
[ "$PARALLEL" -ge 1 ] 2>/dev/null || PARALLEL=1
[ "$PARALLEL" -le 5 ] || PARALLEL=5
BUILD=build-fuzz
RSS_LIMIT_MB=256     # the whole process, sanitizer shadow included
MALLOC_LIMIT_MB=128  # any single allocation
# AddressSanitizer keeps freed memory aside (256 MB by default) to catch late
# uses; so much of it would count against the limit as if the readers held it.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
TARGETS=(http_request json delimited xlsx list_code export)

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-6}" --target fuzz_targets >/dev/null
mkdir -p "$BUILD/logs"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

run_one() {
  local t=$1
  mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
  "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=$RSS_LIMIT_MB -malloc_limit_mb=$MALLOC_LIMIT_MB \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t/" \
    "$BUILD/corpus/$t" "fuzz/corpus/$t" >"$BUILD/logs/$t.log" 2>&1
}

status=0
declare -A pid_of
for t in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  run_one "$t" &
  pid_of[$t]=$!
  pids+=("$!")
done
for t in "${TARGETS[@]}"; do
  if wait "${pid_of[$t]}"; then result=ok; else result=FAILED; status=1; fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$t.log" | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$BUILD/logs/$t.log" | tail -1 || true)
  printf '%-14s %-6s %10s execs  %s  (%s s)\n' "$t" "$result" "${execs:-?}" "${cov:-cov: ?}" "$SECONDS_EACH"
  [ "$result" = ok ] || tail -n 30 "$BUILD/logs/$t.log"
done
pids=()
exit $status
