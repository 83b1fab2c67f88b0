#pragma once

#include "StereoAnalysis.h"

#include <juce_graphics/juce_graphics.h>

namespace quorvane::render
{
// Correlation and width over time, input against output, as a picture for the --plot option.
juce::Image drawAnalysisPlot (const StereoAnalyser& before, const StereoAnalyser& after, const juce::String& title);

// The image as PNG bytes.
juce::MemoryBlock encodePng (const juce::Image&);
} // namespace quorvane::render
