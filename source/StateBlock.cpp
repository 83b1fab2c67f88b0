#include "StateBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::state
{
namespace
{
constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" in file order

// Follows the markup the way the framework's XML reader does, without recursion, and accepts
// only text on which the two cannot disagree. Each rule closes a way to hurt the host:
// - nesting is limited, because the reader recurses once per open element;
// - "<!" must start a comment or a CDATA section: a document type declaration brings entity
//   definitions, which the reader expands recursively without end;
// - processing instructions stand only before the root element: inside it, one followed by
//   text sends the reader round in an endless loop;
// - every "&" must start a complete reference ending in ";" (a name, or a character number of
//   at most the reader's digit count naming a Unicode character): on anything else the reader
//   skips characters it has not checked, steps over a closing quote, or runs off the end of
//   the text, after which it would see different markup than this scan;
// - names are plain ASCII and attribute values are quoted, so both agree on where a tag ends;
// - an element has at most maximumAttributesPerElement attributes (see StateBlock.h);
// - no attribute appears twice in a tag: the framework reads the first one but saves the last,
//   so a project would reopen with other values than it was saved with.
// Text that breaks a rule is not a usable state block anyway.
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
        return static_cast<std::size_t> (end - position) >= length && std::equal (literal, literal + length, position);
    }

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

            if (digit < 0 || (! hex && digit > 9) || ++digits > maximumDigits)
                return false;

            code = code * (hex ? 16u : 10u) + static_cast<juce::uint32> (digit);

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
                return position + 1 != end && isNameChar (position[1]);
            }
        }

        return true;
    }

    const char* position;
    const char* const end;
    std::vector<std::string_view> attributeNames;
};

// Strict UTF-8: complete sequences, shortest form, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8 (const char* text, const char* end)
{
    const auto* byte = reinterpret_cast<const unsigned char*> (text);
    const auto* const last = reinterpret_cast<const unsigned char*> (end);

    while (byte != last)
    {
        const auto lead = *byte++;

        if (lead < 0x80)
            continue;

        int following = 0;
        juce::uint32 code = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { following = 1; code = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { following = 2; code = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { following = 3; code = lead & 0x07u; smallest = 0x10000; }
        else return false;

        if (last - byte < following)
            return false;

        for (; following > 0; --following, ++byte)
        {
            if ((*byte & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (*byte & 0x3fu);
        }

        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}

std::vector<juce::RangedAudioParameter*> parametersInIdOrder (juce::AudioProcessorValueTreeState& parameterState)
{
    std::vector<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : parameterState.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);

    std::sort (parameters.begin(), parameters.end(), [] (const auto* a, const auto* b) { return a->paramID < b->paramID; });
    return parameters;
}

// Reads an entry's value as the framework reads it, except for one case: the framework keeps
// an exponent in an int and overflows on one of ten or more digits. Exponents that long mean
// infinity or zero anyway, so they are cut to four digits first (and reported).
double readNumber (const juce::var& stored, bool& exponentCut)
{
    exponentCut = false;

    if (! stored.isString())
        return static_cast<double> (stored);

    auto text = stored.toString().toStdString();
    const auto isDigit = [&text] (std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    for (auto e = text.find_first_of ("eE"); e != std::string::npos; e = text.find_first_of ("eE", e + 1))
    {
        auto digits = e + 1;

        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
            ++digits;

        while (isDigit (digits) && text[digits] == '0')
            ++digits;

        auto digitsEnd = digits;

        while (isDigit (digitsEnd))
            ++digitsEnd;

        if (digitsEnd - digits > 4)
        {
            text.replace (digits, digitsEnd - digits, "9999");
            exponentCut = true;
        }
    }

    return juce::String (text).getDoubleValue();
}

// The number an entry's value must be replaced with before the framework reads it, if any: the
// framework would hand a NaN straight to the parameter, take a number beyond the float range
// through an overflowing conversion, and overflow on the exponent described above. Any other
// value stays as written, so that what is saved afterwards reads back the same.
std::optional<double> replacementValue (const juce::RangedAudioParameter& parameter, const juce::ValueTree& entry, float current)
{
    if (! entry.hasProperty ("value"))
        return std::nullopt;

    auto exponentCut = false;
    const auto value = readNumber (entry.getProperty ("value"), exponentCut);

    if (std::isnan (value))
        return current;

    if (std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return value > 0.0 ? parameter.getNormalisableRange().end : parameter.getNormalisableRange().start;

    // As the float the parameter will hold: a double too small for a float would not be written
    // back the same, a float is.
    return exponentCut ? std::optional<double> (static_cast<float> (value)) : std::nullopt;
}

// The tree the XML describes, with every attribute a string property of the same name. The
// framework's own conversion takes an attribute whose name starts with "base64:" for binary
// data and believes the byte count written in front of its value: "-1.A" asks for 2^64 - 1
// bytes, which throws out of the host's call, and "500000000.A" takes half a gigabyte on load
// and two thirds of one more in every save. Kept as the text it is, such an attribute weighs
// what it is written with and is saved back exactly as it came. The recursion is as deep as the
// markup scan lets the XML be.
juce::ValueTree treeOf (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    // A value tree has no text, so text and CDATA between the elements have no place in it.
    for (const auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeOf (*child), nullptr);

    return tree;
}
} // namespace

std::unique_ptr<juce::XmlElement> readBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto lengthField = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (lengthField <= 0)
        return {};

    // The length may claim more than the block holds; a zero byte ends the text early. Looking
    // one byte past the longest usable text is enough to tell a text that is too long.
    const auto* textStart = bytes + 8;
    const auto available = std::min ({ static_cast<std::size_t> (lengthField), static_cast<std::size_t> (sizeInBytes - 8),
                                       maximumTextBytes + 1 });
    const auto* textEnd = std::find (textStart, textStart + available, '\0');
    const auto length = static_cast<std::size_t> (textEnd - textStart);

    // The framework's UTF-8 decoder writes past the end of its own buffer on some malformed
    // sequences, so the text must be valid UTF-8 before it becomes a string. Valid text also
    // decodes to exactly these bytes, which is what the markup scan looks at.
    if (length > maximumTextBytes || ! isValidUtf8 (textStart, textEnd) || ! MarkupScan (textStart, length).isPlain())
        return {};

    return juce::parseXML (juce::String::fromUTF8 (textStart, static_cast<int> (length)));
}

void restore (juce::AudioProcessorValueTreeState& parameterState, const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        return;

    auto tree = treeOf (xml);

    for (auto* parameter : parametersInIdOrder (parameterState))
    {
        const auto current = parameterState.getRawParameterValue (parameter->paramID)->load();
        auto hasEntry = false;

        // The framework binds every top-level child whose "id" names the parameter, whatever
        // its type, and the last one wins; each of them is read on the way, so each must be sound.
        for (auto entry : tree)
        {
            if (entry.getProperty ("id").toString() != parameter->paramID)
                continue;

            hasEntry = true;

            if (const auto replacement = replacementValue (*parameter, entry, current))
                entry.setProperty ("value", *replacement, nullptr);
        }

        // Left to the framework, the parameter would get a new entry holding only the "id", and
        // adding that entry makes the framework read the missing value as the default: the
        // parameter would lose its value, and the next save would not carry one for it.
        if (! hasEntry)
            tree.appendChild ({ "PARAM", { { "id", parameter->paramID }, { "value", static_cast<double> (current) } } }, nullptr);
    }

    parameterState.replaceState (tree);
}
} // namespace quorvane::state
