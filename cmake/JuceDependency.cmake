# Resolves JUCE in this order:
#   1. a local source tree passed as -DFETCHCONTENT_SOURCE_DIR_JUCE=PATH (CMake's own override),
#   2. an installed JUCE package (find_package(JUCE CONFIG), e.g. Debian's juce-modules-source),
#   3. JUCE 8.0.6 fetched from its public repository.
include_guard(GLOBAL)
include(FetchContent)

set(QUORVANE_JUCE_TAG "8.0.6" CACHE STRING "JUCE release fetched when no local or installed JUCE is found")

if(DEFINED FETCHCONTENT_SOURCE_DIR_JUCE AND NOT FETCHCONTENT_SOURCE_DIR_JUCE STREQUAL "")
    FetchContent_Declare(JUCE GIT_REPOSITORY https://github.com/juce-framework/JUCE.git GIT_TAG ${QUORVANE_JUCE_TAG})
    FetchContent_MakeAvailable(JUCE)
    set(QUORVANE_JUCE_ORIGIN "local source tree ${FETCHCONTENT_SOURCE_DIR_JUCE}")
else()
    find_package(JUCE CONFIG QUIET)
    if(JUCE_FOUND)
        set(QUORVANE_JUCE_ORIGIN "installed package ${JUCE_VERSION} (${JUCE_DIR})")
    else()
        FetchContent_Declare(JUCE
            GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
            GIT_TAG ${QUORVANE_JUCE_TAG}
            GIT_SHALLOW TRUE)
        FetchContent_MakeAvailable(JUCE)
        set(QUORVANE_JUCE_ORIGIN "fetched ${QUORVANE_JUCE_TAG}")
    endif()
endif()
message(STATUS "Quorvane: JUCE from ${QUORVANE_JUCE_ORIGIN}")

# Debian's JUCE builds its image, FLAC and Ogg Vorbis code against the system libraries
# instead of the copies bundled with JUCE. JUCE's own targets link the image libraries
# themselves; plain targets that compile JUCE modules must link them here.
function(quorvane_link_system_libraries target)
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    if(JUCE_FOUND AND UNIX AND NOT APPLE)
        find_package(PkgConfig QUIET)
        if(PkgConfig_FOUND)
            pkg_check_modules(QUORVANE_CODECS QUIET IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
            if(QUORVANE_CODECS_FOUND)
                target_link_libraries(${target} PUBLIC PkgConfig::QUORVANE_CODECS)
            endif()
        endif()
    endif()
endfunction()
