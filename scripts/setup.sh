#!/usr/bin/env bash
# The main job: installs what is missing, builds Quorvane.vst3, Quorvane.clap (and on Linux
# Quorvane.lv2) in Release and installs them where VST3, CLAP and LV2 hosts find them.
# QUORVANE_JUCE_SOURCE_DIR and QUORVANE_JUCE choose the JUCE to build with (see "JUCE" in the
# README), QUORVANE_CLAP_JUCE_EXTENSIONS_SOURCE_DIR the clap-juce-extensions tree (see "CLAP").
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

build_dir="${QUORVANE_BUILD_DIR:-$QUORVANE_ROOT/build/release}"

install_packages "${QUORVANE_BUILD_PACKAGES[@]}"
install_juce_package_for "$QUORVANE_JUCE"

mapfile -t offline < <(offline_options)
configure "$build_dir" "$QUORVANE_JUCE" -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCHMARKS=OFF -DQUORVANE_BUILD_TOOLS=ON "${offline[@]}"

say "building with $(juce_of "$build_dir")"
cmake --build "$build_dir" --parallel "$QUORVANE_JOBS"

# Replaces an earlier copy of the bundle in the folder where hosts look for it.
install_bundle() {
    local bundle="$1" destination="$2"
    [ -e "$bundle" ] || die "the build produced nothing at $bundle"
    mkdir -p "$destination"
    rm -rf "${destination:?}/$(basename "$bundle")"
    cp -R "$bundle" "$destination/"
    say "installed $destination/$(basename "$bundle")"
}

artefacts="$build_dir/Quorvane_artefacts/Release"
install_bundle "$artefacts/VST3/Quorvane.vst3" "$(vst3_install_dir)"
# A single file on Linux and Windows, a bundle on macOS; left out where it could not be built.
if [[ " ${offline[*]} " != *" -DQUORVANE_BUILD_CLAP=OFF "* ]]; then
    install_bundle "$artefacts/CLAP/Quorvane.clap" "$(clap_install_dir)"
fi
# The LV2 plug-in is built on Linux only (see QUORVANE_BUILD_LV2).
if [ "$(uname -s)" = Linux ]; then
    install_bundle "$artefacts/LV2/Quorvane.lv2" "$(lv2_install_dir)"
fi
say "built with $(juce_origin_of "$build_dir")"

# Let a new user hear and see the effect at once: render a few seconds of the project's own
# example material through the plug-in just installed.
tool="$build_dir/tools/render/quorvane-render"
[ -x "$tool" ] || die "the build produced no quorvane-render at $tool"
example_dir="$build_dir/example"
mkdir -p "$example_dir"
say "rendering an example through the installed plug-in"
"$tool" --make-example "$example_dir/example.wav" --force
"$tool" "$example_dir/example.wav" "$example_dir/example-quorvane.wav" --force --set orvalume=70 \
    --report "$example_dir/example-report.json" --plot "$example_dir/example-plot.png"
say "listen to ${example_dir#"$QUORVANE_ROOT"/}/example.wav against example-quorvane.wav; the plot is example-plot.png"
say "render your own files with: ${tool#"$QUORVANE_ROOT"/} IN.wav OUT.wav --set orvalume=70 (see --help)"
