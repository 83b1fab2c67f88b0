/*
 * Decodes the text one sequence at a time in a single pass and gives up at the first that breaks
 * the encoding; empty text passes.
 */
#include "Utf8Check.h"

#include <juce_core/juce_core.h>

namespace quorvane::state
{
bool isValidUtf8 (const char* text, const char* end)
{
    const auto* byte = reinterpret_cast<const unsigned char*> (text);
    const auto* const last = reinterpret_cast<const unsigned char*> (end);

    while (byte != last)
    {
        const auto lead = *byte++;

        if (lead < 0x80)
            continue;

        // The smallest code point that needs this many bytes, kept to catch overlong forms once
        // decoded.
        int following = 0;
        juce::uint32 code = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            following = 1;
            code = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            following = 2;
            code = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            following = 3;
            code = lead & 0x07u;
            smallest = 0x10000;
        }
        else
            return false;

        // The loop below reads the following bytes without checking for the end itself.
        if (last - byte < following)
            return false;

        for (; following > 0; --following, ++byte)
        {
            if ((*byte & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (*byte & 0x3fu);
        }

        // For example, c0 af decodes to 0x2f, below the two-byte minimum of 0x80, and is refused.
        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}
} // namespace quorvane::state
