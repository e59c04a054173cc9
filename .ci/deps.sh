# shellcheck shell=bash
# Installs the Debian packages the build, tests and benchmarks need, when they
# are missing. As root (or with password-less sudo) it runs apt-get; otherwise
# it names the missing packages and stops. Sourced by run.sh, test.sh, bench.sh.

# clang, clang-format and libclang-rt-dev are Debian's default LLVM version,
# whichever that is, so the fuzzer's runtime matches the compiler.
WALS_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
    libbenchmark-dev libcli11-dev libx11-dev xvfb xauth xdotool tmux clang clang-format
    libclang-rt-dev imagemagick nlohmann-json3-dev libnlopt-cxx-dev libcairo2-dev
    fonts-dejavu-core libxml2-utils poppler-utils librsvg2-bin libslvs1-dev qt6-base-dev)

wals_install_missing() {
    local missing=() pkg
    for pkg in "${WALS_PACKAGES[@]}"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            echo "Missing Debian packages; please install them (as root):" >&2
            echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
