/*
 * Renders a signal through the VST3 bundle, scaling each plain setting to 0..1 on its way to the
 * parameter. renderInBlocks decides the block lengths and when changes apply; the two lambdas
 * passed to it set parameters and process audio.
 */
#include "Vst3Reference.h"

#include "PluginHost.h"
#include "PublishedParameters.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quorvane::lv2test
{
namespace
{
// The value on the 0..1 scale a VST3 parameter takes.
float normalised (const Setting& setting)
{
    const auto p = std::find_if (publishedParameters.begin(), publishedParameters.end(),
                                 [&] (const auto& candidate) { return std::string_view { candidate.id } == setting.id; });
    // For mono_below, with its range of 0 to 1000, a plain 501 becomes 0.501.
    return (setting.plainValue - p->minimum) / (p->maximum - p->minimum);
}
} // namespace

testsignals::Stereo renderVst3 (const testsignals::Stereo& input, double sampleRate, const std::vector<Change>& changes)
{
    juce::String error;
    auto plugin = hosting::loadVst3 (juce::File { QUORVANE_TEST_BUNDLE }, sampleRate, static_cast<int> (maximumBlock), error);
    EXPECT_NE (plugin, nullptr) << error;
    // EXPECT_NE reports a failure but does not leave the function, so null must return before the
    // lambdas use the plug-in.
    if (plugin == nullptr)
        return {};
    juce::AudioBuffer<float> buffer { 2, static_cast<int> (maximumBlock) };
    juce::MidiBuffer midi;
    return renderInBlocks (
        input, changes, [&] (const Setting& s) { hosting::findParameter (*plugin, s.id)->setValueNotifyingHost (normalised (s)); },
        [&] (float* left, float* right, std::uint32_t length) {
            const auto n = static_cast<int> (length);
            // processBlock takes its sample count from the buffer, so the size follows each block;
            // the last flag keeps the memory already allocated for maximumBlock.
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, left, n);
            buffer.copyFrom (1, 0, right, n);
            plugin->processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), n, left);
            std::copy_n (buffer.getReadPointer (1), n, right);
        });
}
} // namespace quorvane::lv2test
