/*
 * Translates between the texts a user types or reads and a hosted parameter's normalised 0 to 1
 * value. The plug-in's own texts at both ends are probed to learn whether it shows words or
 * numbers, its limits and its unit. An entry is checked against that result and only then handed
 * to the plug-in's text conversion. The listing is built from the same probing, so what it shows
 * and what is accepted agree.
 */
#include "ParameterText.h"

#include "PluginHost.h"
#include "ToolError.h"

#include <array>
#include <optional>

namespace quorvane::render
{
namespace
{
// A plain decimal number at the start of a text and what follows it. No exponent: the plug-in's
// macro entry drops letters, so "1e2" would quietly become 12.
struct LeadingNumber
{
    double value = 0.0;
    juce::String rest;
};

std::optional<LeadingNumber> leadingNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const auto start = p;
    if (*p == '-' || *p == '+')
        ++p;
    int digits = 0;
    while (p.isDigit())
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (p.isDigit())
            ++p, ++digits;
    }
    if (digits == 0)
        return std::nullopt;

    // Everything passed so far is ASCII, so the pointer distance is also the character count that
    // substring expects.
    const auto length = static_cast<int> (p - start);
    return LeadingNumber { trimmed.substring (0, length).getDoubleValue(), trimmed.substring (length).trim() };
}

// What a parameter shows at its ends: numbers with a unit, or words (a switch, "ORIGINAL").
struct Shape
{
    juce::StringArray words; // shown texts that are not numbers, lowest value first
    // shapeOf leaves both set or both empty; isSwitch tests one and the code after it dereferences
    // both.
    std::optional<double> lowest, highest;
    juce::String lowestText, highestText, unit;

    bool isSwitch() const { return ! lowest.has_value(); }
};

Shape shapeOf (juce::AudioProcessorParameter& parameter)
{
    Shape shape;
    const auto text = [&] (float normalised) { return parameter.getText (normalised, 1024); };

    // An end that shows a word (e.g. "ORIGINAL") is a value of its own; the numbers start where
    // the texts turn numeric, found by bisection because a VST3 host is not told the step.
    const auto numberAt = [&] (float end, float other, juce::String& shown) -> std::optional<double> {
        shown = text (end);
        if (! leadingNumber (shown).has_value())
        {
            if (! leadingNumber (text (other)).has_value())
                return std::nullopt;
            shape.words.add (shown);
            auto word = end, number = other;
            // Keeps `word` on a text that is a word and `number` on a numeric one while halving
            // the gap: from 0 and 1, a numeric 0.5 moves `number` there and 0.25 is tried next.
            // Forty halvings leave `number` right beside the boundary.
            for (int i = 0; i < 40; ++i)
            {
                const auto middle = 0.5f * (word + number);
                (leadingNumber (text (middle)).has_value() ? number : word) = middle;
            }
            shown = text (number);
        }
        const auto number = leadingNumber (shown);
        if (shape.unit.isEmpty())
            shape.unit = number->rest;
        return number->value;
    };

    // The low end goes first, which keeps `words` in rising order and gives its unit precedence.
    shape.lowest = numberAt (0.0f, 1.0f, shape.lowestText);
    shape.highest = numberAt (1.0f, 0.0f, shape.highestText);
    // Without a number at either end it is a switch; its two end texts replace `words`, so
    // words[0] is the low state and words[1] the high one.
    if (! shape.lowest.has_value() || ! shape.highest.has_value())
    {
        shape.lowest.reset();
        shape.highest.reset();
        shape.words = { text (0.0f), text (1.0f) };
    }
    if (shape.unit.isEmpty())
        shape.unit = parameter.getLabel();
    return shape;
}

juce::String plainNumber (double value)
{
    // Zeros go before the point: 12.500000 becomes 12.5, while 10.000000 becomes "10." and then
    // 10, its own zero shielded by the point.
    return juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String acceptedTexts (const Shape& shape)
{
    if (shape.isSwitch())
        return "on, off, true, false, 1, 0";
    auto numbers = "a number from " + plainNumber (*shape.lowest) + " to " + plainNumber (*shape.highest)
                 + (shape.unit.isEmpty() ? juce::String() : ", optionally with " + shape.unit);
    return shape.words.isEmpty() ? numbers : shape.words.joinIntoString (", ") + ", or " + numbers;
}
} // namespace

void checkParameterId (const juce::String& id)
{
    const juce::StringArray valid { parameterIds.data(), static_cast<int> (parameterIds.size()) };
    if (! valid.contains (id))
        throw usageError ("no parameter \"" + id + "\"; the parameters are " + valid.joinIntoString (", "));
}

juce::AudioProcessorParameter& hostedParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    // An unknown ID is the user's mistake and ends here; a valid one that the plug-in lacks is a
    // failure of the loaded plug-in.
    checkParameterId (id);
    auto* parameter = hosting::findParameter (instance, id);
    if (parameter == nullptr)
        throw failure ("the loaded plug-in has no parameter \"" + id + "\"; is it Quorvane?");
    return *parameter;
}

float valueForText (juce::AudioProcessorParameter& parameter, const juce::String& id, const juce::String& text)
{
    const auto shape = shapeOf (parameter);
    const auto refuse = [&] (const juce::String& why) {
        return usageError ("\"" + text + "\" is not a value for " + id + ": " + why + " (" + acceptedTexts (shape) + ")");
    };

    if (shape.isSwitch())
    {
        const auto word = text.trim().toLowerCase();
        // Synonyms are mapped to the word the plug-in itself shows, so its text entry receives
        // only its own wording.
        const juce::StringArray off { "off", "false", "0", shape.words[0].toLowerCase() };
        const juce::StringArray on { "on", "true", "1", shape.words[1].toLowerCase() };
        if (off.contains (word))
            return parameter.getValueForText (shape.words[0]);
        if (on.contains (word))
            return parameter.getValueForText (shape.words[1]);
        throw refuse ("it is a switch");
    }

    for (const auto& word : shape.words)
        if (text.trim().equalsIgnoreCase (word))
            return parameter.getValueForText (word);

    const auto number = leadingNumber (text);
    if (! number.has_value() || ! (number->rest.isEmpty() || number->rest.equalsIgnoreCase (shape.unit)))
        throw refuse ("not a plain number");
    // Both ends are accepted. The limits are in shown units, not normalised: with -24 to 24 dB,
    // "24" passes and "24.1 dB" is refused.
    if (number->value < *shape.lowest || number->value > *shape.highest)
        throw refuse ("out of range");
    return parameter.getValueForText (text.trim());
}

juce::String parameterListing (juce::AudioPluginInstance& instance)
{
    struct Row
    {
        juce::String id, name, range, defaultText, accepts;
    };
    std::vector<Row> rows { { "ID", "NAME", "RANGE", "DEFAULT", "ACCEPTS" } };
    for (auto* id : parameterIds)
    {
        auto& parameter = hostedParameter (instance, id);
        const auto shape = shapeOf (parameter);
        // The unit is appended only if the low text lacks it: "0" and "100" with the unit % give
        // "0 .. 100 %".
        juce::String range;
        if (shape.isSwitch())
            range = shape.words.joinIntoString (", ");
        else
            range = (shape.words.isEmpty() ? juce::String() : shape.words.joinIntoString (", ") + ", ")
                  + shape.lowestText + " .. " + shape.highestText
                  + (shape.lowestText.endsWith (shape.unit) ? juce::String() : " " + shape.unit);
        rows.push_back ({ id, parameter.getName (1024), range.trim(), parameter.getText (parameter.getDefaultValue(), 1024),
                          acceptedTexts (shape) });
    }

    // Four widths for five columns, since the last is not padded. The headings are an ordinary
    // row, so they count too.
    std::array<int, 4> widths {};
    for (const auto& row : rows)
    {
        widths[0] = std::max (widths[0], row.id.length());
        widths[1] = std::max (widths[1], row.name.length());
        widths[2] = std::max (widths[2], row.range.length());
        widths[3] = std::max (widths[3], row.defaultText.length());
    }
    juce::String listing;
    for (const auto& row : rows)
        listing << row.id.paddedRight (' ', widths[0] + 2) << row.name.paddedRight (' ', widths[1] + 2)
                << row.range.paddedRight (' ', widths[2] + 2) << row.defaultText.paddedRight (' ', widths[3] + 2)
                << row.accepts << "\n";
    return listing;
}

juce::StringPairArray parameterTexts (juce::AudioPluginInstance& instance)
{
    juce::StringPairArray texts;
    for (auto* id : parameterIds)
        texts.set (id, hostedParameter (instance, id).getCurrentValueAsText());
    return texts;
}
} // namespace quorvane::render
