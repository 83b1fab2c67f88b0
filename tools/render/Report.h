#pragma once

#include "StereoAnalysis.h"

#include <juce_core/juce_core.h>

namespace quorvane::render
{
struct RenderFacts
{
    juce::File input, output;
    double sampleRate = 0.0;
    juce::int64 frames = 0;
    int inputChannels = 2;
    juce::String outputFormat;        // e.g. "24-bit WAV"
    juce::StringPairArray parameters; // ID -> the value as the plug-in shows it
    StereoSummary before, after;
};

// The short report on standard output.
juce::String reportText (const RenderFacts&);

// The same report for scripts. Values that are not finite (-inf dB of silence, an undefined
// correlation) are null.
juce::String reportJson (const RenderFacts&);
} // namespace quorvane::render
