/*
 * Compares the processor's parameters and their text conversions with values written out as
 * literals. Each test builds its own processor, so no state passes from one to the next. The text
 * tests look a parameter up by ID and go through its own conversions: a plain value is normalised
 * and then written as text, and a typed text is read as a normalised value and turned back into a
 * plain one. Layout is checked by index, because position in the processor's list matters as much
 * as the ID.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Throws on an unknown ID, so a mistyped or removed parameter fails the one test with its name
// instead of crashing the run on a null pointer. The reference belongs to the processor and must
// not outlive it.
juce::RangedAudioParameter& parameter (OrvalumeAudioProcessor& processor, const char* id)
{
    auto* found = processor.parameterState.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *found;
}

juce::String textFor (OrvalumeAudioProcessor& processor, const char* id, float plainValue)
{
    // getText takes a value from 0 to 1, so the plain value is converted first, which also snaps
    // it to the range's step. The length limit of 1024 is far above these texts, so nothing is cut
    // short.
    auto& p = parameter (processor, id);
    return p.getText (p.convertTo0to1 (plainValue), 1024);
}

float enteredValue (OrvalumeAudioProcessor& processor, const char* id, const char* text)
{
    auto& p = parameter (processor, id);
    // convertFrom0to1 limits its input to 0 to 1 and snaps to the step, so the result is a value
    // the parameter can really hold.
    return p.convertFrom0to1 (p.getValueForText (text));
}
} // namespace

TEST (ParameterLayout, FreshInstanceHasTheDefaultsInLayoutOrder)
{
    // Written out rather than read from the parameter table: hosts automate by index and saved
    // projects keep values under these IDs, so an edit of the table that moved one must fail here.
    struct Expected
    {
        const char* id;
        const char* name;
        bool toggle;
        float minimum, maximum, step, defaultValue;
    };
    const std::array<Expected, 9> expected { {
        { "orvalume", "BRELAN", false, 0, 100, 0.01f, 0 },
        { "rainbow", "RAINBOW BLOOM", true, 0, 1, 1, 0 },
        { "width", "WIDTH", false, 0, 100, 0.01f, 100 },
        { "harmonics", "HARMONICS", false, 0, 100, 0.01f, 100 },
        { "micro_delay", "MICRO DELAY", false, 0, 100, 0.01f, 100 },
        { "depth", "DEPTH", false, 0, 100, 0.01f, 100 },
        { "glue", "GLUE", false, 0, 100, 0.01f, 100 },
        { "rainbow_amount", "RAINBOW AMOUNT", false, 0, 100, 0.01f, 100 },
        { "mono_below", "MONO BELOW", false, 0, 1000, 1, 0 },
    } };

    OrvalumeAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Fatal on purpose: the loop indexes the processor's list by the size of the expected table.
    ASSERT_EQ (parameters.size(), 9);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        // The processor hands out base-class pointers, while ID, range and conversions belong to
        // RangedAudioParameter. A failed cast stops the test before the pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), e.id);
        // Audio Unit hosts may order parameters by this hint, so changing it can move automation
        // even when the layout stays the same.
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), e.name) << e.id;
        // The type is checked as well as the range, since a stepped float from 0 to 1 would have
        // the same range as a toggle.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr, e.toggle) << e.id;
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, e.minimum) << e.id;
        EXPECT_EQ (range.end, e.maximum) << e.id;
        EXPECT_EQ (range.interval, e.step) << e.id;
        EXPECT_EQ (range.skew, 1.0f) << e.id;
        // The live value and the declared default are separate: the first is what the processor
        // starts with, the second what a host resets to. Both must agree with the table.
        EXPECT_FLOAT_EQ (processor.parameterState.getRawParameterValue (e.id)->load(), e.defaultValue) << e.id;
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue) << e.id;
    }
}

TEST (ParameterLayout, TheEditorsSixControlsArePercentagesInHostOrder)
{
    // These are indices 2 to 7 of the layout, without the macro, the bloom switch and the
    // crossover.
    const std::array<const char*, 6> ids { "width", "harmonics", "micro_delay", "depth", "glue", "rainbow_amount" };
    ASSERT_EQ (OrvalumeAudioProcessor::controlIds.size(), ids.size());
    OrvalumeAudioProcessor processor;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_STREQ (OrvalumeAudioProcessor::controlIds[i], ids[i]);
        auto& p = parameter (processor, ids[i]);
        EXPECT_EQ (p.getName (100), OrvalumeAudioProcessor::controlNames[i]);
        EXPECT_EQ (p.getLabel(), "%");
        // The text has two decimals and no percent sign, because the label carries the unit. The
        // macro's text, in contrast, includes the sign.
        EXPECT_EQ (textFor (processor, ids[i], 100.0f), "100.00");
    }
}

TEST (ParameterTexts, MacroShowsOneDecimalAndReadsOnlyDigitsAndPoints)
{
    OrvalumeAudioProcessor processor;
    struct Shown
    {
        float value;
        const char* text;
    };
    for (const auto& c : std::array<Shown, 4> { { { 0.0f, "0.0%" }, { 37.5f, "37.5%" }, { 12.34f, "12.3%" }, { 100.0f, "100.0%" } } })
        EXPECT_EQ (textFor (processor, "orvalume", c.value), c.text) << c.value;

    struct Entered
    {
        const char* text;
        float value;
    };
    // Other characters are dropped before the number is read, so "-20" loses its minus and gives
    // 20, and "1e2" becomes 12. Reading ends at a second point, so "1.2.3" gives 1.2. A text
    // without digits gives 0, and 150 is limited to 100.
    const std::array<Entered, 7> entries { { { "42.5%", 42.5f }, { "-20", 20.0f }, { "1e2", 12.0f }, { "1.2.3", 1.2f }, { "", 0.0f }, { "150", 100.0f }, { "abc", 0.0f } } };
    for (const auto& c : entries)
        EXPECT_NEAR (enteredValue (processor, "orvalume", c.text), c.value, 1.0e-4f) << '"' << c.text << '"';
}

TEST (ParameterTexts, CrossoverShowsOriginalOrHertz)
{
    OrvalumeAudioProcessor processor;
    struct Shown
    {
        float value;
        const char* text;
    };
    // The parameter holds a position from 0 to 1000, not hertz. Position 0 is ORIGINAL, and 0.4
    // snaps to it because the step is 1. From 1 upwards the texts follow 20 * 25^((v - 1) / 999),
    // so 1 gives 20 Hz, 1000 gives 500 Hz, and 500 and 501 fall on either side of 100 Hz.
    const std::array<Shown, 8> shown { { { 0.0f, "ORIGINAL" }, { 0.4f, "ORIGINAL" }, { 1.0f, "20.0 Hz" }, { 2.0f, "20.1 Hz" }, { 100.0f, "27.5 Hz" }, { 500.0f, "99.8 Hz" }, { 501.0f, "100.2 Hz" }, { 1000.0f, "500.0 Hz" } } };
    for (const auto& c : shown)
        EXPECT_EQ (textFor (processor, "mono_below", c.value), c.text) << c.value;
}

TEST (ParameterTexts, CrossoverEntryMapsHertzOntoTheScale)
{
    OrvalumeAudioProcessor processor;
    struct Entered
    {
        const char* text;
        float value;
    };
    // The inverse of that curve, rounded to a whole position: 100 Hz lies at 1 + 999 * 0.5 = 500.5
    // and becomes 501, and 2e2 is read as 200 Hz, at 715.6, and becomes 716. Positive entries
    // below 20 Hz stay at 1 so that they don't turn into ORIGINAL, zero and negatives give 0, and
    // anything above 500 Hz ends at 1000.
    const std::array<Entered, 13> entries { {
        { "Original", 0 },
        { "ORIGINAL", 0 },
        { "keep the original bass", 0 },
        { "10", 1 },
        { "19.99", 1 },
        { "0", 0 },
        { "-3", 0 },
        { "500", 1000 },
        { "750", 1000 },
        { "9000", 1000 },
        { "100 Hz", 501 },
        { "20 Hz", 1 },
        { "  2e2", 716 },
    } };
    for (const auto& c : entries)
        EXPECT_FLOAT_EQ (enteredValue (processor, "mono_below", c.text), c.value) << '"' << c.text << '"';
}

// A text that reads as no number, or as an infinity, never gives a parameter a value that is not
// a finite number: "nan" is as unreadable as any other word, and an infinity is limited to the
// range like any number beyond it.
TEST (ParameterTexts, NoTextGivesAValueThatIsNotFinite)
{
    OrvalumeAudioProcessor processor;
    // Taken from the table, so a parameter added there is covered without an edit here.
    for (const auto* entry : quorvane::parameters::all)
        for (const char* text : { "nan", "NaN", "-nan", "nan%", "inf", "-inf", "1e999", "-1e999" })
        {
            // The normalised value is tested as it comes, because convertFrom0to1 would limit it
            // first and hide an infinity.
            const auto normalised = parameter (processor, entry->id).getValueForText (text);
            // Comparisons with NaN are false, so this one condition rejects NaN as well as
            // infinities and values out of range.
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << entry->id << " read '" << text << "' as " << normalised;
        }
}
