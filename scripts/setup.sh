#!/usr/bin/env bash
# Installs what building and testing the instrument needs on Debian 12:
# system packages through apt-get, and the JUCE 8 source package, fetched
# with a private apt configuration and unpacked into a cache outside the clone.
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
JUCE_SUITE="trixie"
CACHE_ROOT="${DUNMERE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dunmere}"
JUCE_DIR="$CACHE_ROOT/juce-$JUCE_VERSION"

fail() {
    echo "setup: $1 failed: $2" >&2
    exit 1
}

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

SYSTEM_PACKAGES=(
    build-essential cmake ccache pkg-config git dpkg-dev
    clang libclang-rt-14-dev clang-format-14
    libasound2-dev libjack-jackd2-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev googletest libxsimd-dev libfftw3-dev
    g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64
    xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core
    lilv-utils jalv jackd2 lv2-dev
    ardour musescore3 python3
    python3-distributed python3-numpy python3-mido python3-soundfile
)

# scripts/check-packages.sh compares this list with what the build and the
# tests actually use.
if [ "${1:-}" = "--list-packages" ]; then
    printf '%s\n' "${SYSTEM_PACKAGES[@]}"
    exit 0
fi

install_system_packages() {
    local missing=()
    for p in "${SYSTEM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "setup: installing system packages: ${missing[*]}"
    sudo_if_needed apt-get update -qq || fail "apt-get update" "the package lists could not be fetched"
    DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -qq "${missing[@]}" \
        || fail "installing system packages" "one of ${missing[*]} could not be had"
}

# The mirror this machine's apt already uses, read from its own sources files.
system_mirror() {
    local uri
    uri=$(grep -hE '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | grep -v security | head -n1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -hE '^\s*deb\s' /etc/apt/sources.list 2>/dev/null | grep -v security | awk '{print $2}' | head -n1 || true)
    fi
    [ -n "$uri" ] || fail "reading the apt mirror" "no Debian mirror found in /etc/apt/sources.list*"
    echo "$uri"
}

fetch_juce() {
    [ -f "$JUCE_DIR/CMakeLists.txt" ] && return 0
    local apt_root="$CACHE_ROOT/apt"
    local download="$CACHE_ROOT/download"
    mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/etc" "$download"
    echo "deb-src $(system_mirror) $JUCE_SUITE main" > "$apt_root/etc/sources.list"
    local opts=(
        -o Dir::State="$apt_root" -o Dir::State::Lists="$apt_root/lists"
        -o Dir::State::status=/var/lib/dpkg/status
        -o Dir::Cache="$apt_root/cache"
        -o Dir::Etc::SourceList="$apt_root/etc/sources.list" -o Dir::Etc::SourceParts=/nonexistent
        -o APT::Sandbox::User=root
    )
    echo "setup: fetching JUCE source package $JUCE_VERSION"
    apt-get "${opts[@]}" update -qq || fail "apt-get update for the JUCE source" "the $JUCE_SUITE source index could not be fetched"
    (cd "$download" && apt-get "${opts[@]}" source --download-only "juce=$JUCE_VERSION") \
        || fail "fetching JUCE" "source package juce=$JUCE_VERSION could not be had"
    local dsc
    dsc=$(ls "$download"/juce_*.dsc | head -n1)
    rm -rf "$JUCE_DIR.tmp"
    dpkg-source -x "$dsc" "$JUCE_DIR.tmp" >/dev/null || fail "unpacking JUCE" "dpkg-source -x $dsc"
    mv "$JUCE_DIR.tmp" "$JUCE_DIR"
}

install_system_packages
fetch_juce
echo "$JUCE_DIR"
