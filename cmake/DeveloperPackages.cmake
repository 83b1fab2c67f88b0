include_guard(GLOBAL)

# The tests and benchmarks are for those who work on the plug-in. Someone who only builds the
# plug-in (and the render tool, which needs neither) may not have their frameworks: the parts
# that need a missing one are left out with one message, and the plug-in still builds. The
# option stays on in the cache, so a later configure finds the package once it is installed.
function(quorvane_leave_out_without option package name parts install)
    if(NOT ${option})
        return()
    endif()
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
        message(WARNING "Quorvane: ${name} was not found, so ${parts} are not built. Install it (${install}), "
                        "or configure with -D${option}=OFF to build without them.")
        set(${option} OFF PARENT_SCOPE)
    endif()
endfunction()

quorvane_leave_out_without(QUORVANE_BUILD_TESTS GTest GoogleTest "the tests"
    "Debian and Ubuntu: libgtest-dev; Homebrew: googletest")
quorvane_leave_out_without(QUORVANE_BUILD_BENCHMARKS benchmark "Google Benchmark" "the benchmarks"
    "Debian and Ubuntu: libbenchmark-dev; Homebrew: google-benchmark")
