#!/usr/bin/env bash
# The security bounds' figures (see bench/security.py).
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 bench/security.py "$@"
