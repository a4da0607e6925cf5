#!/usr/bin/env bash
# Checks that every Debian package the build and the tests use is one a
# fresh machine is sure to have or one scripts/setup.sh installs. A package
# that was only ever installed by hand (or pulled in by other work) passes
# every test on the machine that has it and fails on a new one; this finds it
# before that happens.
#
# What counts as used, found from the finished build folder:
# - the system headers every compiled file included (the compiler's .o.d files),
# - the shared libraries the built programs and plug-ins load,
# - the programs the build and the tests start,
# - the LV2 bundles describing every LV2 vocabulary the built plug-in's Turtle
#   files use (lilv reads them to tell what the plug-in is),
# - the font file the editor's default sans-serif face resolves to,
# - the Python modules the dataset renderer and its tests import.
# Each file is traced to its package with dpkg -S. A package passes when it
# has priority required or important, or when it is in setup.sh's list or in
# the installed dependencies of that list.
# Usage: check-packages.sh BUILD_FOLDER
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:?usage: check-packages.sh BUILD_FOLDER}"
LV2_SYSTEM_FOLDERS=(/usr/lib/lv2 /usr/local/lib/lv2 /usr/lib/x86_64-linux-gnu/lv2)

PROGRAMS=(
    cmake make cc c++ clang clang++ ccache pkg-config dpkg-source git
    xvfb-run Xvfb xauth xdotool xwininfo import convert
    lv2ls lv2info jalv jalv.gtk3 jackd jack_connect jack_lsp jack_midiseq jack_rec jack_wait
    ardour7-lua ardour7-export musescore3 python3 dask
    aarch64-linux-gnu-gcc aarch64-linux-gnu-g++ qemu-aarch64 x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix
)

PYTHON_MODULES=(distributed dask numpy mido soundfile psutil)

problems=()
used_files=$(mktemp)
trap 'rm -f "$used_files"' EXIT

# A program as the package manager installed it: wrappers in /usr/local are
# the machine's own business, not the project's.
packaged_program() {
    local dir
    for dir in /usr/bin /bin /usr/sbin /sbin; do
        if [ -x "$dir/$1" ]; then
            readlink -f "$dir/$1"
            return 0
        fi
    done
    return 1
}

for program in "${PROGRAMS[@]}"; do
    packaged_program "$program" >> "$used_files" || problems+=("program $program is not installed")
done

find "$BUILD" -name '*.o.d' -print0 | xargs -0 -r cat | tr ' \\' '\n\n' | grep -E '^/usr/' | sort -u >> "$used_files" || true

while IFS= read -r -d '' binary; do
    ldd "$binary" 2>/dev/null | awk '/=> \// {print $3}' >> "$used_files"
done < <(find "$BUILD/bin" "$BUILD/src" "$BUILD/tests" -type f \( -perm -u+x -o -name '*.so' \) -print0 2>/dev/null)

# Every LV2 vocabulary prefix the plug-in's description uses must be
# described by an installed bundle.
mapfile -t vocabularies < <(find "$BUILD" -path '*.lv2/*.ttl' -print0 | xargs -0 -r grep -hoE '<http://lv2plug\.in/ns/[^#>]*' | sed 's/^<//; s/#$//' | sort -u)
for vocabulary in "${vocabularies[@]}"; do
    # lv2core's own URI is http://lv2plug.in/ns/lv2core; ns/ext/X and ns/extensions/X name bundles X.
    described=""
    for folder in "${LV2_SYSTEM_FOLDERS[@]}"; do
        [ -d "$folder" ] || continue
        described=$(grep -lsF "<$vocabulary>" "$folder"/*.lv2/manifest.ttl | head -n1 || true)
        [ -n "$described" ] && break
    done
    if [ -n "$described" ]; then
        echo "$described" >> "$used_files"
    else
        problems+=("no installed LV2 bundle describes $vocabulary")
    fi
done

# Debian's own interpreter: the modules of another one on PATH are not the packages'.
for module in "${PYTHON_MODULES[@]}"; do
    /usr/bin/python3 -c "import $module; print($module.__file__)" >> "$used_files" 2>/dev/null \
        || problems+=("Python module $module is not installed")
done

for face in sans-serif; do
    fc-match -f '%{file}\n' "$face" >> "$used_files" 2>/dev/null || problems+=("no font answers for $face")
done

# Owners from the package manager's own file lists, read once: asking dpkg -S
# for each of a thousand headers takes minutes. A file counts under its own
# path, its resolved path and either side of the /lib -> /usr/lib merge.
owners=$(mktemp)
trap 'rm -f "$used_files" "$owners"' EXIT
sort -u "$used_files" | while IFS= read -r f; do
    real=$(readlink -f "$f")
    printf '%s\t%s\n' "$f" "$f" "$f" "$real"
    for p in "$f" "$real"; do
        case "$p" in
        /usr/lib/* | /usr/bin/* | /usr/sbin/*) printf '%s\t%s\n' "$f" "${p#/usr}" ;;
        /lib/* | /bin/* | /sbin/*) printf '%s\t%s\n' "$f" "/usr$p" ;;
        esac
    done
done | awk -F'\t' '
    FNR == NR { wanted[$2] = wanted[$2] " " $1; next }
    ($0 in wanted) {
        package = FILENAME; sub(/.*\//, "", package); sub(/\.list$/, "", package); sub(/:.*/, "", package)
        n = split(wanted[$0], users, " ")
        for (i = 1; i <= n; ++i) print users[i] "\t" package
    }' - /var/lib/dpkg/info/*.list | sort -u > "$owners"

mapfile -t used_packages < <(cut -f2 "$owners" | sort -u)
mapfile -t unowned < <(sort -u "$used_files" | while IFS= read -r f; do grep -qF "$f"$'\t' "$owners" || echo "$f"; done)
for f in "${unowned[@]}"; do
    case "$f" in
    /usr/local/*) ;;
    *) problems+=("$f belongs to no package") ;;
    esac
done

mapfile -t setup_packages < <("$ROOT/scripts/setup.sh" --list-packages)
covered=$(mktemp)
trap 'rm -f "$used_files" "$owners" "$covered"' EXIT
{
    printf '%s\n' "${setup_packages[@]}"
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
        "${setup_packages[@]}" 2>/dev/null | grep -vE '^[ <]'
} | sed 's/:.*//' | sort -u > "$covered"

for package in "${used_packages[@]}"; do
    name="$package"
    grep -qxF "$name" "$covered" && continue
    priority=$(dpkg-query -W -f='${Priority}' "$name" 2>/dev/null || true)
    case "$priority" in
    required | important) ;;
    *) problems+=("package $name is used but scripts/setup.sh does not install it") ;;
    esac
done

if [ ${#problems[@]} -gt 0 ]; then
    printf 'check-packages: %s\n' "${problems[@]}" >&2
    exit 1
fi
echo "check-packages: ${#used_packages[@]} packages used, all installed by scripts/setup.sh or part of every Debian system"
