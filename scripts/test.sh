#!/usr/bin/env bash
# Builds everything and runs every test: the signal chain, the processor, state and editor
# in-process, and the built bundle through JUCE's VST3 hosting under a virtual X display.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

build_dir="${QUORVANE_TEST_BUILD_DIR:-$QUORVANE_ROOT/build/test}"

install_packages "${QUORVANE_BUILD_PACKAGES[@]}" "${QUORVANE_TEST_PACKAGES[@]}"
install_juce_if_available

say "configuring in ${build_dir#"$QUORVANE_ROOT"/}"
cmake -S "$QUORVANE_ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANE_WARNINGS_AS_ERRORS=ON >/dev/null

say "building"
cmake --build "$build_dir" --parallel "$QUORVANE_JOBS"

source "$QUORVANE_ROOT/scripts/lib/display.sh"
start_virtual_display
trap stop_virtual_display EXIT

say "running the tests"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$QUORVANE_JOBS" --timeout 300

# The state tests once more under AddressSanitizer and UBSan, which see the faults a damaged or
# hostile project could cause in the host (overreads, stack overflows, heap corruption) even
# when the plain build survives them. Only the unit-test executable is built, unoptimised and
# with line tables only: that compiles JUCE's modules in about two thirds of the time -O1 takes,
# and the state tests still run in seconds.
sanitize_dir="${QUORVANE_SANITIZE_BUILD_DIR:-$QUORVANE_ROOT/build/test-sanitize}"
say "configuring the sanitizer build in ${sanitize_dir#"$QUORVANE_ROOT"/}"
cmake -S "$QUORVANE_ROOT" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
    -DQUORVANE_WARNINGS_AS_ERRORS=ON -DQUORVANE_SANITIZE=ON \
    -DQUORVANE_BUILD_BENCHMARKS=OFF -DQUORVANE_BUILD_TOOLS=OFF >/dev/null

say "building the unit tests with the sanitizers"
cmake --build "$sanitize_dir" --parallel "$QUORVANE_JOBS" --target QuorvaneUnitTests

say "running the state tests under the sanitizers"
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir "$sanitize_dir" --tests-regex '^State' --output-on-failure --parallel "$QUORVANE_JOBS" --timeout 300
