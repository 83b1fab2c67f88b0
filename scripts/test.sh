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
