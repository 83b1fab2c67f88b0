// What must hold after any block of bytes, however damaged or hostile, has been handed to
// setStateInformation. Shared by the robustness test of the normal suite and the fuzzer.
#pragma once

#include "PluginProcessor.h"
#include "StateBlock.h"
#include "StateBlockBytes.h"

#include <cmath>
#include <string>
#include <vector>

namespace quorvane::testing
{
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
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    const auto savedText = "\nsaved: " + std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);

    if (liveValues (processor) != valuesAfter)
        return "restoring what was saved after an accepted block changed a parameter" + savedText;

    if (savedState (processor) != saved)
        return "what was saved after an accepted block does not survive a restore unchanged" + savedText;

    return {};
}
} // namespace quorvane::testing
