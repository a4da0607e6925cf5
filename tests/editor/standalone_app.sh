# Shared by the editor's tests of the real standalone app, sourced after
# APP (the program) and OUT (the output folder) are set: the test runs again
# on an X display of its own (so parallel tests cannot cover its window),
# gets a scratch folder WORK that goes when it ends, and starts the app with
# start_app, which waits for its window at the editor's size and sets
# WINDOW, WIN_X, WIN_Y, WIN_W and WIN_H. fail prints every log in WORK, the
# app's output among them.
# shellcheck shell=bash

# shellcheck source=../../IDENTITY
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/IDENTITY"
TITLE="$PRODUCT_NAME"
EDITOR_W=1100
EDITOR_H=1000
mkdir -p "$OUT"

if [ -z "${DUNMERE_OWN_DISPLAY:-}" ]; then
    DUNMERE_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi

WORK="$(mktemp -d)"
APP_PID=""
cleanup()
{
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        for _ in $(seq 1 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$APP_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*"
    local log
    for log in "$WORK"/*.log; do
        [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
    exit 1
}

geometry() { xwininfo -id "$WINDOW" | awk -v key="$1" -F: '$1 ~ key { gsub (/ /, "", $2); print $2 }'; }

# Starts the app with a fresh home folder (and any further VAR=value given)
# and waits until its window has taken the editor's size: it is mapped small
# first.
start_app()
{
    env HOME="$WORK" "$@" "$APP" > "$WORK/app.log" 2>&1 &
    APP_PID=$!
    WINDOW=""
    for _ in $(seq 1 300); do
        kill -0 "$APP_PID" 2>/dev/null || fail "the app quit before showing its window"
        WINDOW="$(xdotool search --onlyvisible --pid "$APP_PID" --name "^${TITLE}\$" 2>/dev/null | head -n1 || true)"
        [ -n "$WINDOW" ] && [ "$(geometry "Width")" -ge "$EDITOR_W" ] && [ "$(geometry "Height")" -ge "$EDITOR_H" ] && break
        sleep 0.1
    done
    [ -n "$WINDOW" ] || fail "no window titled '$TITLE' appeared within 30 s"
    WIN_X="$(geometry "Absolute upper-left X")"
    WIN_Y="$(geometry "Absolute upper-left Y")"
    WIN_W="$(geometry "Width")"
    WIN_H="$(geometry "Height")"
}
