# Shared by the README's commands. Sourced, not run.
set -euo pipefail

QUORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
QUORVANE_JOBS="${QUORVANE_JOBS:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}"

say() { printf '\033[1m==>\033[0m %s\n' "$*" >&2; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Packages for building the plug-in (and the render tool).
QUORVANE_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config git ca-certificates
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libfreetype-dev
    libfontconfig1-dev libasound2-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev)
# Extra packages for the test suite: GoogleTest, Google Benchmark, a virtual X display and the
# tools that capture it, clang for the fuzzer; lilv and the LV2 headers for the LV2 test host,
# Debian's LV2 hosts (lv2ls, lv2info, jalv) and a JACK server for jalv.
QUORVANE_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils x11-apps
    netpbm clang liblilv-dev lv2-dev lilv-utils jalv jackd2)

# Installs whatever of the given Debian/Ubuntu packages is missing. Does nothing on other
# systems (see the README for macOS).
install_packages() {
    command -v dpkg-query >/dev/null 2>&1 || { say "not a Debian-based system: install the packages the README lists by hand"; return 0; }
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    say "installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# JUCE comes from the distribution where it has a package (Debian's juce-modules-source);
# elsewhere CMake fetches the pinned release.
install_juce_if_available() {
    command -v apt-cache >/dev/null 2>&1 || return 0
    if dpkg-query -W -f='${Status}' juce-modules-source 2>/dev/null | grep -q "install ok installed"; then
        return 0
    fi
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    if apt-cache show juce-modules-source >/dev/null 2>&1; then
        install_packages juce-modules-source
    else
        say "no JUCE package here: the build fetches JUCE 8.0.6"
    fi
}

# Where VST3 hosts look for plug-ins of the current user.
vst3_install_dir() {
    case "$(uname -s)" in
        Darwin) echo "$HOME/Library/Audio/Plug-Ins/VST3" ;;
        *) echo "$HOME/.vst3" ;;
    esac
}

# Where LV2 hosts look for plug-ins of the current user.
lv2_install_dir() { echo "$HOME/.lv2"; }
