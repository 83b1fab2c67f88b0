# clap-juce-extensions, which builds a CLAP from the same JUCE target as the VST3, taken the way
# JUCE is taken: a pinned commit fetched from GitHub, or a source tree of that commit given as
# -DFETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS=PATH (with its clap and clap-helpers submodules
# filled in). Its sources are third-party: they are compiled with their own flags, never with
# the project's warnings or warnings-as-errors.
include_guard(GLOBAL)
include(FetchContent)

set(QUORVANE_CLAP_JUCE_EXTENSIONS_REPOSITORY https://github.com/free-audio/clap-juce-extensions.git)
# Fetched where no tree is given; CI builds from a tree given as FETCHCONTENT_SOURCE_DIR.
set(QUORVANE_CLAP_JUCE_EXTENSIONS_COMMIT 4a6b3c50c2c766406e91aaff5056419025321435)

if(FETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS
   AND NOT EXISTS "${FETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS}/clap-libs/clap/include/clap/clap.h")
    message(FATAL_ERROR "FETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS=${FETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS} "
                        "holds no clap-juce-extensions tree with its clap submodule")
endif()

FetchContent_Declare(clap-juce-extensions
    GIT_REPOSITORY ${QUORVANE_CLAP_JUCE_EXTENSIONS_REPOSITORY}
    GIT_TAG ${QUORVANE_CLAP_JUCE_EXTENSIONS_COMMIT}
    GIT_SUBMODULES_RECURSE TRUE)
# A commit never moves: once fetched, later configures need no network.
set(FETCHCONTENT_UPDATES_DISCONNECTED_CLAP-JUCE-EXTENSIONS ON CACHE BOOL "Do not look for updates of the fetched clap-juce-extensions")
FetchContent_MakeAvailable(clap-juce-extensions)

if(FETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS)
    message(STATUS "Quorvane: clap-juce-extensions from the source tree ${FETCHCONTENT_SOURCE_DIR_CLAP-JUCE-EXTENSIONS}")
else()
    message(STATUS "Quorvane: clap-juce-extensions ${QUORVANE_CLAP_JUCE_EXTENSIONS_COMMIT} fetched from ${QUORVANE_CLAP_JUCE_EXTENSIONS_REPOSITORY}")
endif()
# The CLAP headers, for the boundary in front of the extension's entry and for the tests' host.
set(QUORVANE_CLAP_INCLUDE_DIR "${clap-juce-extensions_SOURCE_DIR}/clap-libs/clap/include")

# quorvane_add_clap(TARGET <juce plug-in target> ID <clap id> FEATURES <feature>... BOUNDARY <source>...)
# Quorvane_CLAP beside the target's other formats. The extension exports its own clap_entry; it
# is renamed in the extension's unit, and the boundary's clap_entry, the only symbol the binary
# exports, stands in front of it.
function(quorvane_add_clap)
    cmake_parse_arguments(PARSE_ARGV 0 clap "" "TARGET;ID;EXPORTS" "FEATURES;BOUNDARY")
    clap_juce_extensions_plugin(TARGET ${clap_TARGET}
        CLAP_ID "${clap_ID}"
        CLAP_FEATURES ${clap_FEATURES}
        # The parameters' own ranges, not 0 to 1, so a host's automation lanes show real values.
        CLAP_USE_JUCE_PARAMETER_RANGES ALL
        # A parameter event splits the block where it falls, so it takes effect at its sample.
        CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 1
        # The boundary checks every call; the extension's own checks write messages, which
        # allocates, on whatever thread the host misbehaves on.
        CLAP_CHECKING_LEVEL None)
    set(clapTarget ${clap_TARGET}_CLAP)
    get_target_property(wrapperUnits clap_juce_sources INTERFACE_SOURCES)
    set_source_files_properties(${wrapperUnits} TARGET_DIRECTORY ${clapTarget}
        PROPERTIES COMPILE_DEFINITIONS clap_entry=quorvane_extension_clap_entry)
    target_sources(${clapTarget} PRIVATE ${clap_BOUNDARY})
    quorvane_warn_on_sources(${clap_BOUNDARY})
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${clapTarget} PRIVATE "LINKER:--version-script=${clap_EXPORTS}")
        set_property(TARGET ${clapTarget} APPEND PROPERTY LINK_DEPENDS ${clap_EXPORTS})
    endif()
endfunction()
