// What must hold after any block of bytes, however damaged or hostile, has been handed to
// setStateInformation. Shared by the robustness test of the normal suite and the fuzzer.
#pragma once

#include "PluginProcessor.h"
#include "state/StateBlock.h"
#include "StateBlockBytes.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::testing
{
// The most the framework's XML writer makes of one byte of text: a quote inside a value
// becomes "&quot;".
constexpr size_t largestEscapeBytes = 6;

// Room for the nine entries a save appends for parameters a block lacks, each with the longest
// text of a number.
constexpr size_t appendedEntriesBytes = 9 * 64;

// The values the audio thread reads, in host order.
inline std::vector<float> liveValues (OrvalumeAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.parameterState.getRawParameterValue (ranged->paramID)->load());

    return values;
}

inline juce::MemoryBlock savedState (OrvalumeAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Restores the block and returns what went wrong, or an empty string. A block the reader
// refuses must change nothing at all; an accepted one must leave every parameter finite and in
// range, and what is saved afterwards must come back unchanged.
inline std::string restoreAndCheck (OrvalumeAudioProcessor& processor, const void* data, int sizeInBytes)
{
    const auto valuesBefore = liveValues (processor);
    const auto savedBefore = savedState (processor);
    const auto xml = state::readBlock (data, sizeInBytes);
    const auto usable = xml != nullptr
                     && xml->getTagName().equalsIgnoreCase (processor.parameterState.state.getType().toString());

    processor.setStateInformation (data, sizeInBytes);

    if (! usable)
    {
        if (liveValues (processor) != valuesBefore)
            return "a rejected block changed a parameter";

        if (savedState (processor) != savedBefore)
            return "a rejected block changed the saved state";

        return {};
    }

    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto value = processor.parameterState.getRawParameterValue (ranged.paramID)->load();
        const auto& range = ranged.getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            return ranged.paramID.toStdString() + " is " + std::to_string (value) + " after an accepted block";
    }

    const auto valuesAfter = liveValues (processor);
    const auto saved = savedState (processor);

    // A save writes what the block held, escaped, and entries for the parameters it lacked;
    // nothing written inside the block may make it bigger than that.
    if (saved.getSize() > largestEscapeBytes * static_cast<size_t> (sizeInBytes) + appendedEntriesBytes)
        return "the save after an accepted block of " + std::to_string (sizeInBytes) + " bytes takes "
             + std::to_string (saved.getSize());

    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    const auto savedText = "\nsaved: " + std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);

    if (liveValues (processor) != valuesAfter)
        return "restoring what was saved after an accepted block changed a parameter" + savedText;

    if (savedState (processor) != saved)
        return "what was saved after an accepted block does not survive a restore unchanged" + savedText;

    return {};
}
} // namespace quorvane::testing
