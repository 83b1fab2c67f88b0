# The machinery behind cmake/FrameworkFixes.cmake, the table of faults inside JUCE's plug-in
# wrappers that our own code cannot avoid, because a host reaches them before the processor sees
# anything. Each fix is one call of quorvane_fix_framework: the framework files that may hold the
# fault (by module path; releases move code between files), the exact faulty text, its
# replacement, why, and the test that shows the fault. A fix applies only where the framework in
# use holds the faulty text, whatever its version, and says so in one configure line, as it does
# when the framework already holds the fixed text. Where it finds neither, the framework has
# changed under the fix: the configure warns, unless the fix expects no fault in this version.
# The framework's own files are never touched: a fixed file is a copy in the build folder,
# identical to the original but for the fix.
#  - A fixed header is found first on the include path, by the files that include it by its
#    module path.
#  - A fixed source file is compiled through one of JUCE's interface libraries (the plug-in
#    wrappers' juce_audio_plugin_client_<format>). The library's unit that is or includes it is
#    replaced with a copy, beside which lie the fixed copies and links to the other files it
#    includes relatively, so that the unit compiles the fixed text. A fixed source file that no
#    such unit compiles stops the configure: its fix would go unbuilt.
# Copies are rewritten only when their text changes, so a re-configure rebuilds nothing.
include_guard(GLOBAL)

# Fixed headers go where the include path finds them; replaced units and what they include
# relatively go apart, so that the include path offers nothing but the fixed headers.
set(QUORVANE_FRAMEWORK_HEADERS "${CMAKE_BINARY_DIR}/juce-fixed/include")
set(QUORVANE_FRAMEWORK_UNITS "${CMAKE_BINARY_DIR}/juce-fixed/units")
# The interface libraries whose units may be replaced by fixed copies.
set(QUORVANE_FRAMEWORK_UNIT_LIBRARIES juce_audio_plugin_client_VST3)

# The text of a framework file as it will be compiled: fixed, if a fix has been applied to it.
# CMake reads text with plain newlines, whatever the file's line endings.
function(_quorvane_framework_text file result)
    get_property(fixed GLOBAL PROPERTY "QUORVANE_FIXED_TEXT:${file}" SET)
    if(fixed)
        get_property(text GLOBAL PROPERTY "QUORVANE_FIXED_TEXT:${file}")
    else()
        file(READ "${JUCE_MODULES_DIR}/${file}" text)
    endif()
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The line ending of a framework file, so that its copy keeps it: all of its lines end in CR LF
# when the file is as long as its text read with plain newlines plus one byte a line.
function(_quorvane_line_ending file result)
    file(READ "${JUCE_MODULES_DIR}/${file}" text)
    file(SIZE "${JUCE_MODULES_DIR}/${file}" bytes)
    string(LENGTH "${text}" length)
    string(REPLACE "\n" "" joined "${text}")
    string(LENGTH "${joined}" joinedLength)
    math(EXPR lengthWithCarriageReturns "2 * ${length} - ${joinedLength}")
    if(bytes EQUAL length)
        set(${result} "\n" PARENT_SCOPE)
    elseif(bytes EQUAL lengthWithCarriageReturns)
        string(ASCII 13 carriageReturn)
        set(${result} "${carriageReturn}\n" PARENT_SCOPE)
    else()
        message(FATAL_ERROR "Quorvane: ${file} mixes line endings; its fixed copy could not keep them")
    endif()
endfunction()

# The fix's test, by its name as ctest lists it (Suite.Name; a parameterised test without its
# instance), must be one that a test source of the project declares.
function(_quorvane_check_fix_test test)
    string(REGEX MATCH "^([A-Za-z0-9_]+)\\.([A-Za-z0-9_]+)$" name "${test}")
    if(NOT name)
        message(FATAL_ERROR "Quorvane: a framework fix names the test \"${test}\"; give it as Suite.Name")
    endif()
    set(declaration "TEST(_F|_P)? \\(${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}\\)")
    file(GLOB_RECURSE sources "${PROJECT_SOURCE_DIR}/tests/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" declared REGEX "${declaration}")
        if(declared)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "Quorvane: a framework fix names the test ${test}, which no file in tests/ declares")
endfunction()

# quorvane_fix_framework(FILES <module path>... FAULTY <text> FIXED <text> WHY <sentence>
#                        TEST <Suite.Name>... [UP_TO <version>])
# UP_TO: the last framework version known to hold the fault; in a later one that holds neither
# text, the fix is not looked for.
function(quorvane_fix_framework)
    cmake_parse_arguments(PARSE_ARGV 0 fix "" "FAULTY;FIXED;WHY;UP_TO" "FILES;TEST")
    if(NOT fix_TEST)
        message(FATAL_ERROR "Quorvane: the framework fix \"${fix_WHY}\" names no test that shows the fault")
    endif()
    foreach(test IN LISTS fix_TEST)
        _quorvane_check_fix_test("${test}")
    endforeach()
    list(JOIN fix_TEST ", " tests)
    set(found "")
    set(alreadyFixed "")
    set(applied FALSE)
    foreach(file IN LISTS fix_FILES)
        if(NOT EXISTS "${JUCE_MODULES_DIR}/${file}")
            continue()
        endif()
        list(APPEND found "${file}")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${file}")
        _quorvane_framework_text("${file}" text)
        string(FIND "${text}" "${fix_FAULTY}" first)
        if(first EQUAL -1)
            string(FIND "${text}" "${fix_FIXED}" fixedAt)
            if(NOT fixedAt EQUAL -1)
                list(APPEND alreadyFixed "${file}")
            endif()
            continue()
        endif()
        string(FIND "${text}" "${fix_FAULTY}" last REVERSE)
        if(NOT first EQUAL last)
            message(FATAL_ERROR "Quorvane: ${file} holds the text to fix more than once; the fix needs a look")
        endif()
        string(REPLACE "${fix_FAULTY}" "${fix_FIXED}" text "${text}")
        set_property(GLOBAL PROPERTY "QUORVANE_FIXED_TEXT:${file}" "${text}")
        set_property(GLOBAL APPEND PROPERTY QUORVANE_FIXED_FILES "${file}")
        set_property(GLOBAL APPEND PROPERTY QUORVANE_FIX_REPORTS
            "fixed JUCE ${QUORVANE_JUCE_VERSION}'s ${file}: ${fix_WHY} (test: ${tests})")
        set(applied TRUE)
    endforeach()
    if(applied)
        return()
    endif()

    if(alreadyFixed)
        list(JOIN alreadyFixed " and " files)
        set_property(GLOBAL APPEND PROPERTY QUORVANE_FIX_REPORTS
            "already fixed in JUCE ${QUORVANE_JUCE_VERSION}'s ${files}: ${fix_WHY} (test: ${tests})")
    elseif(fix_UP_TO AND QUORVANE_JUCE_VERSION VERSION_GREATER fix_UP_TO)
        set_property(GLOBAL APPEND PROPERTY QUORVANE_FIX_REPORTS
            "no fix needed in JUCE ${QUORVANE_JUCE_VERSION}, the fault ended with ${fix_UP_TO}: ${fix_WHY} (test: ${tests})")
    else()
        if(found)
            list(JOIN found " or " where)
            set(what "holds neither the faulty nor the fixed text in ${where}")
        else()
            list(JOIN fix_FILES " or " where)
            set(what "has no ${where}")
        endif()
        # A leading space keeps CMake from wrapping the warning: one line, to be found with grep.
        message(WARNING " Quorvane: not fixed, for the framework changed: JUCE ${QUORVANE_JUCE_VERSION} ${what} (the fix: ${fix_WHY}); compare its text with the fix in cmake/FrameworkFixes.cmake and run ${tests}")
    endif()
endfunction()

# Puts the file, as it will be compiled, into the folder: a fixed file as its fixed text, any
# other as a copy, or with LINK as a symbolic link to the original. A header reached both by its
# module path and beside a copied unit is then still one file to the compiler, which keeps its
# include guard (#pragma once) working.
function(_quorvane_write_copy file folder)
    cmake_parse_arguments(PARSE_ARGV 2 write "LINK" "" "")
    set(copy "${folder}/${file}")
    get_filename_component(copyFolder "${copy}" DIRECTORY)
    file(MAKE_DIRECTORY "${copyFolder}")
    get_property(fixed GLOBAL PROPERTY "QUORVANE_FIXED_TEXT:${file}" SET)
    if(fixed)
        _quorvane_framework_text("${file}" text)
        _quorvane_line_ending("${file}" lineEnding)
        string(REPLACE "\n" "${lineEnding}" text "${text}")
        file(WRITE "${copy}.next" "${text}")
        file(COPY_FILE "${copy}.next" "${copy}" ONLY_IF_DIFFERENT)
        file(REMOVE "${copy}.next")
    elseif(write_LINK)
        file(CREATE_LINK "${JUCE_MODULES_DIR}/${file}" "${copy}" SYMBOLIC)
    else()
        file(COPY_FILE "${JUCE_MODULES_DIR}/${file}" "${copy}" ONLY_IF_DIFFERENT)
    endif()
endfunction()

# The file and every framework file it includes by a relative path, directly or indirectly, by
# module path. An include that is not beside the file (a generated header) is found on the
# include path and is left out.
function(_quorvane_relative_closure file result)
    set(closure "${file}")
    set(pending "${file}")
    while(pending)
        list(POP_FRONT pending current)
        _quorvane_framework_text("${current}" text)
        get_filename_component(folder "${current}" DIRECTORY)
        string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${include}")
            cmake_path(SET candidate NORMALIZE "${folder}/${included}")
            if(EXISTS "${JUCE_MODULES_DIR}/${candidate}" AND NOT candidate IN_LIST closure)
                list(APPEND closure "${candidate}")
                list(APPEND pending "${candidate}")
            endif()
        endforeach()
    endwhile()
    set(${result} "${closure}" PARENT_SCOPE)
endfunction()

# Writes the fixed copies, puts them where the build compiles them, and says what was fixed. Run
# once, after the table.
function(quorvane_apply_framework_fixes)
    get_property(fixedFiles GLOBAL PROPERTY QUORVANE_FIXED_FILES)
    list(REMOVE_DUPLICATES fixedFiles)
    get_property(reports GLOBAL PROPERTY QUORVANE_FIX_REPORTS)

    # A header fixed for another JUCE that this build folder was once configured with must not
    # stay first on the include path.
    file(GLOB_RECURSE leftOver LIST_DIRECTORIES FALSE RELATIVE "${QUORVANE_FRAMEWORK_HEADERS}" "${QUORVANE_FRAMEWORK_HEADERS}/*")
    foreach(file IN LISTS leftOver)
        if(NOT file IN_LIST fixedFiles)
            file(REMOVE "${QUORVANE_FRAMEWORK_HEADERS}/${file}")
        endif()
    endforeach()
    if(NOT fixedFiles)
        foreach(report IN LISTS reports)
            message(STATUS "Quorvane: ${report}")
        endforeach()
        return()
    endif()

    foreach(file IN LISTS fixedFiles)
        if(file MATCHES "\\.h$")
            _quorvane_write_copy("${file}" "${QUORVANE_FRAMEWORK_HEADERS}")
            set(fixesHeaders TRUE)
        endif()
    endforeach()
    if(fixesHeaders)
        include_directories(BEFORE "${QUORVANE_FRAMEWORK_HEADERS}")
    endif()

    foreach(library IN LISTS QUORVANE_FRAMEWORK_UNIT_LIBRARIES)
        if(NOT TARGET ${library})
            continue()
        endif()
        get_target_property(units ${library} INTERFACE_SOURCES)
        set(compiled "")
        foreach(unit IN LISTS units)
            cmake_path(IS_PREFIX JUCE_MODULES_DIR "${unit}" NORMALIZE inFramework)
            if(NOT inFramework)
                list(APPEND compiled "${unit}")
                continue()
            endif()
            cmake_path(RELATIVE_PATH unit BASE_DIRECTORY "${JUCE_MODULES_DIR}" OUTPUT_VARIABLE unitFile)
            _quorvane_relative_closure("${unitFile}" closure)
            set(touched FALSE)
            foreach(file IN LISTS closure)
                if(file IN_LIST fixedFiles)
                    set(touched TRUE)
                    list(APPEND compiledFixes "${file}")
                endif()
            endforeach()
            if(touched)
                _quorvane_write_copy("${unitFile}" "${QUORVANE_FRAMEWORK_UNITS}")
                list(REMOVE_ITEM closure "${unitFile}")
                foreach(file IN LISTS closure)
                    _quorvane_write_copy("${file}" "${QUORVANE_FRAMEWORK_UNITS}" LINK)
                endforeach()
                set(unit "${QUORVANE_FRAMEWORK_UNITS}/${unitFile}")
            endif()
            list(APPEND compiled "${unit}")
        endforeach()
        set_property(TARGET ${library} PROPERTY INTERFACE_SOURCES "${compiled}")
    endforeach()

    foreach(file IN LISTS fixedFiles)
        if(NOT file MATCHES "\\.h$" AND NOT file IN_LIST compiledFixes)
            message(FATAL_ERROR "Quorvane: JUCE ${QUORVANE_JUCE_VERSION}'s ${file} is fixed, but no unit of "
                                "${QUORVANE_FRAMEWORK_UNIT_LIBRARIES} compiles it, so the build would leave the fix out; "
                                "add the interface library that compiles it to QUORVANE_FRAMEWORK_UNIT_LIBRARIES")
        endif()
    endforeach()
    foreach(report IN LISTS reports)
        message(STATUS "Quorvane: ${report}")
    endforeach()
endfunction()
