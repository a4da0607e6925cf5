#!/usr/bin/env bash
# Configures (once) and builds the project. Usage: scripts/build.sh [targets...]
# DUNMERE_BUILD_DIR chooses the build folder (default: build/ in the clone);
# DUNMERE_CMAKE_ARGS adds configuration options (for example the sanitizer build).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JUCE_DIR="$("$ROOT/scripts/setup.sh" | tail -n1)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"
CACHE_ROOT="${DUNMERE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dunmere}"

export CCACHE_DIR="${CCACHE_DIR:-$CACHE_ROOT/ccache}"
export CCACHE_BASEDIR="$ROOT"
# The sanitizer builds carry debug information; without this the folder a
# clone sits in would be part of every cache key and no clone would share.
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Configuring again is quick once done, and picks up new targets.
mkdir -p "$BUILD_DIR"
[ -f "$BUILD_DIR/CMakeCache.txt" ] || echo "build: configuring $BUILD_DIR (the first time builds JUCE's helper tool)"
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$BUILD_DIR" -DDUNMERE_JUCE_DIR="$JUCE_DIR" ${DUNMERE_CMAKE_ARGS:-} > "$BUILD_DIR/configure.log" 2>&1 \
    || { cat "$BUILD_DIR/configure.log" >&2; echo "build: configuring with CMake failed" >&2; exit 1; }

if [ $# -eq 0 ]; then
    cmake --build "$BUILD_DIR" || { echo "build: compiling failed" >&2; exit 1; }
else
    for target in "$@"; do
        cmake --build "$BUILD_DIR" --target "$target" || { echo "build: compiling $target failed" >&2; exit 1; }
    done
fi
