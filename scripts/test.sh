#!/usr/bin/env bash
# Builds and runs the test suite in stages, on a virtual X display.
# Usage: scripts/test.sh [STAGE...]   (every stage, in this order, by default)
#   format    the committed .clang-format holds for every C and C++ file
#   release   the Release build (build/) and its whole suite but the ardour
#             stage's tests
#   ardour    the Release build's VST3 and LV2 in Ardour 7, run headless on
#             its dummy backend: exports of the demo phrase against
#             dunmere-render, parameter automation, saved sessions reopened
#   sanitize  the suite built by clang with AddressSanitizer and
#             UndefinedBehaviorSanitizer (build-sanitize/), fuzz targets
#             included for a bounded time
#   thread    the two-thread test under ThreadSanitizer (build-thread/)
#   cross     the engine and its tests alone, without JUCE: built for 64-bit
#             ARM Linux and run under qemu-user (build-aarch64/), and built
#             for Windows x64 with mingw-w64, linked but not run
#             (build-mingw64/)
# Any failure or sanitizer report stops the run with a non-zero status.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"
SANITIZE_DIR="${DUNMERE_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
THREAD_DIR="${DUNMERE_THREAD_BUILD_DIR:-$ROOT/build-thread}"
AARCH64_DIR="${DUNMERE_AARCH64_BUILD_DIR:-$ROOT/build-aarch64}"
MINGW_DIR="${DUNMERE_MINGW_BUILD_DIR:-$ROOT/build-mingw64}"
CLANG_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
CLANG_FORMAT="${CLANG_FORMAT:-clang-format-14}"

ALL_STAGES=(format release ardour sanitize thread cross)

usage() {
    echo "usage: scripts/test.sh [STAGE...]; stages: ${ALL_STAGES[*]}" >&2
    exit 2
}

run_suite() {
    local dir="$1" what="$2"
    shift 2
    echo "test: running the $what suite"
    xvfb-run -a -s "-screen 0 1920x1200x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 1200 "$@" \
        || { echo "test: the $what suite failed" >&2; exit 1; }
}

# The project's own C and C++ files: what git tracks, or in an unpacked copy
# without git history every such file outside the build folders.
source_files() {
    if git -C "$ROOT" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
        git -C "$ROOT" ls-files -z -- '*.c' '*.cpp' '*.h' '*.inl'
    else
        find "$ROOT/src" "$ROOT/tests" "$ROOT/tools" -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.inl' \) -printf '%P\0'
    fi
}

stage_format() {
    command -v "$CLANG_FORMAT" > /dev/null || "$ROOT/scripts/setup.sh" > /dev/null
    echo "test: checking the format of the sources with $CLANG_FORMAT"
    (cd "$ROOT" && source_files | xargs -0 "$CLANG_FORMAT" --dry-run --Werror) \
        || { echo "test: sources differ from .clang-format; run $CLANG_FORMAT -i on the files above" >&2; exit 1; }
}

stage_release() {
    "$ROOT/scripts/build.sh"
    run_suite "$BUILD_DIR" "Release" -LE ardour
}

stage_ardour() {
    command -v ardour7-lua > /dev/null || "$ROOT/scripts/setup.sh" > /dev/null
    "$ROOT/scripts/build.sh"
    run_suite "$BUILD_DIR" "Ardour" -L ardour
}

stage_sanitize() {
    DUNMERE_BUILD_DIR="$SANITIZE_DIR" DUNMERE_CMAKE_ARGS="-DDUNMERE_SANITIZE=ON $CLANG_ARGS" "$ROOT/scripts/build.sh"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
        LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        run_suite "$SANITIZE_DIR" "AddressSanitizer/UndefinedBehaviorSanitizer"
}

stage_thread() {
    DUNMERE_BUILD_DIR="$THREAD_DIR" DUNMERE_CMAKE_ARGS="-DDUNMERE_THREAD_SANITIZE=ON $CLANG_ARGS" "$ROOT/scripts/build.sh" dunmere_thread_tests
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/support/tsan.supp" \
        run_suite "$THREAD_DIR" "ThreadSanitizer" -R '^Threads\.'
}

engine_only_build() {
    local dir="$1" toolchain="$2"
    DUNMERE_BUILD_DIR="$dir" DUNMERE_CMAKE_ARGS="-DDUNMERE_ENGINE_ONLY=ON -DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/toolchains/$toolchain.cmake" \
        "$ROOT/scripts/build.sh"
}

stage_cross() {
    engine_only_build "$AARCH64_DIR" aarch64-linux-gnu
    echo "test: running the engine suite for aarch64 under qemu-user"
    ctest --test-dir "$AARCH64_DIR" --output-on-failure -j "$(nproc)" --timeout 1200 \
        || { echo "test: the engine suite for aarch64 failed" >&2; exit 1; }
    engine_only_build "$MINGW_DIR" x86_64-w64-mingw32
    echo "test: the engine and its tests compiled and linked for Windows x64"
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${ALL_STAGES[@]}")
for stage in "${stages[@]}"; do
    [[ " ${ALL_STAGES[*]} " == *" $stage "* ]] || usage
done
for stage in "${stages[@]}"; do
    "stage_$stage"
done
echo "test: passed: ${stages[*]}"
