// libFuzzer entry for the state reader. Each input goes to setStateInformation of a fresh
// processor twice: as a whole block, so the header rules are explored, and as the text of a
// block with a correct header, so the XML behind it is. The invariants are those of the
// robustness test; a violation aborts, and libFuzzer keeps the input. A third of the mutations
// are the robustness test's hostile edits of the markup, which find attribute names, values and
// elements that libFuzzer's byte-level mutations and dictionary would rarely hit.
#include "StateInvariants.h"
#include "StateMutations.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize);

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

extern "C" size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    juce::Random random (seed);

    if (random.nextInt (3) == 0)
    {
        std::string text (reinterpret_cast<const char*> (data), size);
        quorvane::testing::editOnce (text, random);

        if (text.size() <= maxSize)
        {
            std::copy (text.begin(), text.end(), data);
            return text.size();
        }
    }

    return LLVMFuzzerMutate (data, size, maxSize);
}
