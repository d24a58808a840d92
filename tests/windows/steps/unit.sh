#!/usr/bin/env bash
# unit_tests.exe passes under wine.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin unit

current="unit tests"
wine_run 600 "$dist/unit_tests.exe" --gtest_brief=1 >"$logs/unit.log" 2>&1 || fail "unit_tests.exe failed"
grep -q '\[  PASSED  \]' "$logs/unit.log" || fail "unit_tests.exe reported no passed tests"
ok
