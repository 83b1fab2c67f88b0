# What a release ships and where a system install puts it: every plug-in bundle the build makes,
# the render tool, and the licence texts. The packages (scripts/package.sh), the install test and
# the test of what the binaries link all take the list from these rules, so a bundle is shipped
# and checked once it is in QUORVANE_RELEASE_BUNDLES; the VST3, LV2 and CLAP targets put theirs
# there by themselves.
include_guard(GLOBAL)

# Bundles as "destination folder|bundle path" pairs: the folders where hosts look on Linux
# (lib/vst3, lib/lv2, lib/clap under the prefix, never a multiarch library folder). A format whose
# bundle comes from another target appends its own pair before this file is included.
if(TARGET Quorvane_VST3)
    get_target_property(QUORVANE_VST3_BUNDLE Quorvane_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    list(APPEND QUORVANE_RELEASE_BUNDLES "vst3|${QUORVANE_VST3_BUNDLE}")
endif()
if(TARGET Quorvane_LV2 AND NOT QUORVANE_RELEASE_BUNDLES MATCHES "(^|;)lv2\\|")
    get_target_property(QUORVANE_LV2_BUNDLE Quorvane_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
    list(APPEND QUORVANE_RELEASE_BUNDLES "lv2|${QUORVANE_LV2_BUNDLE}")
endif()
if(TARGET Quorvane_CLAP AND NOT QUORVANE_RELEASE_BUNDLES MATCHES "(^|;)clap\\|")
    if(APPLE)
        list(APPEND QUORVANE_RELEASE_BUNDLES "clap|$<TARGET_BUNDLE_DIR:Quorvane_CLAP>")
    else()
        list(APPEND QUORVANE_RELEASE_BUNDLES "clap|$<TARGET_FILE:Quorvane_CLAP>")
    endif()
endif()

foreach(entry IN LISTS QUORVANE_RELEASE_BUNDLES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 folder)
    list(GET entry 1 bundle)
    # A VST3 or LV2 bundle is a folder, and so is a CLAP on macOS; elsewhere a CLAP is one file.
    if(folder STREQUAL "clap" AND NOT APPLE)
        install(FILES "${bundle}" DESTINATION lib/${folder} COMPONENT quorvane)
    else()
        install(DIRECTORY "${bundle}" DESTINATION lib/${folder} COMPONENT quorvane
                USE_SOURCE_PERMISSIONS)
    endif()
endforeach()

if(TARGET quorvane-render)
    install(TARGETS quorvane-render RUNTIME DESTINATION bin COMPONENT quorvane)
endif()
install(FILES README.md LICENSE THIRD_PARTY_NOTICES DESTINATION share/doc/quorvane COMPONENT quorvane)
# The render tool's guide, where the README's link to it finds it.
install(FILES tools/render/README.md DESTINATION share/doc/quorvane/tools/render COMPONENT quorvane)

# The release's name and version for scripts/package.sh, from the project's one version.
file(WRITE ${PROJECT_BINARY_DIR}/release.env "QUORVANE_RELEASE_VERSION=${PROJECT_VERSION}\n")
