#!/usr/bin/env bash
# Starts the real standalone app on an X display of its own with a fresh home
# folder, clicks the preset bar's name, checks that the preset menu opened
# below it, opens the Jazz category and keeps a screenshot of the screen for
# a person to look at.
#   preset_bar_menu_test.sh APP OUTPUT_FOLDER
set -euo pipefail

APP="$1"
OUT="$2"
# shellcheck source=standalone_app.sh
. "$(dirname "${BASH_SOURCE[0]}")/standalone_app.sh"

start_app XDG_DATA_HOME="$WORK/data"

EDITOR_X=$(( WIN_X + (WIN_W - EDITOR_W) / 2 ))
EDITOR_Y=$(( WIN_Y + WIN_H - EDITOR_H - (WIN_W - EDITOR_W) / 2 ))

# Screen pixel as RRGGBB.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
shoot() { import -window root "$1"; }

# Below the bar, over the guitar picture's dark background: the menu covers it.
PROBE_X=$(( EDITOR_X + 440 ))
PROBE_Y=$(( EDITOR_Y + 90 ))
sleep 1
BEFORE="$WORK/before.png"
shoot "$BEFORE"
BACKGROUND="$(pixel "$BEFORE" "$PROBE_X" "$PROBE_Y")"

xdotool mousemove --sync $(( EDITOR_X + 583 )) $(( EDITOR_Y + 40 )) click 1
SHOT="$OUT/preset-bar-menu.png"
OPENED=""
for _ in $(seq 1 50); do
    shoot "$SHOT"
    [ "$(pixel "$SHOT" "$PROBE_X" "$PROBE_Y")" != "$BACKGROUND" ] && OPENED=1 && break
    sleep 0.1
done
[ -n "$OPENED" ] || fail "no menu opened below the preset bar (pixel at $PROBE_X, $PROBE_Y stayed #$BACKGROUND)"
echo "ok: the preset menu opened"

# Hover the Jazz category (the seventh row) to open its submenu, then keep
# the window's part of the screen.
xdotool mousemove --sync $(( EDITOR_X + 470 )) $(( EDITOR_Y + 68 + 6 * 22 ))
sleep 1
shoot "$WORK/open.png"
convert "$WORK/open.png" -crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" +repage "$SHOT"
echo "screenshot: $SHOT"
