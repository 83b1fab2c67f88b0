// Audio through the built LV2 bundle in our lilv host, with the parameters set on their control
// ports, against the built VST3 bundle in JUCE's VST3 hosting given the same input.
#include "Lv2Host.h"
#include "Vst3Reference.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using namespace quorvane::lv2test;
using testsignals::largestDifference;
using testsignals::Stereo;

constexpr double sampleRate = 48000.0;

Stereo renderLv2 (const Stereo& input, const std::vector<Change>& changes, float* latency = nullptr)
{
    Lv2World world;
    Lv2Instance plugin { world, sampleRate, maximumBlock };
    EXPECT_TRUE (plugin.loaded());
    if (! plugin.loaded())
        return {};
    auto output = renderInBlocks (
        input, changes, [&] (const Setting& s) { plugin.set (s.id, s.plainValue); },
        [&] (float* left, float* right, std::uint32_t length) { plugin.run (left, right, length); });
    if (latency != nullptr)
        *latency = plugin.control ("latency");
    return output;
}

// Built on the first call and then shared by the tests, which only read it.
const Stereo& programme()
{
    static const Stereo signal = testsignals::programme (sampleRate, 3.0f);
    return signal;
}
} // namespace

TEST (Lv2Processing, TransparentAtTheDefaultsAndReportsNoLatency)
{
    // Starts at a value the test would reject, as does the instance's own port field, so 0 can
    // only come from the plug-in.
    float latency = -1.0f;
    const auto output = renderLv2 (programme(), {}, &latency);
    // Mid/side and back and the band split cost a couple of units in the last place.
    EXPECT_LE (largestDifference (output, programme()), 2.0f * std::numeric_limits<float>::epsilon());
    EXPECT_EQ (latency, 0.0f);
}

TEST (Lv2Processing, SoundsLikeTheVst3)
{
    struct Case
    {
        const char* what;
        std::vector<Change> changes;
    };
    const Case cases[] {
        { "the defaults, set explicitly", { { 0, { { "orvalume", 0.0f }, { "width", 100.0f }, { "mono_below", 0.0f } } } } },
        { "macro 70 with the rainbow bloom", { { 0, { { "orvalume", 70.0f }, { "rainbow", 1.0f } } } } },
        { "macro 70 with the bass mono below 100.2 Hz", { { 0, { { "orvalume", 70.0f }, { "mono_below", 501.0f } } } } },
        { "settings changed while it plays",
          { { 0, { { "orvalume", 30.0f } } },
            { 40, { { "orvalume", 90.0f }, { "rainbow", 1.0f }, { "mono_below", 250.0f }, { "width", 42.5f } } },
            { 150, { { "rainbow", 0.0f }, { "glue", 10.0f }, { "depth", 0.0f } } } } },
        { "every parameter moved",
          { { 0, { { "orvalume", 85.0f }, { "rainbow", 1.0f }, { "width", 20.0f }, { "harmonics", 35.5f }, { "micro_delay", 60.0f }, { "depth", 12.25f }, { "glue", 70.0f }, { "rainbow_amount", 45.0f }, { "mono_below", 120.0f } } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lv2 = renderLv2 (programme(), c.changes);
        const auto vst3 = renderVst3 (programme(), sampleRate, c.changes);
        if (c.changes.front().settings.front().plainValue > 0.0f)
        {
            EXPECT_GT (largestDifference (vst3, programme()), 0.05f) << "the settings must have reached the sound";
        }
        EXPECT_EQ (largestDifference (lv2, vst3), 0.0f);
    }
}

// A host's control values the parameters cannot hold: each is limited to its range, a value that
// is no number keeps the last good one, so the sound is the one of the nearest real setting.
TEST (Lv2Processing, ControlValuesOutsideTheRangesSoundAsTheNearestSetting)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    const auto hostile = renderLv2 (programme(), { { 0, { { "orvalume", 250.0f }, { "width", -40.0f }, { "mono_below", 1.0e9f } } },
                                                   { 3, { { "orvalume", nan }, { "width", -infinity }, { "rainbow", nan } } } });
    const auto nearest = renderLv2 (programme(), { { 0, { { "orvalume", 100.0f }, { "width", 0.0f }, { "mono_below", 1000.0f } } } });
    EXPECT_EQ (largestDifference (hostile, nearest), 0.0f);
}

// What the editor reads: the input peak stays on its port for at least 33 ms, so an editor that
// looks at its own pace sees it, and is gone within 66 ms and a block; samples that are no
// number never count. The correlation port follows the output.
TEST (Lv2Processing, TheMeterPortsCarryThePeakForTheEditorAndTheCorrelation)
{
    Lv2World world;
    Lv2Instance plugin { world, sampleRate, maximumBlock };
    ASSERT_TRUE (plugin.loaded());
    constexpr std::uint32_t block = 256;
    constexpr double blockSeconds = block / sampleRate;

    std::vector<float> left (block, 0.0f), right (block, 0.0f);
    left[10] = 0.5f;
    right[20] = std::numeric_limits<float>::quiet_NaN();
    right[30] = std::numeric_limits<float>::infinity();
    plugin.run (left.data(), right.data(), block);
    double heldSeconds = 0.0;
    while (plugin.control ("input_peak") == 0.5f && heldSeconds < 1.0)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        plugin.run (left.data(), right.data(), block);
        heldSeconds += blockSeconds;
    }
    EXPECT_GE (heldSeconds, 0.033);
    EXPECT_LE (heldSeconds, 0.066 + blockSeconds);
    EXPECT_EQ (plugin.control ("input_peak"), 0.0f);

    // Right = -left for a second: the correlation the editor shows heads for -1.
    testsignals::Noise noise { 7 };
    for (int i = 0; i < static_cast<int> (sampleRate) / static_cast<int> (block); ++i)
    {
        for (std::uint32_t j = 0; j < block; ++j)
            right[j] = -(left[j] = 0.25f * noise.next());
        plugin.run (left.data(), right.data(), block);
    }
    EXPECT_LT (plugin.control ("output_correlation"), -0.9f);

    // A run longer than the plug-in's 4096-frame pieces: a transient in its first half must
    // still reach the port.
    constexpr std::uint32_t longRun = 8192;
    Lv2Instance longRuns { world, sampleRate, longRun };
    ASSERT_TRUE (longRuns.loaded());
    std::vector<float> longLeft (longRun, 0.0f), longRight (longRun, 0.0f);
    longLeft[100] = 0.5f;
    longRuns.run (longLeft.data(), longRight.data(), longRun);
    EXPECT_EQ (longRuns.control ("input_peak"), 0.5f);
}
