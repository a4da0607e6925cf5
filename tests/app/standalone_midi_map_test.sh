#!/usr/bin/env bash
# The real standalone app with a MIDI map file it cannot read in its data
# folder: it names the file and the reason in its output, ignores it, shows
# its window as ever, and leaves the file as it was.
#   standalone_midi_map_test.sh APP OUTPUT_FOLDER
set -euo pipefail

APP="$1"
OUT="$2"
# shellcheck source=../editor/standalone_app.sh
. "$(dirname "${BASH_SOURCE[0]}")/../editor/standalone_app.sh"

MAP="$WORK/data/$COMPANY_NAME/$PRODUCT_NAME/midi-map.dunmeremap"
mkdir -p "$(dirname "$MAP")"
printf '<MidiMap><Controller number="20"' > "$MAP"
cp "$MAP" "$WORK/map-before"

start_app XDG_DATA_HOME="$WORK/data"
import -window "$WINDOW" "$OUT/midi-map-ignored.png"
grep -qF "MIDI map file ignored: $MAP: " "$WORK/app.log" || fail "the app did not report the bad map file"
echo "ok: $(grep -F "MIDI map file ignored" "$WORK/app.log")"
kill -0 "$APP_PID" 2>/dev/null || fail "the app quit"
cmp -s "$MAP" "$WORK/map-before" || fail "the bad map file was changed"
echo "ok: the app runs and the file is as it was"
