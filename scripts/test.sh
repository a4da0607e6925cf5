#!/usr/bin/env bash
# Builds everything and runs the whole test suite on a virtual X display.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"

"$ROOT/scripts/build.sh"

JOBS="$(nproc)"
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 900 \
    || { echo "test: the test suite failed" >&2; exit 1; }
