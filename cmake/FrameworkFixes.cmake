# Faults inside JUCE's plug-in wrappers that our own code cannot avoid, because a host reaches
# them before the processor sees anything. Each fix below is one call of quorvane_fix_framework:
# the framework files that may hold the fault (by module path; releases move code between files),
# the exact faulty text, its replacement, and why. A fix applies only where the framework in use
# holds the faulty text, whatever its version, and says so in one configure line. The framework's
# own files are never touched: a fixed file is a copy in the build folder, identical to the
# original but for the fix.
#  - A fixed header is found first on the include path, by the files that include it by its
#    module path.
#  - A fixed source file is compiled through one of JUCE's interface libraries (the plug-in
#    wrappers' juce_audio_plugin_client_<format>). The library's unit that is or includes it is
#    replaced with a copy, beside which lie the fixed copies and links to the other files it
#    includes relatively, so that the unit compiles the fixed text.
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

# quorvane_fix_framework(FILES <module path>... FAULTY <text> FIXED <text> WHY <sentence>)
function(quorvane_fix_framework)
    cmake_parse_arguments(PARSE_ARGV 0 fix "" "FAULTY;FIXED;WHY" "FILES")
    foreach(file IN LISTS fix_FILES)
        if(NOT EXISTS "${JUCE_MODULES_DIR}/${file}")
            continue()
        endif()
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${file}")
        _quorvane_framework_text("${file}" text)
        string(FIND "${text}" "${fix_FAULTY}" first)
        if(first EQUAL -1)
            continue()
        endif()
        string(FIND "${text}" "${fix_FAULTY}" last REVERSE)
        if(NOT first EQUAL last)
            message(FATAL_ERROR "Quorvane: ${file} holds the text to fix more than once; the fix needs a look")
        endif()
        string(REPLACE "${fix_FAULTY}" "${fix_FIXED}" text "${text}")
        set_property(GLOBAL PROPERTY "QUORVANE_FIXED_TEXT:${file}" "${text}")
        set_property(GLOBAL APPEND PROPERTY QUORVANE_FIXED_FILES "${file}")
        message(STATUS "Quorvane: fixed JUCE ${QUORVANE_JUCE_VERSION}'s ${file}: ${fix_WHY}")
    endforeach()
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

function(_quorvane_apply_framework_fixes)
    get_property(fixedFiles GLOBAL PROPERTY QUORVANE_FIXED_FILES)
    list(REMOVE_DUPLICATES fixedFiles)

    # A header fixed for another JUCE that this build folder was once configured with must not
    # stay first on the include path.
    file(GLOB_RECURSE leftOver LIST_DIRECTORIES FALSE RELATIVE "${QUORVANE_FRAMEWORK_HEADERS}" "${QUORVANE_FRAMEWORK_HEADERS}/*")
    foreach(file IN LISTS leftOver)
        if(NOT file IN_LIST fixedFiles)
            file(REMOVE "${QUORVANE_FRAMEWORK_HEADERS}/${file}")
        endif()
    endforeach()
    if(NOT fixedFiles)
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
endfunction()

# The host's calls into the VST3 go through the plug-in's own checks first (source/boundary/):
# the bundle's GetPluginFactory is ours, and hands out the framework's factory, component and
# controller behind guards. The framework's entry point stays, under a name of its own, for ours
# to call; were the text to change in a later release, the two entry points would clash at the
# link rather than the guards be left out unnoticed.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
          juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()]]
    FIXED [[extern "C" IPluginFactory* PLUGIN_API quorvaneFrameworkPluginFactory();
extern "C" IPluginFactory* PLUGIN_API quorvaneFrameworkPluginFactory()]]
    WHY "the VST3 entry point is the plug-in's own, which checks every call before the framework sees it")

# JUCE's VST3 wrapper up to 7.0.5 copies each bus's channel mapping, a std::vector, in every
# block it processes; 7.0.6 reads it by reference.
quorvane_fix_framework(
    FILES juce_audio_processors/format_types/juce_VST3Common.h
    FAULTY [[const auto mapping = map[busIndex];]]
    FIXED [[const auto& mapping = map[busIndex];]]
    WHY "the VST3 wrapper copied a channel mapping (one malloc and one free) in every block")

# The VST3 wrapper finds its private data at the end of the host's component state by a 64-bit
# size stored there and subtracts it unchecked: a size larger than the state points the reader
# outside it. A size that does not fit is not private data it wrote, and the whole state goes to
# the plug-in.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
          juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]]
    FIXED [[
                if (size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    && privateDataSize <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]]
    WHY "the VST3 wrapper read a project's private data at an unchecked offset")

# The private data is a binary ValueTree, whose reader trusts every count and size in it: a
# child or array count of 2^31 - 1, a 2 GiB value or nesting deep enough to overflow the stack
# all come from a few bytes. The wrapper only ever writes a tree with its bypass switch, so it
# reads only the two trees it can write and ignores anything else.
quorvane_fix_framework(
    FILES juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
          juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    FAULTY [[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]]
    FIXED [[
                for (const auto bypassed : { false, true })
                {
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty ("Bypass", var (bypassed), nullptr);
                    MemoryOutputStream written;
                    privateData.writeToStream (written);

                    if (written.getDataSize() == static_cast<size_t> (sizeInBytes)
                        && std::memcmp (written.getData(), data, written.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
]]
    WHY "the VST3 wrapper read a project's private data with a reader that trusts its counts")

_quorvane_apply_framework_fixes()
