#!/usr/bin/env bash
# Starts the real standalone app on an X display of its own (so parallel
# tests cannot cover its window) with a fresh home folder, screenshots the
# window at its default size, checks a few pixels of the editor's status bar
# and keyboard, clicks the settings button and checks that the panel opened.
# The screenshots stay in the output folder for a person to look at.
#   standalone_window_test.sh APP OUTPUT_FOLDER
set -euo pipefail

APP="$1"
OUT="$2"
# shellcheck source=standalone_app.sh
. "$(dirname "${BASH_SOURCE[0]}")/standalone_app.sh"

start_app

# The editor (1100 x 1000 by default) fills the window inside its border, below its title bar.
[ "$WIN_W" -ge "$EDITOR_W" ] && [ "$WIN_H" -ge "$EDITOR_H" ] || fail "window is ${WIN_W} x ${WIN_H}, smaller than the editor's default size"
EDITOR_X=$(( (WIN_W - EDITOR_W) / 2 ))
EDITOR_Y=$(( WIN_H - EDITOR_H - EDITOR_X ))

# Colour of one pixel of a screenshot, in editor coordinates, as RRGGBB.
pixel()
{
    convert "$1" -format "%[hex:p{$(( EDITOR_X + $2 )),$(( EDITOR_Y + $3 ))}]" info: | cut -c1-6
}

shoot() { import -window "$WINDOW" "$1"; }

expect_pixel()
{
    local shot="$1" x="$2" y="$3" want="$4" what="$5" got
    got="$(pixel "$shot" "$x" "$y")"
    [ "$got" = "$want" ] || fail "$what: pixel ($x, $y) of the editor is #$got, not #$want (screenshot $shot)"
    echo "ok: $what (#$got)"
}

# Wait until the editor has painted its status bar.
SHOT="$OUT/standalone-window.png"
for _ in $(seq 1 100); do
    shoot "$SHOT"
    [ "$(pixel "$SHOT" 1000 722)" = "15171A" ] && break
    sleep 0.1
done
echo "window ${WIN_W} x ${WIN_H} at ${WIN_X}, ${WIN_Y}; editor at ${EDITOR_X}, ${EDITOR_Y} inside it; screenshot $SHOT"

expect_pixel "$SHOT" 1000 722 15171A "status bar fill"
expect_pixel "$SHOT" 5 722 15171A "status bar fill left of its text"
BRIGHT="$(convert "$SHOT" -crop "200x21+$(( EDITOR_X + 10 ))+$(( EDITOR_Y + 712 ))" -colorspace Gray -threshold 50% -format "%[fx:round(mean*w*h)]" info:)"
[ "$BRIGHT" -ge 20 ] || fail "the status bar shows no text (only $BRIGHT light pixels)"
echo "ok: status bar text ($BRIGHT light pixels)"
expect_pixel "$SHOT" 11 985 D95A3F "C-1 key in the Bridge keyswitch colour"
expect_pixel "$SHOT" 55 985 F4F1E9 "E-1 key in the white-key colour"
expect_pixel "$SHOT" 165 985 F09A32 "C0 key in the articulation keyswitch colour"

# The Sustain cell of the articulation grid, where the closed editor shows the guitar picture.
CELL_X=570
CELL_Y=268
[ "$(pixel "$SHOT" "$CELL_X" "$CELL_Y")" != "D78448" ] || fail "the articulation grid shows before the settings panel was opened"

xdotool mousemove --sync $(( WIN_X + EDITOR_X + 1056 )) $(( WIN_Y + EDITOR_Y + 44 )) click 1

OPEN_SHOT="$OUT/standalone-window-settings.png"
for _ in $(seq 1 50); do
    shoot "$OPEN_SHOT"
    [ "$(pixel "$OPEN_SHOT" "$CELL_X" "$CELL_Y")" = "D78448" ] && break
    sleep 0.1
done
expect_pixel "$OPEN_SHOT" "$CELL_X" "$CELL_Y" D78448 "selected Sustain cell after a click on the settings button"
expect_pixel "$OPEN_SHOT" 1000 722 15171A "status bar still shown"
echo "screenshots: $SHOT $OPEN_SHOT"
