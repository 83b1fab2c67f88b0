include_guard(GLOBAL)

# Strict warnings for the project's own sources only; JUCE's module sources are compiled
# inside our targets too, so the flags go on our files rather than on the targets.
set(QUORVANE_WARNING_FLAGS "")
# MSVC's command line first: clang-cl, too, is Clang, but it reads -Wall as every warning it knows.
if(MSVC)
    set(QUORVANE_WARNING_FLAGS /W4)
    set(QUORVANE_DSP_WARNING_FLAGS /W4)
    # cl fuses no products under its default /fp:precise; clang-cl takes clang's switch for that
    # only behind /clang: (it ignores -ffp-contract=off, with a warning).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND QUORVANE_DSP_WARNING_FLAGS /clang:-ffp-contract=off)
    endif()
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # JUCE's own recommended set, so that its headers stay quiet under it.
    set(QUORVANE_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
        -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code -Wcast-align
        -Wswitch-enum -Wredundant-decls -Wshadow -Woverloaded-virtual -Wreorder
        -Wzero-as-null-pointer-constant -Wno-ignored-qualifiers -Wno-implicit-fallthrough)
    # The signal chain has no JUCE in it and must stay in single precision: it gets the
    # conversion warnings on top, so a stray double in a formula shows up at once. Products are
    # never fused into the sums they feed: the shipped chain and the exact chain it is tested
    # against must round alike wherever they do the same arithmetic.
    set(QUORVANE_DSP_WARNING_FLAGS ${QUORVANE_WARNING_FLAGS} -Wconversion -Wdouble-promotion -Wfloat-conversion
        -ffp-contract=off)
endif()

# The signal chain is made of short loops over 64 samples; unrolled, their bookkeeping costs
# less (3 % fewer instructions and about 10 % less time on correlated programme, measured here).
# The chain's benchmark compiles the exact chain with the same, so the two compare fairly.
set(QUORVANE_DSP_LOOP_FLAGS $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-funroll-loops>)

option(QUORVANE_WARNINGS_AS_ERRORS "Treat warnings in Quorvane's own sources as errors" OFF)
if(QUORVANE_WARNINGS_AS_ERRORS)
    if(MSVC)
        list(APPEND QUORVANE_WARNING_FLAGS /WX)
        list(APPEND QUORVANE_DSP_WARNING_FLAGS /WX)
    else()
        list(APPEND QUORVANE_WARNING_FLAGS -Werror)
        list(APPEND QUORVANE_DSP_WARNING_FLAGS -Werror)
    endif()
endif()

# Our own translation units get the flags; JUCE's module sources compiled into the same
# targets keep JUCE's defaults.
function(quorvane_warn_on_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QUORVANE_WARNING_FLAGS}")
endfunction()

function(quorvane_dsp_warn_on_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QUORVANE_DSP_WARNING_FLAGS}")
endfunction()

option(QUORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUORVANE_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
