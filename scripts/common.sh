# Sourced by the scripts beside it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs what is missing of the named groups of packages.txt.
need_packages() {
    command -v dpkg-query >/dev/null || return 0 # Not Debian: CMake names what it lacks.
    local group package missing=() sudo=()
    for group in "$@"; do
        for package in $(sed -n "s/^$group  *//p" "$root/scripts/packages.txt"); do
            [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
        done
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing missing packages: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends "${missing[@]}" >&2
}

# Configures and builds a preset; further arguments go to the build.
build_preset() {
    (cd "$root" && cmake --preset "$1" --log-level=WARNING >/dev/null && cmake --build --preset "$@")
}

# Prints the C++ files below the given folders of the project.
cpp_files() {
    (cd "$root" && find "$@" \( -name '*.cpp' -o -name '*.h' \) | sort)
}
