#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane::render
{
// The plug-in's parameter IDs in host order, from the parameter table. A VST3 host sees only
// hashes of them, so the tool finds each hosted parameter through the hash of its ID.
inline constexpr auto parameterIds = parameters::fieldOf (parameters::all, &parameters::Parameter::id);

// A usage error listing the valid IDs unless `id` is one of them.
void checkParameterId (const juce::String& id);

// The hosted parameter with this ID; a usage error listing the valid IDs if there is none.
juce::AudioProcessorParameter& hostedParameter (juce::AudioPluginInstance&, const juce::String& id);

// The normalised value that `text` gives the parameter, as the plug-in's own text entry reads
// it. Only plain values are let through: a number inside the range the parameter shows
// (optionally with its unit), or one of the words it shows ("ORIGINAL"; a switch also takes
// on/off/true/false/1/0). Anything else is a usage error, not a silent clamp.
float valueForText (juce::AudioProcessorParameter&, const juce::String& id, const juce::String& text);

// One line per parameter for --list: ID, name, range, default and the values it accepts.
juce::String parameterListing (juce::AudioPluginInstance&);

// The parameters' current values as the plug-in shows them, keyed by ID.
juce::StringPairArray parameterTexts (juce::AudioPluginInstance&);
} // namespace quorvane::render
