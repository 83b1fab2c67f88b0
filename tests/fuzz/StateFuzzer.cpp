// libFuzzer entry for the state reader. Each input goes to setStateInformation of a fresh
// processor twice: as a whole block, so the header rules are explored, and as the text of a
// block with a correct header, so the XML behind it is. The invariants are those of the
// robustness test; a violation aborts, and libFuzzer keeps the input.
#include "StateInvariants.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
void check (OrvalumeAudioProcessor& processor, const void* data, size_t size)
{
    const auto problem = quorvane::testing::restoreAndCheck (processor, data, static_cast<int> (size));

    if (! problem.empty())
    {
        std::fprintf (stderr, "state invariant broken: %s\n", problem.c_str());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE stays up until the process ends: shutting it down from a static destructor would
    // run after JUCE's own statics are gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()) - 9)
        return 0;

    OrvalumeAudioProcessor processor;
    check (processor, data, size);

    const auto block = quorvane::testing::blockWith (std::string (reinterpret_cast<const char*> (data), size));
    check (processor, block.getData(), block.getSize());
    return 0;
}
