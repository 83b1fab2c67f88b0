#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace quorvane::render
{
// The sample format of OUT when --bits asks for one.
enum class BitDepth
{
    int16,
    int24,
    float32
};

struct RenderOptions
{
    enum class Mode
    {
        render,
        batch,
        listParameters,
        makeExample,
        help,
        version
    };

    Mode mode = Mode::render;
    juce::File input, output;                                    // render; output also for makeExample
    juce::Array<juce::File> inputs;                              // batch: every IN, in the order given
    juce::File outputFolder;                                     // batch: -o DIR
    int jobs = 0;                                                // batch: --jobs N; 0 for one per core
    std::vector<std::pair<juce::String, juce::String>> settings; // --set ID=VALUE, in order
    std::optional<juce::File> plugin, state, saveState, report, plot, snapshot;
    std::optional<BitDepth> bits;
    int blockSize = 512;
    bool force = false;
    bool quiet = false;
};

// Reads the arguments after the program name; relative paths are taken from the current
// directory. Throws a usage error for anything it cannot read.
RenderOptions parseCommandLine (const juce::StringArray& arguments);

// The command line that asks one render of `input` into `output` with everything else as in
// `options`: what a batch hands each of its jobs. Reading it back gives the same options.
juce::StringArray singleRenderArguments (const RenderOptions& options, const juce::File& input, const juce::File& output);

juce::String usageText();
} // namespace quorvane::render
