// The chain against the plain transcription in ReferenceChain.h, on programme material with
// parameters moving between blocks of varied length.
#include "ReferenceChain.h"
#include "TestSignals.h"
#include "dsp/SoundstageChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
using quorvane::dsp::ParameterSnapshot;

// Each row holds until `until` seconds into the programme. Together they move every
// parameter, switch the bloom both ways, and go between "ORIGINAL" and crossover frequencies.
struct Scene
{
    double until;
    ParameterSnapshot parameters; // width, harmonics, micro delay, depth, glue, rainbow amount, mono below, macro, rainbow
};

const std::array<Scene, 9> scenes { {
    { 0.1, { 100, 100, 100, 100, 100, 100, 0, 0, 0 } },
    { 0.3, { 100, 100, 100, 100, 100, 100, 0, 70, 1 } },
    { 0.5, { 80, 60, 100, 45, 100, 100, 0, 100, 1 } },
    { 0.7, { 100, 100, 30, 100, 75, 40, 1000, 100, 1 } },
    { 0.85, { 25, 100, 100, 0, 100, 100, 412, 55, 0 } },
    { 1.0, { 100, 0, 100, 100, 0, 100, 0.4f, 85, 1 } },
    { 1.2, { 100, 100, 100, 100, 100, 100, 0, 0, 1 } },
    { 1.35, { 60, 100, 100, 100, 100, 100, 1, 100, 0 } },
    { 1.6, { 100, 100, 100, 100, 100, 100, 150, 40, 1 } },
} };

constexpr std::array<int, 8> blockSizes { 512, 1, 64, 480, 7, 1024, 33, 256 };
} // namespace

class ReferenceMatch : public ::testing::TestWithParam<double>
{
};

TEST_P (ReferenceMatch, ChainFollowsTheReferenceOnProgrammeMaterial)
{
    const double sampleRate = GetParam();
    const auto input = testsignals::programme (sampleRate, 1.6f);
    auto chainOut = input;
    auto referenceOut = input;

    quorvane::dsp::SoundstageChain chain;
    reference::State ref;
    chain.prepare (sampleRate);
    reference::prepare (ref, sampleRate);

    float worst = 0.0f, largestEffect = 0.0f;
    size_t worstAt = 0;
    size_t start = 0;
    size_t block = 0;
    for (const auto& scene : scenes)
    {
        const auto sceneEnd = std::min (input.size(), static_cast<size_t> (scene.until * sampleRate));
        for (; start < sceneEnd; ++block)
        {
            const auto length = std::min (sceneEnd - start, static_cast<size_t> (blockSizes[block % blockSizes.size()]));
            chain.setParameters (scene.parameters);
            reference::setTargets (ref, scene.parameters);

            chain.process (chainOut.left.data() + start, chainOut.right.data() + start, static_cast<int> (length));
            for (size_t i = start; i < start + length; ++i)
                reference::step (ref, referenceOut.left[i], referenceOut.right[i]);

            for (size_t i = start; i < start + length; ++i)
            {
                const float error = std::max (std::abs (chainOut.left[i] - referenceOut.left[i]),
                                              std::abs (chainOut.right[i] - referenceOut.right[i]));
                if (error > worst)
                {
                    worst = error;
                    worstAt = i;
                }
                largestEffect = std::max (largestEffect, std::abs (chainOut.left[i] - input.left[i]));
            }
            ASSERT_NEAR (chain.outputCorrelation.load(), ref.published, 1e-5f) << "block " << block;
            start += length;
        }
    }

    ASSERT_EQ (start, input.size()) << "the scenes must cover the whole programme";
    EXPECT_GT (largestEffect, 0.05f) << "the scenes must make the chain do audible work";
    EXPECT_LE (worst, 1e-5f) << "largest difference at sample " << worstAt << " of " << input.size();
    char figure[32];
    std::snprintf (figure, sizeof (figure), "%.3g", static_cast<double> (worst));
    RecordProperty ("largest_difference", figure);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, ReferenceMatch, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& rate) { return std::to_string (static_cast<int> (rate.param)); });
