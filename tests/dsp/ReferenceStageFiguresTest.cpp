// The exact chain's stages driven directly, against the figures the sound is designed around
// that only a single stage shows: the shipped chain is held to this chain to a millionth
// (ExactChainMatchTest), so these figures hold for it too.
#include "exact/DepthAndBloom.h"
#include "exact/FractionalDelayLine.h"
#include "exact/SideWidening.h"
#include "exact/StereoAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace quorvane::exact;

// With every weight at 1 the five bands must sum back to the input. The check runs from the first
// sample, so the filters' start-up has to cancel between bands too, not only their settled
// response.
TEST (SideWidth, BandsAddUpToTheSide)
{
    SideBandSplit split;
    split.prepare (48000.0f);
    for (int i = 0; i < 2000; ++i)
    {
        // At 48 kHz, 0.05 and 1.3 radians per sample are about 382 Hz and 9.9 kHz, so both low and
        // high bands carry signal.
        const float side = std::sin (0.05f * static_cast<float> (i)) + 0.3f * std::sin (1.3f * static_cast<float> (i));
        const auto bands = split.process (side);
        ASSERT_NEAR (weightedSide (bands, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }), side, 1e-6f) << "sample " << i;
    }
}

TEST (FractionalDelay, ReadsARampAtTheFractionalDelay)
{
    // On a ramp, linear interpolation is exact, so the output is the input minus the delay;
    // 33.5 samples is more than the ring holds and reads 1.5 samples back.
    struct Case
    {
        float delay, expectedLag;
    };
    // The last case wraps by 32 samples: 33.5 - 32 = 1.5.
    const std::array<Case, 5> cases { { { 0.96f, 0.96f }, { 1.5f, 1.5f }, { 2.592f, 2.592f }, { 30.5f, 30.5f }, { 33.5f, 1.5f } } };

    for (const auto& c : cases)
    {
        FractionalDelayLine line;
        line.reset();
        for (int n = 0; n < 100; ++n)
        {
            const auto x = static_cast<float> (n);
            const float y = line.writeAndRead (x, c.delay);
            // One advance per sample, after the read, so that each delay counts back from the
            // sample just written.
            line.advance();
            // A delay of 30.5 needs the samples 30 and 31 back, so before n = 31 the output still
            // mixes in what reset left.
            if (n >= 40)
            {
                ASSERT_NEAR (y, x - c.expectedLag, 1e-4f) << "delay " << c.delay << ", sample " << n;
            }
        }
    }
}

TEST (PhaseSafety, TargetFallsFromFullEffectToFortyPercentAtAntiPhase)
{
    struct Case
    {
        float corr, target;
    };
    // The values around -0.25 check that the two slopes meet without a jump. At -0.625, halfway
    // from -1 to -0.25, the target is 0.4 + 0.35 * 0.5 = 0.575.
    const std::array<Case, 8> cases { {
        { 1.0f, 1.0f },
        { 0.05f, 1.0f },
        { 0.0f, 0.75f + 0.25f * (0.25f / 0.3f) }, // ≈ 0.9583, where silence leaves it
        { -0.2499999f, 0.75f },
        { -0.25f, 0.75f },
        { -0.2500001f, 0.75f },
        { -0.625f, 0.575f },
        { -1.0f, 0.4f },
    } };
    for (const auto& c : cases)
        EXPECT_NEAR (phaseSafetyTarget (c.corr), c.target, 1e-6f) << "corr " << c.corr;
}

TEST (BloomGates, WideOrAntiPhaseMaterialGetsNoBloom)
{
    struct Case
    {
        const char* what;
        // The first value closes the bloom as it rises to 1, the last opens it; the middle one is
        // the transient, which must not touch this gain.
        GateValues gates;
        float gain;
    };
    const std::array<Case, 5> cases { {
        { "narrow, correlated", { 0.0f, 0.0f, 1.0f }, 0.12f },
        { "side at 0.52 of the mid or more", { 1.0f, 0.0f, 1.0f }, 0.0f },
        { "output at corr -0.1 or below", { 0.0f, 0.0f, 0.0f }, 0.0f },
        { "halfway on both", { 0.5f, 0.0f, 0.5f }, 0.12f * 0.5f * 0.5f },
        { "a transient leaves the gain to the duck", { 0.0f, 1.0f, 1.0f }, 0.12f },
    } };
    for (const auto& c : cases)
        EXPECT_NEAR (bloomGain (1.0f, 0.0f, c.gates), c.gain, 1e-6f) << c.what;
    EXPECT_NEAR (bloomGain (1.0f, 1.0f, { 0.0f, 0.0f, 1.0f }), 0.3f, 1e-6f) << "full macro";
    EXPECT_EQ (bloomGain (0.0f, 1.0f, { 0.0f, 0.0f, 1.0f }), 0.0f) << "switch off";

    BloomGates gates;
    gates.prepare (48000.0f);
    struct Corr
    {
        float corr, v;
    };
    // v is linear from -0.1 to 0.45: (0.175 + 0.1) / 0.55 = 0.5. One gates object serves all four
    // calls, so v must follow the correlation at once, without smoothing.
    for (const auto& c : std::array<Corr, 4> { { { -1.0f, 0.0f }, { -0.1f, 0.0f }, { 0.175f, 0.5f }, { 0.45f, 1.0f } } })
        EXPECT_NEAR (gates.process (0.5f, 0.0f, c.corr).v, c.v, 1e-6f) << "corr " << c.corr;
}

TEST (BloomGates, AnOnsetInTheMidDucksTheBloomTo42Percent)
{
    constexpr int fs = 48000;
    BloomGates gates;
    gates.prepare (static_cast<float> (fs));

    // Returns the duck of the last sample only. The envelopes carry over from run to run, so the
    // three expectations below depend on their order.
    const auto run = [&gates] (float mid, int samples) {
        float duck = 0.0f;
        for (int i = 0; i < samples; ++i)
            duck = transientDuck (gates.process (mid, 0.0f, 1.0f).u);
        return duck;
    };

    EXPECT_EQ (run (0.1f, fs), 1.0f) << "a steady level is no transient";
    // fs / 200 is 240 samples, short enough that the slow envelope still lags the jump.
    EXPECT_NEAR (run (0.8f, fs / 200), 0.42f, 1e-6f) << "5 ms into a jump from -20 to -2 dBFS";
    EXPECT_EQ (run (0.8f, fs), 1.0f) << "once the slow envelope has caught up";
}
