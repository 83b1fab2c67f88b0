#!/usr/bin/env bash
# Builds everything and runs every test: the signal chain, the processor, state and editor
# in-process, the built bundle through JUCE's VST3 hosting under a virtual X display, and the
# state tests (and with JUCE 8 the hostile host) again under the sanitizers.
#
# QUORVANE_TEST_JUCE lists the JUCE choices to run the whole suite with, one after the other
# (auto, source, installed; see "JUCE" in the README). The default is QUORVANE_JUCE, which is
# auto unless set: the JUCE the build finds. CI runs "source installed": JUCE 8.0.6, then
# Debian's packaged 7.0.5.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# JUCE 7's juce_core.cpp embeds the time it was compiled at, which no test reads: ccache may reuse
# it rather than compile the module again on every run.
export CCACHE_SLOPPINESS=time_macros

read -r -a choices <<< "${QUORVANE_TEST_JUCE:-$QUORVANE_JUCE}"
[ "${#choices[@]}" -gt 0 ] || die "QUORVANE_TEST_JUCE names no JUCE to test with"

install_packages "${QUORVANE_BUILD_PACKAGES[@]}" "${QUORVANE_TEST_PACKAGES[@]}"
install_juce_package_for "${choices[@]}"

source "$QUORVANE_ROOT/scripts/lib/display.sh"
start_virtual_display
trap stop_virtual_display EXIT

# The LV2 hostile table's target where the build has the LV2 plug-in (Linux).
lv2_hostile_target() {
    local targets
    targets="$(ninja -C "$1" -t targets all)"
    if grep -q '^QuorvaneLv2HostileTests:' <<< "$targets"; then echo QuorvaneLv2HostileTests; fi
}

# The whole suite with one JUCE. The first choice builds everything; later ones leave out the
# benchmarks, which no test runs, to keep CI short.
test_with() {
    local choice="$1" first="$2"
    local suffix=""
    [ "$choice" = auto ] || suffix="-$choice"
    local build_dir="${QUORVANE_TEST_BUILD_DIR:-$QUORVANE_ROOT/build/test}$suffix"
    local sanitize_dir="$build_dir-sanitize"
    [ -z "${QUORVANE_SANITIZE_BUILD_DIR:-}" ] || sanitize_dir="$QUORVANE_SANITIZE_BUILD_DIR$suffix"
    local benchmarks=ON
    [ "$first" = yes ] || benchmarks=OFF

    timed "configure ($choice)" configure "$build_dir" "$choice" -DCMAKE_BUILD_TYPE=Release \
        -DQUORVANE_WARNINGS_AS_ERRORS=ON -DQUORVANE_BUILD_BENCHMARKS="$benchmarks"
    local juce
    juce="$(juce_of "$build_dir")"

    say "building with $juce"
    timed "build ($juce)" cmake --build "$build_dir" --parallel "$QUORVANE_JOBS"

    say "running the tests with $juce"
    timed "tests ($juce)" ctest --test-dir "$build_dir" --output-on-failure --parallel "$QUORVANE_JOBS" --timeout 300 \
        --label-exclude lv2hosts
    # Debian's hosts (Audacity, Ardour, jalv, the file hosts) are programs nobody here wrote,
    # driven through their windows and scripting: one that fails gets one more try, and what it
    # printed when it failed stays in the log.
    timed "Debian's hosts ($juce)" ctest --test-dir "$build_dir" --output-on-failure --timeout 300 \
        --label-regex lv2hosts --repeat until-pass:2

    # The state tests once more under AddressSanitizer and UBSan, which see the faults a damaged
    # or hostile project could cause in the host (overreads, stack overflows, heap corruption)
    # even when the plain build survives them. Only the unit-test executable is built (with
    # JUCE 8 also the bundle and the hostile host), unoptimised and with line tables only: that
    # compiles JUCE's modules in about two thirds of the time -O1 takes, and the state tests still
    # run in seconds. clang, where there is one, compiles them so in less than half the time GCC
    # takes.
    local compilers=()
    if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
        compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    fi
    timed "configure the sanitizer build ($juce)" configure "$sanitize_dir" "$choice" "${compilers[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
        -DQUORVANE_WARNINGS_AS_ERRORS=ON -DQUORVANE_SANITIZE=ON \
        -DQUORVANE_BUILD_BENCHMARKS=OFF -DQUORVANE_BUILD_TOOLS=OFF

    # With JUCE 8 the sanitizer build also makes the VST3 bundle, and the raw-ABI hostile host (the
    # Rows of HostileHost) runs against it: the checks at the VST3 boundary under the sanitizers.
    # The LV2 plug-in's hostile table runs with both: its binary is the chain and a small wrapper,
    # and its editor links the shared code the unit tests build anyway.
    local targets=(QuorvaneUnitTests $(lv2_hostile_target "$sanitize_dir")) tests='^(State|Lv2Hostile)'
    if [[ "$juce" == "JUCE 8."* ]]; then
        targets+=(QuorvaneBoundaryTests)
        tests='^(State|Lv2Hostile|Rows/HostileHost)'
    fi
    say "building ${targets[*]} with the sanitizers and $juce"
    timed "sanitizer build ($juce)" cmake --build "$sanitize_dir" --parallel "$QUORVANE_JOBS" --target "${targets[@]}"

    say "running the sanitizer tests with $juce"
    ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        timed "sanitizer tests ($juce)" ctest --test-dir "$sanitize_dir" --tests-regex "$tests" --output-on-failure \
            --parallel "$QUORVANE_JOBS" --timeout 300
    QUORVANE_TESTED+=("$(juce_origin_of "$build_dir")")
}

# Someone who builds only the plug-in may have neither GoogleTest nor Google Benchmark: the
# configure still succeeds, with the tests and benchmarks left out and a message for each, and
# keeps the render tool, which needs neither. Configuring only, with the last JUCE tested.
check_without_test_frameworks() {
    local choice="$1"
    local build_dir="${QUORVANE_TEST_BUILD_DIR:-$QUORVANE_ROOT/build/test}-without-test-frameworks"
    configure "$build_dir" "$choice" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    local message
    for message in "GoogleTest was not found, so the tests" "Google Benchmark was not found, so the benchmarks"; do
        grep -q "$message" "$build_dir/configure.log" || die "configuring without the test frameworks did not say: $message"
    done
    local targets
    targets="$(ninja -C "$build_dir" -t targets all)"
    ! grep -qE '^(QuorvaneUnitTests|QuorvaneBenchmarks):' <<< "$targets" || die "configuring without the test frameworks still made test targets"
    local target
    for target in Quorvane_VST3 quorvane-render; do
        grep -q "^$target:" <<< "$targets" || die "configuring without the test frameworks lost $target"
    done
}

# The release, made by scripts/package.sh from a clean build and installed as a user installs
# it (packaging/check-install.sh), once, after the first JUCE's tests. Only a build with JUCE from
# source is a release: Debian's JUCE links the system's image libraries.
test_release() {
    local choice="$1"
    local build_dir="${QUORVANE_TEST_BUILD_DIR:-$QUORVANE_ROOT/build/test}-package"
    QUORVANE_PACKAGE_BUILD_DIR="$build_dir" QUORVANE_PACKAGE_JUCE="$choice" bash "$QUORVANE_ROOT/scripts/package.sh"
    bash "$QUORVANE_ROOT/packaging/check-install.sh" "$build_dir/dist"
}

QUORVANE_TESTED=()
first=yes
for choice in "${choices[@]}"; do
    test_with "$choice" "$first"
    if [ "$first" = yes ]; then
        if [[ "${QUORVANE_TESTED[-1]}" == *"from the installed package"* ]]; then
            say "no release made: it is built with JUCE from source, and these tests used the installed JUCE"
        else
            timed "release: package and install" test_release "$choice"
        fi
    fi
    first=no
done
timed "configure without the test frameworks" check_without_test_frameworks "${choices[-1]}"
# The GitHub Actions workflows cannot run here; actionlint checks them, where npm is at hand.
if command -v npm >/dev/null 2>&1; then
    timed "workflow check (actionlint)" bash "$QUORVANE_ROOT/.github/actionlint/lint.sh" "$QUORVANE_ROOT/build/actionlint"
else
    say "npm is missing: the GitHub Actions workflows are not checked"
fi

report_stage_times
for tested in "${QUORVANE_TESTED[@]}"; do
    say "all tests passed with $tested"
done
