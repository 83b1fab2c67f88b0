# Google Highway, for the signal chain's vector code and its run-time dispatch.
#
# QUORVANE_HIGHWAY chooses:
#   bundled    (the default) Highway 1.2.0 built here and linked statically into every binary,
#              so the bundles run on machines without Highway: from the source tree given as
#              -DFETCHCONTENT_SOURCE_DIR_HIGHWAY=PATH (a release tree, as published), otherwise
#              fetched from GitHub. Release packages are made only this way.
#   installed  an installed package (Debian's libhwy-dev 1.0.3, Homebrew's highway). Debian's is
#              a shared library: the binaries then need libhwy on every machine they run on.
include_guard(GLOBAL)

set(QUORVANE_HIGHWAY_TAG "1.2.0")
set(QUORVANE_HIGHWAY bundled CACHE STRING "Where Highway comes from: bundled (static, the default) or installed")
set_property(CACHE QUORVANE_HIGHWAY PROPERTY STRINGS bundled installed)

if(QUORVANE_HIGHWAY STREQUAL "installed")
    find_package(hwy 1.0.3 CONFIG QUIET)
    if(NOT hwy_FOUND)
        message(FATAL_ERROR "Quorvane: QUORVANE_HIGHWAY=installed, but no installed Highway was found "
                            "(Debian and Ubuntu: libhwy-dev; Homebrew: highway)")
    endif()
    set(QUORVANE_HIGHWAY_ORIGIN "the installed package ${hwy_VERSION} in ${hwy_DIR}")
    get_target_property(QUORVANE_HIGHWAY_KIND hwy::hwy TYPE)
    if(QUORVANE_HIGHWAY_KIND STREQUAL "SHARED_LIBRARY")
        message(WARNING "Quorvane: Highway is the installed shared library: the binaries of this build need it "
                        "on every machine they run on, so they are not for release.")
    endif()
elseif(QUORVANE_HIGHWAY STREQUAL "bundled")
    if(FETCHCONTENT_SOURCE_DIR_HIGHWAY AND NOT EXISTS "${FETCHCONTENT_SOURCE_DIR_HIGHWAY}/hwy/highway.h")
        message(FATAL_ERROR "FETCHCONTENT_SOURCE_DIR_HIGHWAY=${FETCHCONTENT_SOURCE_DIR_HIGHWAY} holds no Highway source tree")
    endif()
    include(FetchContent)
    set(HWY_ENABLE_TESTS OFF CACHE BOOL "" FORCE)
    set(HWY_ENABLE_EXAMPLES OFF CACHE BOOL "" FORCE)
    set(HWY_ENABLE_CONTRIB OFF CACHE BOOL "" FORCE) # contrib/math is header-only
    set(HWY_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
    set(HWY_FORCE_STATIC_LIBS ON CACHE BOOL "" FORCE)
    # Highway's own sources are built as released.
    set(HWY_WARNINGS_ARE_ERRORS OFF CACHE BOOL "" FORCE)
    FetchContent_Declare(highway
        GIT_REPOSITORY https://github.com/google/highway.git
        GIT_TAG ${QUORVANE_HIGHWAY_TAG}
        GIT_SHALLOW TRUE)
    set(FETCHCONTENT_UPDATES_DISCONNECTED_HIGHWAY ON CACHE BOOL "Do not look for updates of the fetched Highway tag")
    if(NOT FETCHCONTENT_SOURCE_DIR_HIGHWAY AND NOT EXISTS "${FETCHCONTENT_BASE_DIR}/highway-src/hwy/highway.h")
        message(STATUS "Quorvane: fetching Highway ${QUORVANE_HIGHWAY_TAG} from GitHub; without network, give a source tree "
                       "with -DFETCHCONTENT_SOURCE_DIR_HIGHWAY=PATH or take the installed one with -DQUORVANE_HIGHWAY=installed")
    endif()
    FetchContent_MakeAvailable(highway)
    if(NOT TARGET hwy::hwy)
        add_library(hwy::hwy ALIAS hwy)
    endif()
    # Highway's test library is for Highway's own tests.
    set_target_properties(hwy_test PROPERTIES EXCLUDE_FROM_ALL ON)
    # Its headers are seen as system headers, as an installed Highway's are: our warnings are for
    # our code.
    get_target_property(QUORVANE_HIGHWAY_INCLUDES hwy INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(hwy PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${QUORVANE_HIGHWAY_INCLUDES}")
    if(FETCHCONTENT_SOURCE_DIR_HIGHWAY)
        set(QUORVANE_HIGHWAY_ORIGIN "the source tree ${FETCHCONTENT_SOURCE_DIR_HIGHWAY}, linked statically")
    else()
        set(QUORVANE_HIGHWAY_ORIGIN "tag ${QUORVANE_HIGHWAY_TAG} fetched from GitHub, linked statically")
    endif()
else()
    message(FATAL_ERROR "QUORVANE_HIGHWAY is '${QUORVANE_HIGHWAY}'; it takes bundled or installed")
endif()
message(STATUS "Quorvane: Highway from ${QUORVANE_HIGHWAY_ORIGIN}")

# The instruction sets the chain's vector code is compiled for, one copy each, chosen at run
# time: on x86-64 AVX2 with FMA and SSE4 (the baseline path), on arm64 NEON, and everywhere
# Highway's portable fallback. Left out: SSSE3, which SSE4 supersedes on every processor this
# runs on; AVX-512, which measured within a few per cent of AVX2 on a Zen 4 with an earlier form
# of the chain (its pace is set by its recursive filters, which step one sample after another
# whatever the vector width) while it would add a path to test and, on some Intel
# parts, lower the clock of everything else on the core; and SVE, which the chain has no machine
# to be tested on.
# The vector code works only at 1, 4 or 8 float lanes (its filter banks and their transposes
# step whole vectors; source/dsp/VectorMath-inl.h stops the build for any other width): a target
# of 16 lanes (AVX-512) or of scalable width (SVE) needs that code extended before it is enabled.
# Every x86 target above AVX2 is a lower bit than HWY_AVX2, so "HWY_AVX2-1" names all of them
# in every Highway release, also those (AVX3_ZEN4, AVX3_SPR, ...) that 1.0.3 does not know.
set(QUORVANE_HWY_DISABLED_TARGETS
    "HWY_SSSE3|(HWY_AVX2-1)|HWY_SVE|HWY_SVE2|HWY_SVE_256|HWY_SVE2_128")
