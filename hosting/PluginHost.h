#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quorvane::hosting
{
// Loads the first plug-in of a VST3 bundle through JUCE's VST3 hosting and prepares it for
// stereo in and out. Must run on the message thread. Returns null and sets errorMessage
// when the bundle cannot be scanned, instantiated or set to stereo.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate,
                                                     int blockSize, juce::String& errorMessage);

// The ID under which a VST3 host sees the plug-in parameter with this string ID.
juce::String vst3ParameterId (const juce::String& parameterId);

// Finds a hosted parameter by the plug-in's string ID (e.g. "orvalume"), or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& parameterId);
} // namespace quorvane::hosting
