#!/usr/bin/env bash
# Builds everything and runs the whole test suite on a virtual X display:
# first the Release build; then the same suite built by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, which also runs the fuzz
# targets for a bounded time; then the two-thread test under ThreadSanitizer.
# Any sanitizer report fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"
SANITIZE_DIR="${DUNMERE_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
THREAD_DIR="${DUNMERE_THREAD_BUILD_DIR:-$ROOT/build-thread}"
CLANG_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"

run_suite() {
    local dir="$1" what="$2"
    shift 2
    echo "test: running the $what suite"
    xvfb-run -a -s "-screen 0 1920x1200x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 1200 "$@" \
        || { echo "test: the $what suite failed" >&2; exit 1; }
}

"$ROOT/scripts/build.sh"
run_suite "$BUILD_DIR" "Release"

DUNMERE_BUILD_DIR="$SANITIZE_DIR" DUNMERE_CMAKE_ARGS="-DDUNMERE_SANITIZE=ON $CLANG_ARGS" "$ROOT/scripts/build.sh"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
run_suite "$SANITIZE_DIR" "AddressSanitizer/UndefinedBehaviorSanitizer"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

DUNMERE_BUILD_DIR="$THREAD_DIR" DUNMERE_CMAKE_ARGS="-DDUNMERE_THREAD_SANITIZE=ON $CLANG_ARGS" "$ROOT/scripts/build.sh" dunmere_thread_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/support/tsan.supp"
run_suite "$THREAD_DIR" "ThreadSanitizer" -R '^Threads\.'
