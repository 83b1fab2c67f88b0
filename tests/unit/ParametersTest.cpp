#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
juce::RangedAudioParameter& parameter (OrvalumeAudioProcessor& processor, const char* id)
{
    auto* found = processor.parameterState.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *found;
}

juce::String textFor (OrvalumeAudioProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameter (processor, id);
    return p.getText (p.convertTo0to1 (plainValue), 1024);
}

float enteredValue (OrvalumeAudioProcessor& processor, const char* id, const char* text)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValueForText (text));
}
} // namespace

TEST (ParameterLayout, FreshInstanceHasTheDefaultsInLayoutOrder)
{
    OrvalumeAudioProcessor processor;
    const std::array<const char*, 9> ids { "orvalume", "rainbow", "width", "harmonics", "micro_delay",
                                           "depth", "glue", "rainbow_amount", "mono_below" };
    const std::array<float, 9> defaults { 0, 0, 100, 100, 100, 100, 100, 100, 0 };

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 9);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), ids[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (processor.parameterState.getRawParameterValue (ids[i])->load(), defaults[i]) << ids[i];
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), defaults[i]) << ids[i];
    }
}

TEST (ParameterLayout, PercentageControlsFollowTheSharedTables)
{
    OrvalumeAudioProcessor processor;
    for (size_t i = 0; i < OrvalumeAudioProcessor::controlIds.size(); ++i)
    {
        auto& p = parameter (processor, OrvalumeAudioProcessor::controlIds[i]);
        EXPECT_EQ (p.getName (100), OrvalumeAudioProcessor::controlNames[i]);
        EXPECT_EQ (p.getLabel(), "%");
        EXPECT_FLOAT_EQ (p.getNormalisableRange().interval, 0.01f);
        EXPECT_EQ (textFor (processor, OrvalumeAudioProcessor::controlIds[i], 100.0f), "100.00");
    }
}

TEST (ParameterTexts, MacroShowsOneDecimalAndReadsOnlyDigitsAndPoints)
{
    OrvalumeAudioProcessor processor;
    struct Shown { float value; const char* text; };
    for (const auto& c : std::array<Shown, 4> { { { 0.0f, "0.0%" }, { 37.5f, "37.5%" }, { 12.34f, "12.3%" }, { 100.0f, "100.0%" } } })
        EXPECT_EQ (textFor (processor, "orvalume", c.value), c.text) << c.value;

    struct Entered { const char* text; float value; };
    const std::array<Entered, 7> entries { { { "42.5%", 42.5f }, { "-20", 20.0f }, { "1e2", 12.0f }, { "1.2.3", 1.2f },
                                             { "", 0.0f }, { "150", 100.0f }, { "abc", 0.0f } } };
    for (const auto& c : entries)
        EXPECT_NEAR (enteredValue (processor, "orvalume", c.text), c.value, 1.0e-4f) << '"' << c.text << '"';
}

TEST (ParameterTexts, CrossoverShowsOriginalOrHertz)
{
    OrvalumeAudioProcessor processor;
    struct Shown { float value; const char* text; };
    const std::array<Shown, 8> shown { { { 0.0f, "ORIGINAL" }, { 0.4f, "ORIGINAL" }, { 1.0f, "20.0 Hz" }, { 2.0f, "20.1 Hz" },
                                         { 100.0f, "27.5 Hz" }, { 500.0f, "99.8 Hz" }, { 501.0f, "100.2 Hz" }, { 1000.0f, "500.0 Hz" } } };
    for (const auto& c : shown)
        EXPECT_EQ (textFor (processor, "mono_below", c.value), c.text) << c.value;
}

TEST (ParameterTexts, CrossoverEntryMapsHertzOntoTheScale)
{
    OrvalumeAudioProcessor processor;
    struct Entered { const char* text; float value; };
    const std::array<Entered, 13> entries { {
        { "Original", 0 }, { "ORIGINAL", 0 }, { "keep the original bass", 0 },
        { "10", 1 }, { "19.99", 1 }, { "0", 0 }, { "-3", 0 },
        { "500", 1000 }, { "750", 1000 }, { "9000", 1000 },
        { "100 Hz", 501 }, { "20 Hz", 1 }, { "  2e2", 716 },
    } };
    for (const auto& c : entries)
        EXPECT_FLOAT_EQ (enteredValue (processor, "mono_below", c.text), c.value) << '"' << c.text << '"';
}
