#!/usr/bin/env bash
# Builds the standalone instrument if needed and starts it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"
# shellcheck source=../IDENTITY
. "$ROOT/IDENTITY"
"$ROOT/scripts/build.sh" Dunmere_Standalone
exec "$BUILD_DIR/bin/$STANDALONE_EXECUTABLE" "$@"
