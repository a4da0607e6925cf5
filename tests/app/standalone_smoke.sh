#!/usr/bin/env bash
# Starts the real standalone app on the current X display with a fresh home
# folder, lets it show its window, asks it to close the way a desktop does,
# and checks that it quit cleanly and saved its state into the settings file.
set -euo pipefail

APP="$1"
CLOSER="$2"
TITLE="Orvalen Tessaly Dunmere"

WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

"$CLOSER" "$TITLE" 1 30 > "$WORK/closer.log" 2>&1 &
CLOSER_PID=$!
for _ in $(seq 1 50); do
    grep -q ready "$WORK/closer.log" && break
    sleep 0.1
done

HOME="$WORK" "$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!

for _ in $(seq 1 400); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$APP_PID" 2>/dev/null; then
    echo "app still running 40 s after start"; cat "$WORK/closer.log"
    kill -9 "$APP_PID"
    exit 1
fi

STATUS=0
wait "$APP_PID" || STATUS=$?
cat "$WORK/closer.log"
grep -q "^closed" "$WORK/closer.log" || { echo "the window titled '$TITLE' never appeared"; cat "$WORK/app.log"; exit 1; }
[ "$STATUS" -eq 0 ] || { echo "app exited with status $STATUS"; cat "$WORK/app.log"; exit 1; }

SETTINGS="$WORK/.${TITLE}/${TITLE}.settings"
[ -f "$SETTINGS" ] || { echo "no settings file at $SETTINGS"; find "$WORK"; exit 1; }
grep -q 'name="filterState"' "$SETTINGS" || { echo "settings file has no filterState entry"; cat "$SETTINGS"; exit 1; }
echo "state saved in $SETTINGS"
wait "$CLOSER_PID" || true
