/*
 * Decides in one forward pass whether a text keeps to the accepted markup, storing nothing but the
 * attribute names of the current tag. After the prolog, isPlain alternates between reading a start
 * tag and moving through content to the next one, with a depth counter in place of recursion. The
 * steps share one position that only moves forward. A step that fails may leave it in the middle
 * of a construct, so its caller gives up at once.
 */
#include "MarkupScan.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::state
{
namespace
{
// Follows the markup the way the framework's XML reader does, without recursion (the rules are
// listed in MarkupScan.h).
class MarkupScan
{
public:
    MarkupScan (const char* text, std::size_t length) : position (text), end (text + length) {}

    bool isPlain()
    {
        if (! skipProlog())
            return false;

        int depth = 0;

        for (;;)
        {
            bool opened = false;

            // The depth must be raised before the content is read, since only an opened element
            // has an end tag to wait for. For <a><b/></a> it becomes 1 at a, stays 1 at b and
            // falls to 0 at the end tag; for a lone <a/> it stays 0 and the scan ends there.
            if (! startTag (opened) || (opened && ++depth > maximumNestingDepth) || ! contentUpToNextStartTag (depth))
                return false;

            // The reader stops after the root element, so whatever follows it does not matter.
            if (depth == 0)
                return true;
        }
    }

private:
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* literal) const
    {
        const auto length = std::char_traits<char>::length (literal);
        // The remaining length is compared first, so the comparison cannot read past the end.
        return static_cast<std::size_t> (end - position) >= length && std::equal (literal, literal + length, position);
    }

    // The caller must already have matched the opening characters, which keeps the search's start
    // within the text. Skipping them stops them from serving as part of the terminator: <!--> is
    // not a closed comment.
    bool skipPast (std::size_t opening, const char* terminator)
    {
        const auto terminatorEnd = terminator + std::char_traits<char>::length (terminator);
        const auto found = std::search (position + opening, end, terminator, terminatorEnd);

        if (found == end)
            return false;

        position = found + (terminatorEnd - terminator);
        return true;
    }

    void skipWhitespace()
    {
        while (position != end && (*position == ' ' || (*position >= '\t' && *position <= '\r')))
            ++position;
    }

    bool name()
    {
        const auto start = position;

        while (position != end && isNameChar (*position))
            ++position;

        return position != start;
    }

    bool attributeNamesAreUnique()
    {
        // Sorting brings equal names together, so comparing neighbours is enough. The lost order
        // does not matter, because the list is cleared for each tag.
        std::sort (attributeNames.begin(), attributeNames.end());
        return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
    }

    bool skipProlog()
    {
        for (;;)
        {
            skipWhitespace();

            if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool reference()
    {
        ++position; // the '&'

        // An empty name fails, so "&;" is refused, and the end is tested before the semicolon is
        // read and consumed.
        if (position == end || *position != '#')
            return name() && position != end && *position++ == ';';

        ++position;
        const auto hex = position != end && (*position == 'x' || *position == 'X');

        if (hex)
            ++position;

        const auto maximumDigits = hex ? 8 : 12;
        juce::uint32 code = 0;
        int digits = 0;

        for (; position != end && *position != ';'; ++position)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (static_cast<unsigned char> (*position)));

            // Leading zeros count towards the limit, so nine hexadecimal digits fail even when
            // their value is small.
            if (digit < 0 || (! hex && digit > 9) || ++digits > maximumDigits)
                return false;

            code = code * (hex ? 16u : 10u) + static_cast<juce::uint32> (digit);

            // Checked after each digit, so the next multiplication cannot overflow: at most
            // 0x10ffff * 16 + 15, which fits 32 bits.
            if (code > 0x10ffff)
                return false;
        }

        if (position == end || digits == 0 || code == 0)
            return false;

        ++position;
        return true;
    }

    bool quotedValue()
    {
        if (position == end || (*position != '"' && *position != '\''))
            return false;

        const auto quote = *position++;

        // The other kind of quote, "<" and ">" are ordinary characters here. A reference cannot
        // carry the position over the closing quote, because neither a name nor a digit can be a
        // quote.
        while (position != end && *position != quote)
        {
            if (*position != '&')
                ++position;
            else if (! reference())
                return false;
        }

        if (position == end)
            return false;

        ++position;
        return true;
    }

    bool startTag (bool& opened)
    {
        if (! startsWith ("<"))
            return false;

        ++position;

        if (! name())
            return false;

        attributeNames.clear();

        for (;;)
        {
            skipWhitespace();

            if (startsWith ("/>") || startsWith (">"))
            {
                opened = *position == '>';
                position += opened ? 1 : 2;
                return attributeNamesAreUnique();
            }

            const auto nameStart = position;

            if (! name())
                return false;

            attributeNames.emplace_back (nameStart, static_cast<std::size_t> (position - nameStart));

            // Tested as names are added, so an overlong tag is refused before its names are
            // sorted.
            if (attributeNames.size() > maximumAttributesPerElement)
                return false;

            skipWhitespace();

            if (! startsWith ("="))
                return false;

            ++position;
            skipWhitespace();

            if (! quotedValue())
                return false;
        }
    }

    // Leaves the position on the next child's start tag, or after the end tag that closes the
    // root element.
    bool contentUpToNextStartTag (int& depth)
    {
        // An end tag's name is not compared with the open element's; it simply closes the
        // innermost one.
        while (depth > 0)
        {
            if (position == end)
                return false;

            if (*position == '&')
            {
                if (! reference())
                    return false;
            }
            else if (*position != '<')
            {
                ++position;
            }
            else if (startsWith ("</"))
            {
                if (! skipPast (2, ">"))
                    return false;

                --depth;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else
            {
                // Reached only after the longer openings have been ruled out, so what remains must
                // be a child's start tag. Anything else, such as "<?" or a "<" at the end of the
                // text, is refused. The position stays on the "<", where startTag expects it.
                return position + 1 != end && isNameChar (position[1]);
            }
        }

        return true;
    }

    const char* position;
    const char* const end;
    // Views into the scanned text, not copies, so the text must outlive the scan.
    std::vector<std::string_view> attributeNames;
};
} // namespace

bool isPlainMarkup (const char* text, std::size_t length)
{
    return MarkupScan (text, length).isPlain();
}
} // namespace quorvane::state
