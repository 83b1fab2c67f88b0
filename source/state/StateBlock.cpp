#include "StateBlock.h"

#include "MarkupScan.h"
#include "Utf8Check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::state
{
namespace
{
constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" in file order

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
    if (length > maximumTextBytes || ! isValidUtf8 (textStart, textEnd) || ! isPlainMarkup (textStart, length))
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
