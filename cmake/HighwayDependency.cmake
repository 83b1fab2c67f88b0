# Google Highway, for the signal chain's vector code and its run-time dispatch. An installed
# package first (Debian's libhwy-dev 1.0.3, Homebrew's highway); otherwise the pinned release
# is fetched and built as a static library, the way JUCE is fetched where no package exists.
include_guard(GLOBAL)

set(QUORVANE_HIGHWAY_TAG "1.2.0" CACHE STRING "Highway release fetched when no installed Highway is found")

find_package(hwy 1.0.3 CONFIG QUIET)
if(hwy_FOUND)
    message(STATUS "Quorvane: Highway from installed package ${hwy_VERSION} (${hwy_DIR})")
else()
    include(FetchContent)
    set(HWY_ENABLE_TESTS OFF CACHE BOOL "" FORCE)
    set(HWY_ENABLE_EXAMPLES OFF CACHE BOOL "" FORCE)
    set(HWY_ENABLE_CONTRIB OFF CACHE BOOL "" FORCE) # contrib/math is header-only
    set(HWY_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
    set(HWY_FORCE_STATIC_LIBS ON CACHE BOOL "" FORCE)
    FetchContent_Declare(highway
        GIT_REPOSITORY https://github.com/google/highway.git
        GIT_TAG ${QUORVANE_HIGHWAY_TAG}
        GIT_SHALLOW TRUE)
    FetchContent_MakeAvailable(highway)
    if(NOT TARGET hwy::hwy)
        add_library(hwy::hwy ALIAS hwy)
    endif()
    message(STATUS "Quorvane: Highway fetched ${QUORVANE_HIGHWAY_TAG}")
endif()

# The instruction sets the chain's vector code is compiled for, one copy each, chosen at run
# time: on x86-64 AVX2 with FMA and SSE4 (the baseline path), on arm64 NEON, and everywhere
# Highway's portable fallback. Left out: SSSE3, which SSE4 supersedes on every processor this
# runs on; AVX-512, which measured within a few per cent of AVX2 on a Zen 4 (the chain's pace is
# set by its recursive filters, which step one sample after another whatever the vector width, and
# its filter banks are eight lanes wide) while it would add a path to test and, on some Intel
# parts, lower the clock of everything else on the core; and SVE, which the chain has no machine
# to be tested on.
# Every x86 target above AVX2 is a lower bit than HWY_AVX2, so "HWY_AVX2-1" names all of them
# in every Highway release, also those (AVX3_ZEN4, AVX3_SPR, ...) that 1.0.3 does not know.
set(QUORVANE_HWY_DISABLED_TARGETS
    "HWY_SSSE3|(HWY_AVX2-1)|HWY_SVE|HWY_SVE2|HWY_SVE_256|HWY_SVE2_128")
