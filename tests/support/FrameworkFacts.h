#pragma once

// What JUCE itself decides about a plug-in built with it, recorded for each JUCE release Quorvane
// is built and tested with. A release that is not listed has not been looked at: the tests that
// depend on these facts fail with its version until someone checks them and adds its line.

#include <juce_core/juce_core.h>

#include <array>

namespace quorvane::testing
{
struct FrameworkFacts
{
    int major, minor, build;
    // The VST3 factory's classes: the audio component and the edit controller, and from JUCE 8
    // the "Plugin Compatibility Class" after them.
    int factoryClasses;
    // Whether the bundle carries Contents/Resources/moduleinfo.json. JUCE's scanner then takes a
    // plug-in's description from that file, which has no channel counts, instead of loading it.
    bool writesModuleInfo;
    // On the audio thread, inside the plug-in, the framework takes mutex locks (uncontended while
    // nobody else holds them, but locks): the wrapper the processor's callback lock around each
    // block; a parameter whose value changes its listener lock, to tell its listeners; and
    // AudioProcessorValueTreeState its listener list's lock, for a change of one of its parameters.
    int wrapperLocksPerBlock;
    int locksPerParameterChange;
    int valueTreeStateLocksPerChange;
    // The wrapper keeps a thread_local flag that it sets while it delivers a parameter change. The
    // first time a thread touches a dlopen'ed object's thread-local variables, glibc allocates the
    // object's block of them for that thread: one allocation, on the first parameter change.
    int firstParameterChangeAllocations;
};

constexpr std::array<FrameworkFacts, 2> knownFrameworks { {
    { 7, 0, 5, 2, false, 1, 1, 1, 1 },
    { 8, 0, 6, 3, true, 1, 1, 1, 1 },
} };

inline juce::String thisFrameworkVersion()
{
    return juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER);
}

// The facts of the JUCE these tests are built with, or null for a release not looked at yet.
inline const FrameworkFacts* factsOfThisFramework()
{
    for (const auto& facts : knownFrameworks)
        if (facts.major == JUCE_MAJOR_VERSION && facts.minor == JUCE_MINOR_VERSION && facts.build == JUCE_BUILDNUMBER)
            return &facts;
    return nullptr;
}
} // namespace quorvane::testing
