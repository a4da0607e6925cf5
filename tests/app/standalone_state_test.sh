#!/usr/bin/env bash
# The real standalone app on an X display of its own, with a fresh home folder:
#  1. it shows a window titled with the instrument's name;
#  2. a choice made in its editor (Vibrato in the settings panel's grid) is
#     saved when the window gets a desktop close request, and the app quits
#     with status 0 leaving a settings file with a "filterState" entry;
#  3. started again, it comes back with that choice, and saves the same state.
#   standalone_state_test.sh APP CLOSER OUTPUT_FOLDER
set -euo pipefail

APP="$1"
CLOSER="$2"
OUT="$3"
# shellcheck source=../editor/standalone_app.sh
. "$(dirname "${BASH_SOURCE[0]}")/../editor/standalone_app.sh"
trap 'kill $(jobs -p) 2>/dev/null || true; cleanup' EXIT
SETTINGS="$WORK/.${TITLE}/${TITLE}.settings"

SETTINGS_BUTTON=(1056 44)
SUSTAIN_CELL=(570 268)
VIBRATO_CELL=(712 372) # off the label text
SELECTED="D78448"
STATUS_BAR="15171A"

pixel() { convert "$1" -format "%[hex:p{$(( EDITOR_X + $2 )),$(( EDITOR_Y + $3 ))}]" info: | cut -c1-6; }
click() { xdotool mousemove --sync $(( WIN_X + EDITOR_X + $1 )) $(( WIN_Y + EDITOR_Y + $2 )) click 1; }
filter_state() { grep -o 'name="filterState" val="[^"]*"' "$SETTINGS"; }

# Waits until the pixel at editor (x, y) has the colour, taking screenshots into $1.
wait_for_pixel() {
    local shot="$1" x="$2" y="$3" want="$4"
    for _ in $(seq 1 50); do
        import -window "$WINDOW" "$shot"
        [ "$(pixel "$shot" "$x" "$y")" = "$want" ] && return 0
        sleep 0.1
    done
    return 1
}

# Starts the app, finds its editor in the window, runs the given steps, closes it.
run_app() {
    local run="$1" steps="$2"
    rm -f "$WORK/go"
    "$CLOSER" "$TITLE" 0.5 60 "$WORK/go" > "$WORK/closer-$run.log" 2>&1 &
    local closer_pid=$!
    for _ in $(seq 1 50); do grep -q ready "$WORK/closer-$run.log" && break; sleep 0.1; done

    start_app
    echo "run $run: window $WINDOW titled '$(xdotool getwindowname "$WINDOW")'"
    EDITOR_X=$(( (WIN_W - EDITOR_W) / 2 ))
    EDITOR_Y=$(( WIN_H - EDITOR_H - EDITOR_X ))

    wait_for_pixel "$OUT/state-run$run.png" 1000 722 "$STATUS_BAR" || fail "run $run: the editor never painted its status bar"
    "$steps" "$run"
    touch "$WORK/go"

    for _ in $(seq 1 600); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP_PID" 2>/dev/null && { kill -9 "$APP_PID"; fail "run $run: still running 60 s after the close request"; }
    local status=0
    wait "$APP_PID" || status=$?
    [ "$status" -eq 0 ] || fail "run $run: the app exited with status $status"
    grep -q "^closed" "$WORK/closer-$run.log" || fail "run $run: no close request was sent"
    wait "$closer_pid" || true
    [ -f "$SETTINGS" ] || fail "run $run: no settings file at $SETTINGS"
    filter_state > /dev/null || fail "run $run: the settings file has no filterState entry"
}

choose_vibrato() {
    click "${SETTINGS_BUTTON[@]}"
    wait_for_pixel "$OUT/state-run1-panel.png" "${SUSTAIN_CELL[@]}" "$SELECTED" || fail "the settings panel did not open"
    click "${VIBRATO_CELL[@]}"
    wait_for_pixel "$OUT/state-run1-vibrato.png" "${VIBRATO_CELL[@]}" "$SELECTED" || fail "clicking Vibrato did not select it"
    echo "ok: Vibrato chosen in the editor"
}

check_vibrato_is_back() {
    click "${SETTINGS_BUTTON[@]}"
    wait_for_pixel "$OUT/state-run2-panel.png" "${VIBRATO_CELL[@]}" "$SELECTED" || fail "Vibrato is not selected after the restart"
    [ "$(pixel "$OUT/state-run2-panel.png" "${SUSTAIN_CELL[@]}")" != "$SELECTED" ] || fail "Sustain is selected after the restart"
    echo "ok: Vibrato is back after the restart"
}

run_app 1 choose_vibrato
FIRST="$(filter_state)"
echo "ok: state saved in $SETTINGS"
run_app 2 check_vibrato_is_back
[ "$(filter_state)" = "$FIRST" ] || fail "the second run saved a different state"
echo "ok: the second run saved the same state"
