// The exact chain against the plain transcription (reference/transcription): two independent
// writings of the same formulas, so that a slip in either shows up as a difference.
#include "ProgrammeScenes.h"
#include "TestSignals.h"
#include "exact/ExactChain.h"
#include "transcription/Transcription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Runs the exact chain and the transcription over the same programme, with parameters changing
// between blocks, and bounds how far their outputs and published correlations drift apart. The
// chain works a block at a time and the transcription a sample at a time, each in place on its own
// copy of the input.
class ReferenceMatch : public ::testing::TestWithParam<double>
{
};

TEST_P (ReferenceMatch, ChainFollowsTheTranscriptionOnProgrammeMaterial)
{
    const double sampleRate = GetParam();
    const auto input = testsignals::programme (sampleRate, scenes::seconds);
    auto chainOut = input;
    auto transcriptionOut = input;

    quorvane::exact::ExactChain chain;
    quorvane::transcription::State transcription;
    chain.prepare (sampleRate);
    quorvane::transcription::prepare (transcription, sampleRate);

    float worst = 0.0f, largestEffect = 0.0f;
    size_t covered = 0;
    scenes::play (sampleRate, input.size(), [&] (const auto& parameters, size_t start, size_t length) {
        chain.setParameters (parameters);
        // Both sides take the new parameters before any sample of the block, and also ahead of an
        // empty block, so their glides stay in step.
        quorvane::transcription::setTargets (transcription, parameters);
        chain.process (chainOut.left.data() + start, chainOut.right.data() + start, static_cast<int> (length));
        for (size_t i = start; i < start + length; ++i)
        {
            quorvane::transcription::step (transcription, transcriptionOut.left[i], transcriptionOut.right[i]);
            worst = std::max ({ worst, std::abs (chainOut.left[i] - transcriptionOut.left[i]),
                                std::abs (chainOut.right[i] - transcriptionOut.right[i]) });
            // Measured against the untouched input, so two sides that merely passed the signal
            // through could not satisfy the test.
            largestEffect = std::max (largestEffect, std::abs (chainOut.left[i] - input.left[i]));
        }
        // An empty block is left out, as it gives neither side a new sample. A failed ASSERT
        // leaves only this lambda, and the remaining blocks still play.
        if (length > 0)
        {
            ASSERT_NEAR (chain.outputCorrelation.load(), transcription.published, 1e-5f) << "block at " << start;
        }
        covered = start + length;
    });

    // Scenes ending before the programme would leave its tail uncompared without any other sign.
    ASSERT_EQ (covered, input.size()) << "the scenes must cover the whole programme";
    EXPECT_GT (largestEffect, 0.05f) << "the scenes must make the chain do audible work";
    EXPECT_LE (worst, 1e-5f);
}

// The cast to int drops the decimals, giving names such as 44100, because test names may not
// contain a point.
INSTANTIATE_TEST_SUITE_P (SampleRates, ReferenceMatch, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& rate) { return std::to_string (static_cast<int> (rate.param)); });
