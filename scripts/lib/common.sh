# Shared by the README's commands. Sourced, not run.
set -euo pipefail

QUORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
QUORVANE_JOBS="${QUORVANE_JOBS:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}"
# JUCE 8 builds its juceaide tool while configuring, with a `cmake --build` of its own.
export CMAKE_BUILD_PARALLEL_LEVEL="$QUORVANE_JOBS"
# Builds with debug information (juceaide, the sanitizer build) may share ccache's results between
# build folders; only the compile directory recorded in their debug information differs.
export CCACHE_NOHASHDIR=1
# Paths inside the project are hashed relative to the build folder, so the release build finds
# the test build's results.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$QUORVANE_ROOT}"

say() { printf '\033[1m==>\033[0m %s\n' "$*" >&2; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Packages for building the plug-in (and the render tool); ccache makes rebuilds cheap. The LV2
# plug-in is built on the LV2 headers of lv2-dev.
QUORVANE_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config git ca-certificates ccache
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libfreetype-dev
    libfontconfig1-dev libasound2-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev lv2-dev)
# Extra packages for the test suite: GoogleTest, Google Benchmark, a virtual X display and the
# tools that capture it, clang and its sanitizer runtimes for the sanitizer stage and the fuzzer;
# lilv for the LV2 test host, Debian's LV2 hosts (lv2ls, lv2info, jalv, lv2file, GStreamer's and
# ffmpeg's LV2 elements, Ardour, Audacity, Qtractor), a JACK server with its example clients for
# jalv, sordi for lv2-dev's Turtle validator and xdotool for the LV2 editor's click; the tools
# that make and check the Debian package.
QUORVANE_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils x11-apps
    netpbm clang libclang-rt-dev liblilv-dev lilv-utils jalv jackd2 sordi xdotool
    lv2file gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    ffmpeg ardour audacity qtractor
    dpkg-dev fakeroot lintian)

# A source tree named by the variable $1: by default the shared tree $2 beside the project when
# it holds $3 (none when $2 is empty); checked for $3 and made absolute, so that the build and
# every message name the same folder.
source_tree_setting() {
    local name="$1" shared="$2" marker="$3" what="$4"
    if [ -z "${!name:-}" ] && [ -n "$shared" ] && [ -e "$QUORVANE_ROOT/../shared/$shared/$marker" ]; then
        printf -v "$name" '%s' "$QUORVANE_ROOT/../shared/$shared"
    fi
    if [ -n "${!name:-}" ]; then
        [ -e "${!name}/$marker" ] || die "$name=${!name} holds no $what"
        printf -v "$name" '%s' "$(cd "${!name}" && pwd)"
    fi
}

# Which JUCE to build with (see "JUCE" in the README): QUORVANE_JUCE_SOURCE_DIR names a JUCE
# source tree, QUORVANE_JUCE is auto (the default), source or installed.
QUORVANE_JUCE="${QUORVANE_JUCE:-auto}"
source_tree_setting QUORVANE_JUCE_SOURCE_DIR "" modules/juce_core "JUCE source tree"

# QUORVANE_HIGHWAY_SOURCE_DIR names a Highway 1.2.0 source tree to build and link statically
# (see "Highway" in the README), by default the shared one beside the project when there is one;
# without it the build fetches that release.
source_tree_setting QUORVANE_HIGHWAY_SOURCE_DIR highway-1.2.0 hwy/highway.h "Highway source tree"

# clap-juce-extensions, which builds the CLAP: QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR names a tree of
# the pinned commit (with its submodules), by default the shared one beside the project when there
# is one; otherwise the configure fetches the commit.
source_tree_setting QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR clap-juce-extensions clap-libs/clap/include \
    "clap-juce-extensions tree with its submodules"

# Whether GitHub answers within a few seconds; a machine without network answers at once or not
# at all, and neither may stall the command.
github_answers() {
    GIT_TERMINAL_PROMPT=0 timeout 20 git ls-remote --heads https://github.com/google/highway.git master >/dev/null 2>&1
}

# The configure options for what a machine without network cannot fetch: Highway from the
# installed package (the binaries then need it where they run, so they are no release) and no
# CLAP. Says what it leaves out; prints nothing where the trees are given or GitHub answers.
offline_options() {
    [ -z "${QUORVANE_HIGHWAY_SOURCE_DIR:-}" ] || [ -z "${QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR:-}" ] || return 0
    github_answers && return 0
    if [ -z "${QUORVANE_HIGHWAY_SOURCE_DIR:-}" ]; then
        say "GitHub does not answer: Highway comes from the installed package (libhwy-dev)"
        install_packages libhwy-dev >&2
        echo "-DQUORVANE_HIGHWAY=installed"
    fi
    if [ -z "${QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR:-}" ]; then
        say "GitHub does not answer: no CLAP (it needs clap-juce-extensions; see \"CLAP\" in the README)"
        echo "-DQUORVANE_BUILD_CLAP=OFF"
    fi
}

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

# The distribution's JUCE package (Debian's juce-modules-source) is the build's fallback when
# JUCE 8.0.6 cannot be fetched. Installed when one of the given choices of JUCE may fall back
# to it, and the system has it.
install_juce_package_for() {
    local choice needed=no
    for choice in "$@"; do
        case "$choice" in
            installed) needed=yes ;;
            auto) [ -n "${QUORVANE_JUCE_SOURCE_DIR:-}" ] || needed=yes ;;
        esac
    done
    [ "$needed" = yes ] || return 0
    command -v apt-cache >/dev/null 2>&1 || return 0
    dpkg-query -W -f='${Status}' juce-modules-source 2>/dev/null | grep -q "install ok installed" && return 0

    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq || true
    if apt-cache show juce-modules-source >/dev/null 2>&1; then
        install_packages juce-modules-source
    else
        say "no JUCE package here: the build fetches JUCE 8.0.6"
    fi
}

# configure BUILD_DIR CHOICE [CMAKE_ARGUMENTS...]: configures a build folder for the JUCE
# CHOICE (auto, source or installed) and says which JUCE it uses and where it comes from. The
# whole log is kept in BUILD_DIR/configure.log.
configure() {
    local build_dir="$1" choice="$2"
    shift 2
    local options=(-G Ninja "-DQUORVANE_JUCE=$choice")
    if [ "$choice" != installed ] && [ -n "${QUORVANE_JUCE_SOURCE_DIR:-}" ]; then
        options+=("-DFETCHCONTENT_SOURCE_DIR_JUCE=$QUORVANE_JUCE_SOURCE_DIR")
    fi
    [ -z "${QUORVANE_HIGHWAY_SOURCE_DIR:-}" ] || options+=("-DFETCHCONTENT_SOURCE_DIR_HIGHWAY=$QUORVANE_HIGHWAY_SOURCE_DIR")
    if [ -n "${QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR:-}" ]; then
        options+=("-DFETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS=$QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR")
    fi
    if command -v ccache >/dev/null 2>&1; then
        options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi

    say "configuring in ${build_dir#"$QUORVANE_ROOT"/}"
    mkdir -p "$build_dir"
    if ! cmake -S "$QUORVANE_ROOT" -B "$build_dir" "${options[@]}" "$@" >"$build_dir/configure.log" 2>&1; then
        cat "$build_dir/configure.log" >&2
        die "configuring ${build_dir#"$QUORVANE_ROOT"/} failed"
    fi
    # Which JUCE and Highway, and any framework fix that found the framework changed under it.
    local line
    while IFS= read -r line; do
        line="${line#-- }"
        line="${line#"${line%%[! ]*}"}"
        say "${line#Quorvane: }"
    done < <(grep -E '^-- Quorvane: (JUCE|Highway) |^ +Quorvane: not fixed' "$build_dir/configure.log")
}

# The JUCE a configured build folder uses, as "JUCE 8.0.6", and with where it came from.
juce_of() {
    juce_origin_of "$1" | grep -oE '^JUCE [0-9.]+'
}

juce_origin_of() {
    grep -m1 -E '^-- Quorvane: JUCE [0-9.]+ from ' "$1/configure.log" | sed 's/^-- Quorvane: //'
}

# timed NAME COMMAND...: runs the command and notes how long it took under NAME.
QUORVANE_STAGE_TIMES=()
timed() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    local seconds=$((SECONDS - start))
    QUORVANE_STAGE_TIMES+=("$(printf '%-44s %3d min %02d s' "$name" $((seconds / 60)) $((seconds % 60)))")
}

report_stage_times() {
    local line
    say "time per stage ($QUORVANE_JOBS jobs):"
    for line in "${QUORVANE_STAGE_TIMES[@]}"; do
        printf '    %s\n' "$line" >&2
    done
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

# Where CLAP hosts look for plug-ins of the current user.
clap_install_dir() {
    case "$(uname -s)" in
        Darwin) echo "$HOME/Library/Audio/Plug-Ins/CLAP" ;;
        *) echo "$HOME/.clap" ;;
    esac
}
