# Which JUCE Quorvane is built with. JUCE 8.0.6 is the framework the plug-in ships with; an
# installed JUCE package (Debian's juce-modules-source, 7.0.5) is the fallback for a machine
# that cannot reach GitHub.
#
# QUORVANE_JUCE chooses:
#   auto       (the default) a JUCE source tree given as -DFETCHCONTENT_SOURCE_DIR_JUCE=PATH;
#              otherwise JUCE 8.0.6 fetched from GitHub when GitHub answers within a few
#              seconds; otherwise the installed JUCE package.
#   source     JUCE from source: the tree in FETCHCONTENT_SOURCE_DIR_JUCE, or 8.0.6 fetched.
#   installed  the installed JUCE package (find_package(JUCE CONFIG)), even when a tree is given.
# Under auto a build folder keeps the JUCE its first configure found, so it never changes
# framework behind the user's back. Configuring prints the version and where it came from.
include_guard(GLOBAL)
include(FetchContent)

set(QUORVANE_JUCE_TAG 8.0.6)
set(QUORVANE_JUCE_REPOSITORY https://github.com/juce-framework/JUCE.git)
set(QUORVANE_JUCE auto CACHE STRING "Where JUCE comes from: auto, source or installed")
set_property(CACHE QUORVANE_JUCE PROPERTY STRINGS auto source installed)

# True when the JUCE repository answers for the pinned tag in time; a machine without network
# answers at once or not at all, and neither may stall the configure.
function(_quorvane_juce_repository_answers result)
    set(${result} FALSE PARENT_SCOPE)
    find_package(Git QUIET)
    if(NOT GIT_FOUND)
        return()
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env GIT_TERMINAL_PROMPT=0
                ${GIT_EXECUTABLE} ls-remote --tags ${QUORVANE_JUCE_REPOSITORY} refs/tags/${QUORVANE_JUCE_TAG}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE refs
        ERROR_QUIET
        TIMEOUT 15)
    if(status EQUAL 0 AND refs MATCHES "refs/tags/${QUORVANE_JUCE_TAG}")
        set(${result} TRUE PARENT_SCOPE)
    endif()
endfunction()

function(_quorvane_choose_juce choice reason)
    if(NOT QUORVANE_JUCE MATCHES "^(auto|source|installed)$")
        message(FATAL_ERROR "QUORVANE_JUCE is '${QUORVANE_JUCE}'; it takes auto, source or installed")
    endif()
    if(FETCHCONTENT_SOURCE_DIR_JUCE AND NOT EXISTS "${FETCHCONTENT_SOURCE_DIR_JUCE}/modules/juce_core")
        message(FATAL_ERROR "FETCHCONTENT_SOURCE_DIR_JUCE=${FETCHCONTENT_SOURCE_DIR_JUCE} holds no JUCE source tree")
    endif()

    if(NOT QUORVANE_JUCE STREQUAL "auto")
        set(${choice} ${QUORVANE_JUCE} PARENT_SCOPE)
        set(${reason} "QUORVANE_JUCE=${QUORVANE_JUCE}" PARENT_SCOPE)
    elseif(FETCHCONTENT_SOURCE_DIR_JUCE)
        set(${choice} source PARENT_SCOPE)
        set(${reason} "a source tree was given" PARENT_SCOPE)
    elseif(DEFINED CACHE{QUORVANE_JUCE_CHOSEN})
        set(${choice} ${QUORVANE_JUCE_CHOSEN} PARENT_SCOPE)
        set(${reason} "kept from this build folder's first configure" PARENT_SCOPE)
    else()
        message(STATUS "Quorvane: asking ${QUORVANE_JUCE_REPOSITORY} for JUCE ${QUORVANE_JUCE_TAG}")
        _quorvane_juce_repository_answers(answers)
        if(answers)
            set(${choice} source PARENT_SCOPE)
            set(${reason} "GitHub answered" PARENT_SCOPE)
        else()
            set(${choice} installed PARENT_SCOPE)
            set(${reason} "GitHub did not answer, so the installed package is the fallback" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# The JUCE version of the module tree actually compiled, as its own headers state it.
function(_quorvane_juce_version_of modules_dir result)
    file(STRINGS "${modules_dir}/juce_core/system/juce_StandardHeader.h" lines
         REGEX "#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER) ")
    foreach(part MAJOR_VERSION MINOR_VERSION BUILDNUMBER)
        string(REGEX MATCH "JUCE_${part} +([0-9]+)" found "${lines}")
        list(APPEND numbers ${CMAKE_MATCH_1})
    endforeach()
    list(JOIN numbers "." version)
    set(${result} ${version} PARENT_SCOPE)
endfunction()

_quorvane_choose_juce(QUORVANE_JUCE_FROM QUORVANE_JUCE_REASON)
if(QUORVANE_JUCE STREQUAL "auto" AND NOT FETCHCONTENT_SOURCE_DIR_JUCE)
    set(QUORVANE_JUCE_CHOSEN ${QUORVANE_JUCE_FROM} CACHE INTERNAL "What QUORVANE_JUCE=auto chose at the first configure")
endif()

if(QUORVANE_JUCE_FROM STREQUAL "source")
    FetchContent_Declare(JUCE
        GIT_REPOSITORY ${QUORVANE_JUCE_REPOSITORY}
        GIT_TAG ${QUORVANE_JUCE_TAG}
        GIT_SHALLOW TRUE)
    # A fixed tag never moves: once fetched, later configures need no network.
    set(FETCHCONTENT_UPDATES_DISCONNECTED_JUCE ON CACHE BOOL "Do not look for updates of the fetched JUCE tag")
    FetchContent_MakeAvailable(JUCE)
    if(FETCHCONTENT_SOURCE_DIR_JUCE)
        set(QUORVANE_JUCE_ORIGIN "the source tree ${FETCHCONTENT_SOURCE_DIR_JUCE}")
    else()
        set(QUORVANE_JUCE_ORIGIN "tag ${QUORVANE_JUCE_TAG} fetched from ${QUORVANE_JUCE_REPOSITORY}")
    endif()
else()
    find_package(JUCE CONFIG QUIET)
    if(NOT JUCE_FOUND)
        message(FATAL_ERROR "Quorvane: no installed JUCE package found (${QUORVANE_JUCE_REASON}). "
                            "Install Debian's juce-modules-source, give a JUCE ${QUORVANE_JUCE_TAG} source tree "
                            "with -DFETCHCONTENT_SOURCE_DIR_JUCE=PATH, or configure with network so it can be fetched.")
    endif()
    set(QUORVANE_JUCE_ORIGIN "the installed package in ${JUCE_DIR}")
endif()

_quorvane_juce_version_of("${JUCE_MODULES_DIR}" QUORVANE_JUCE_VERSION)
message(STATUS "Quorvane: JUCE ${QUORVANE_JUCE_VERSION} from ${QUORVANE_JUCE_ORIGIN} (${QUORVANE_JUCE_REASON})")
if(QUORVANE_JUCE_FROM STREQUAL "source" AND NOT QUORVANE_JUCE_VERSION STREQUAL QUORVANE_JUCE_TAG)
    message(WARNING "Quorvane: the plug-in ships with JUCE ${QUORVANE_JUCE_TAG}; this tree holds ${QUORVANE_JUCE_VERSION}")
endif()

# Faults inside the framework's plug-in wrappers, fixed in copies in the build folder: the
# machinery, the table of fixes, then the copies.
include(FrameworkFixing)
include(FrameworkFixes)
quorvane_apply_framework_fixes()

# The VST3 SDK inside JUCE trips GCC's -Wmultichar, a preprocessor warning that JUCE's warning
# pragmas cannot silence. Seen as system headers, the SDK's files stay quiet; our own sources
# keep every warning.
include_directories(SYSTEM "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

# Debian's JUCE builds its image, FLAC and Ogg Vorbis code against the system libraries
# instead of the copies bundled with JUCE, which its package leaves out. JUCE's own targets link
# the image libraries themselves, as shared libraries: Debian's static archives of them are not
# position-independent and cannot go into a plug-in. Plain targets that compile JUCE modules
# link them with quorvane_link_system_libraries, which takes the audio codecs from their static
# archives, so the render tool runs where those libraries are missing or of another version.
function(_quorvane_static_archives result)
    set(${result} "" PARENT_SCOPE)
    pkg_check_modules(_quorvane_static QUIET ${ARGN})
    if(NOT _quorvane_static_FOUND)
        return()
    endif()
    set(archives "")
    foreach(name IN LISTS _quorvane_static_STATIC_LIBRARIES)
        if(name STREQUAL "m")
            list(APPEND archives m)
            continue()
        endif()
        find_library(QUORVANE_ARCHIVE_${name} NAMES lib${name}.a HINTS ${_quorvane_static_STATIC_LIBRARY_DIRS})
        if(NOT QUORVANE_ARCHIVE_${name})
            message(FATAL_ERROR "Quorvane: the static archive of ${name} is missing (Debian: its -dev package)")
        endif()
        list(APPEND archives ${QUORVANE_ARCHIVE_${name}})
    endforeach()
    set(${result} ${archives} PARENT_SCOPE)
endfunction()

if(JUCE_FOUND AND UNIX AND NOT APPLE)
    find_package(PkgConfig REQUIRED)
    _quorvane_static_archives(QUORVANE_CODEC_ARCHIVES flac vorbisenc vorbisfile vorbis ogg)
endif()

function(quorvane_link_system_libraries target)
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    if(QUORVANE_CODEC_ARCHIVES)
        target_link_libraries(${target} PUBLIC ${QUORVANE_CODEC_ARCHIVES})
    endif()
endfunction()
