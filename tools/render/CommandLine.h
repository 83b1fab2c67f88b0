#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace quorvane::render
{
// The sample format of OUT when --bits asks for one.
enum class BitDepth { int16, int24, float32 };

struct RenderOptions
{
    enum class Mode { render, listParameters, makeExample, help };

    Mode mode = Mode::render;
    juce::File input, output;                                // render; output also for makeExample
    std::vector<std::pair<juce::String, juce::String>> settings;  // --set ID=VALUE, in order
    std::optional<juce::File> plugin, state, saveState, report, plot, snapshot;
    std::optional<BitDepth> bits;
    int blockSize = 512;
    bool force = false;
    bool quiet = false;
};

// Reads the arguments after the program name; relative paths are taken from the current
// directory. Throws a usage error for anything it cannot read.
RenderOptions parseCommandLine (const juce::StringArray& arguments);

juce::String usageText();
} // namespace quorvane::render
