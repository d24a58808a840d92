#!/usr/bin/env bash
# The browser tests (tests/e2e/run.sh) against ladlewheel.exe under wine;
# LW_WIN_E2E_FILES="a.test.mjs b.test.mjs" runs only those files.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin e2e

current="browser tests"
# The Windows server is what is under test here; the other engines' page
# behaviour is the same whatever serves it, and the native run covers them.
LW_E2E_ENGINES=chromium LW_E2E_LOGS=$logs \
  LW_SERVER_CMD="timeout -k 5 1200 $wine $dist/ladlewheel.exe" timeout -k 10 1500 "$root/tests/e2e/run.sh" ${LW_WIN_E2E_FILES:-} \
  >"$logs/e2e.log" 2>&1 || fail "the browser tests failed under wine"
ok
