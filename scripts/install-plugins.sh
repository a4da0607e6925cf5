#!/usr/bin/env bash
# Builds the VST3 and LV2 plug-ins if needed and installs them for the current
# user, in the standard per-user folders: ~/.vst3 and ~/.lv2.
# Usage: scripts/install-plugins.sh [--no-build] [SAMPLE_LIBRARY_FOLDER]
# With a folder, the installed plug-ins play recorded notes from it (it is
# written into a SampleLibraryPath.txt inside each bundle); without one, a
# reinstall keeps the folder given before. --no-build installs what is
# already built, leaving the build folder untouched.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DUNMERE_BUILD_DIR:-$ROOT/build}"
# shellcheck source=../IDENTITY
. "$ROOT/IDENTITY"
NAME="$PRODUCT_NAME"

fail() {
    echo "install-plugins: $1" >&2
    exit 1
}

BUILD=yes
if [ "${1:-}" = "--no-build" ]; then
    BUILD=no
    shift
fi

LIBRARY=""
if [ $# -gt 1 ] || [[ "${1:-}" == -* ]]; then
    fail "usage: scripts/install-plugins.sh [--no-build] [SAMPLE_LIBRARY_FOLDER]"
elif [ $# -eq 1 ]; then
    [ -d "$1" ] || fail "sample library folder $1 does not exist"
    LIBRARY="$(cd "$1" && pwd)"
fi

if [ "$BUILD" = yes ]; then
    "$ROOT/scripts/build.sh" Dunmere_VST3 Dunmere_LV2
fi
[ -f "$BUILD_DIR/CMakeCache.txt" ] || fail "nothing is built in $BUILD_DIR"

CONFIG="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")"
ARTEFACTS="$BUILD_DIR/src/Dunmere_artefacts/${CONFIG:-Release}"

# Where a bundle (folder $1, named $2) keeps its SampleLibraryPath.txt: the
# plug-in looks in a "Resources" folder beside its binary's folder first,
# then beside its binary.
path_file() {
    case "$2" in
        *.vst3) echo "$1/Contents/Resources/SampleLibraryPath.txt" ;;
        *) echo "$1/SampleLibraryPath.txt" ;;
    esac
}

# Copies a bundle next to its destination first and then swaps it in, so an
# interrupted install never leaves half a plug-in behind.
install_bundle() {
    local source="$1" folder="$2"
    local bundle target staging
    bundle="$(basename "$source")"
    target="$folder/$bundle"
    staging="$folder/.$bundle.installing"
    [ -d "$source" ] || fail "$source was not built"
    mkdir -p "$folder" || fail "cannot create $folder"
    rm -rf "$staging"
    cp -R "$source" "$staging" || fail "cannot copy $source into $folder"

    local chosen previous
    chosen="$(path_file "$staging" "$bundle")"
    previous="$(path_file "$target" "$bundle")"
    if [ -n "$LIBRARY" ]; then
        mkdir -p "$(dirname "$chosen")"
        printf '%s\n' "$LIBRARY" > "$chosen"
    elif [ -f "$previous" ]; then
        mkdir -p "$(dirname "$chosen")"
        cp "$previous" "$chosen"
    fi

    rm -rf "$target"
    mv "$staging" "$target" || fail "cannot move the new bundle to $target"
    echo "installed $target"
}

install_bundle "$ARTEFACTS/VST3/$NAME.vst3" "$HOME/.vst3"
install_bundle "$ARTEFACTS/LV2/$NAME.lv2" "$HOME/.lv2"
