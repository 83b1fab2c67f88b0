// Builds state blocks by hand, for the tests and the fuzzer: JUCE's core only, no plug-in code.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quorvane::testing
{
// A state block around the text; the length field is the text's length unless given.
inline juce::MemoryBlock blockWith (const std::string& text, juce::int64 lengthField = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (lengthField < 0 ? static_cast<juce::int64> (text.size()) : lengthField));
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace quorvane::testing
