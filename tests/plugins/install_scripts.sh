#!/usr/bin/env bash
# Installs the built plug-ins into a fresh home with the README's command and
# checks what lands in ~/.vst3 and ~/.lv2, that lilv finds the LV2 plug-in
# there by its default search path, that a reinstall keeps the sample library
# chosen before, and that the uninstall command removes both bundles. It
# installs without building, so the build other tests use is left alone.
# Usage: install_scripts.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

ROOT="$1"
BUILD_DIR="$2"
# shellcheck source=../../IDENTITY
. "$ROOT/IDENTITY"
NAME="$PRODUCT_NAME"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/library"
VST3="$WORK/home/.vst3/$NAME.vst3"
LV2="$WORK/home/.lv2/$NAME.lv2"

fail() {
    echo "$1"
    exit 1
}

as_user() { HOME="$WORK/home" DUNMERE_BUILD_DIR="$BUILD_DIR" "$@" > "$WORK/last.log" 2>&1 || { cat "$WORK/last.log"; fail "$* failed"; }; }

as_user "$ROOT/scripts/install-plugins.sh" --no-build "$WORK/library"
[ -f "$VST3/Contents/x86_64-linux/$NAME.so" ] || fail "no VST3 binary in $VST3"
[ -f "$VST3/Contents/Resources/moduleinfo.json" ] || fail "no moduleinfo.json in $VST3"
for ttl in manifest.ttl dsp.ttl ui.ttl; do
    [ -f "$LV2/$ttl" ] || fail "no $ttl in $LV2"
done
[ "$(cat "$VST3/Contents/Resources/SampleLibraryPath.txt")" = "$WORK/library" ] || fail "the VST3 bundle does not name the library"
[ "$(cat "$LV2/SampleLibraryPath.txt")" = "$WORK/library" ] || fail "the LV2 bundle does not name the library"
if find "$WORK/home" -name '*.installing' | grep -q .; then fail "a staging copy was left behind"; fi

HOME="$WORK/home" env -u LV2_PATH lv2ls | grep -qxF "$LV2_URI" || fail "lv2ls does not find the plug-in in ~/.lv2"

as_user "$ROOT/scripts/install-plugins.sh" --no-build
[ "$(cat "$LV2/SampleLibraryPath.txt")" = "$WORK/library" ] || fail "a reinstall lost the chosen library"

as_user "$ROOT/scripts/uninstall-plugins.sh"
if [ -e "$VST3" ] || [ -e "$LV2" ]; then fail "the bundles are still there after uninstalling"; fi
echo "installed, reinstalled and removed"
