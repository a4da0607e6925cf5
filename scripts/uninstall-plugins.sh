#!/usr/bin/env bash
# Removes the VST3 and LV2 plug-ins that scripts/install-plugins.sh put into
# the current user's ~/.vst3 and ~/.lv2 (nothing needs building for that).
set -euo pipefail
# shellcheck source=../IDENTITY
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/IDENTITY"
NAME="$PRODUCT_NAME"

for bundle in "$HOME/.vst3/$NAME.vst3" "$HOME/.lv2/$NAME.lv2"; do
    if [ -e "$bundle" ]; then
        rm -rf "$bundle" || { echo "uninstall-plugins: cannot remove $bundle" >&2; exit 1; }
        echo "removed $bundle"
    else
        echo "not installed: $bundle"
    fi
done
