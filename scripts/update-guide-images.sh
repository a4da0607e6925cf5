#!/usr/bin/env bash
# Takes the pictures of the player's guide again: builds the program and its
# tests, runs the GUI tests that take the screenshots (into build/artefacts/)
# and copies them into docs/images/. Usage: scripts/update-guide-images.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"
ARTEFACTS="$BUILD_DIR/artefacts"
IMAGES="$ROOT/docs/images"

"$ROOT/scripts/build.sh" dunmere_tests Dunmere_Standalone

# The tests that write the pictures: the standalone window, with and without
# its settings panel, and the fretboard view.
xvfb-run -a ctest --test-dir "$BUILD_DIR" --output-on-failure \
    -R 'EditorStandalone\.WindowShowsTheEditorAndItsSettingsButtonOpensThePanel|EditorFixture\.FretboardScreenshots'

# Screenshot in build/artefacts/ -> picture in docs/images/
PICTURES=(
    "editor/standalone-window.png window.png"
    "editor/standalone-window-settings.png settings-panel.png"
    "fretboard-in-editor.png fretboard-in-editor.png"
    "fretboard-open-c.png fretboard-open-c.png"
    "fretboard-barre-f.png fretboard-barre-f.png"
)

mkdir -p "$IMAGES"
for entry in "${PICTURES[@]}"; do
    read -r shot picture <<< "$entry"
    [ -s "$ARTEFACTS/$shot" ] || { echo "update-guide-images: the tests left no $ARTEFACTS/$shot" >&2; exit 1; }
    cp "$ARTEFACTS/$shot" "$IMAGES/$picture"
    echo "update-guide-images: docs/images/$picture"
done
