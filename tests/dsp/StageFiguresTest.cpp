// The stages driven directly, against the figures the sound is designed around.
#include "reference/SoundstageChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace quorvane::exact;

TEST (SideWidth, BandWeightsAtFullEffectAndWithWidthOff)
{
    struct Case { const char* what; float amount, width, macroEase; SideBands weights; };
    const std::array<Case, 3> cases { {
        { "full macro, quiet material, no phase pull-back", 1.04f, 1.0f, 1.0f, { 0.015f, 1.1872f, 1.78f, 2.508f, 1.832f } },
        { "width at 0: only the lowest band moves", 1.04f, 0.0f, 1.0f, { 0.015f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { "macro off: every band at unit weight", 0.0f, 1.0f, 0.0f, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    } };

    for (const auto& c : cases)
    {
        const auto weights = bandWeights (c.amount, c.width, c.macroEase);
        for (size_t band = 0; band < weights.size(); ++band)
            EXPECT_NEAR (weights[band], c.weights[band], 1e-6f) << c.what << ", band b" << band;
    }
}

TEST (SideWidth, BandsAddUpToTheSide)
{
    SideBandSplit split;
    split.prepare (48000.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float side = std::sin (0.05f * static_cast<float> (i)) + 0.3f * std::sin (1.3f * static_cast<float> (i));
        const auto bands = split.process (side);
        ASSERT_NEAR (weightedSide (bands, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }), side, 1e-6f) << "sample " << i;
    }
}

TEST (MicroDelay, TimesSweepInOppositeDirectionsAt48k)
{
    struct Case { const char* what; float sl, a, b; };
    const std::array<Case, 3> cases { {
        { "LFO at its trough", -1.0f, 0.96f, 2.592f },
        { "LFO at phase 0", 0.0f, 1.584f, 1.968f },
        { "LFO at its crest", 1.0f, 2.208f, 1.344f },
    } };
    for (const auto& c : cases)
    {
        const auto times = microDelayTimes (c.sl, 48000.0f);
        EXPECT_NEAR (times.a, c.a, 1e-5f) << c.what;
        EXPECT_NEAR (times.b, c.b, 1e-5f) << c.what;
    }

    const auto crossing = microDelayTimes (4.0f / 13.0f, 48000.0f);
    EXPECT_NEAR (crossing.a, crossing.b, 1e-5f) << "the two delays meet at sl = 0.3077";
}

TEST (FractionalDelay, ReadsARampAtTheFractionalDelay)
{
    // On a ramp, linear interpolation is exact, so the output is the input minus the delay;
    // 33.5 samples is more than the ring holds and reads 1.5 samples back.
    struct Case { float delay, expectedLag; };
    const std::array<Case, 5> cases { { { 0.96f, 0.96f }, { 1.5f, 1.5f }, { 2.592f, 2.592f }, { 30.5f, 30.5f }, { 33.5f, 1.5f } } };

    for (const auto& c : cases)
    {
        FractionalDelayLine line;
        line.reset();
        for (int n = 0; n < 100; ++n)
        {
            const auto x = static_cast<float> (n);
            const float y = line.writeAndRead (x, c.delay);
            line.advance();
            if (n >= 40)
            {
                ASSERT_NEAR (y, x - c.expectedLag, 1e-4f) << "delay " << c.delay << ", sample " << n;
            }
        }
    }
}

TEST (PhaseSafety, TargetFallsFromFullEffectToFortyPercentAtAntiPhase)
{
    struct Case { float corr, target; };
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

TEST (PhaseSafety, FallsIn80msAndRecoversIn900ms)
{
    constexpr float fs = 48000.0f;
    PhaseSafetyGain gain;
    gain.prepare (fs);
    gain.reset();

    for (int i = 0; i < static_cast<int> (0.08f * fs); ++i)
        gain.process (-1.0f);
    EXPECT_NEAR (gain.get(), 0.4f + 0.6f * std::exp (-1.0f), 2e-4f);

    for (int i = 0; i < static_cast<int> (2.0f * fs); ++i)
        gain.process (-1.0f);
    const float settled = gain.get();
    EXPECT_NEAR (settled, 0.4f, 1e-4f);

    for (int i = 0; i < static_cast<int> (0.9f * fs); ++i)
        gain.process (1.0f);
    EXPECT_NEAR (gain.get(), 1.0f - (1.0f - settled) * std::exp (-1.0f), 1e-3f);
}

TEST (Glue, GainReductionFollowsTheOutputEnvelope)
{
    const float plus3dB = std::pow (10.0f, 3.0f / 20.0f);
    const float floor = std::pow (10.0f, -0.85f / 20.0f); // ≈ 0.9068
    struct Case { const char* what; float envelope, drive, glue, gain; };
    const std::array<Case, 7> cases { {
        { "steady 0 dBFS, full macro and glue", 1.0f, 1.0f, 1.0f, 0.92098f },
        { "+3 dBFS reaches the 0.85 dB floor", plus3dB, 1.0f, 1.0f, floor },
        { "far above full scale stays at the floor", 20.0f, 1.0f, 1.0f, floor },
        { "-11 dBFS and below are left alone", std::pow (10.0f, -11.0f / 20.0f), 1.0f, 1.0f, 1.0f },
        { "glue at 0", 1.0f, 1.0f, 0.0f, 1.0f },
        { "macro off", 1.0f, 0.0f, 1.0f, 1.0f },
        { "half drive halves the reduction in dB", 1.0f, 0.5f, 1.0f, std::pow (10.0f, -0.3575f / 20.0f) },
    } };
    for (const auto& c : cases)
        EXPECT_NEAR (glueGain (c.envelope, c.drive, c.glue), c.gain, 2e-5f) << c.what;
}

TEST (OutputSaturation, FullScaleStaysAndSmallerValuesLift)
{
    const OutputSaturation saturation;
    constexpr float fullMacroBlend = 0.055f;
    struct Case { float in, out; };
    const std::array<Case, 6> cases { { { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 0.5f, 0.50622f }, { -0.5f, -0.50622f }, { 2.0f, 1.95866f }, { 0.0f, 0.0f } } };
    for (const auto& c : cases)
        EXPECT_NEAR (saturation.process (c.in, fullMacroBlend), c.out, 2e-5f) << "input " << c.in;

    EXPECT_EQ (saturation.process (0.5f, 0.0f), 0.5f) << "without blend the curve is not heard";
}

TEST (Crossover, StepsMapOntoTwentyToFiveHundredHertz)
{
    struct Case { float value, hz; };
    const std::array<Case, 6> cases { { { 0.0f, 0.0f }, { 0.4f, 0.0f }, { 0.5f, 20.0f }, { 1.0f, 20.0f }, { 500.5f, 100.0f }, { 1000.0f, 500.0f } } };
    for (const auto& c : cases)
        EXPECT_NEAR (crossoverCutoff (c.value), c.hz, 1e-3f) << "value " << c.value;
}

TEST (BloomGates, WideOrAntiPhaseMaterialGetsNoBloom)
{
    struct Case { const char* what; GateValues gates; float gain; };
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
    struct Corr { float corr, v; };
    for (const auto& c : std::array<Corr, 4> { { { -1.0f, 0.0f }, { -0.1f, 0.0f }, { 0.175f, 0.5f }, { 0.45f, 1.0f } } })
        EXPECT_NEAR (gates.process (0.5f, 0.0f, c.corr).v, c.v, 1e-6f) << "corr " << c.corr;
}

TEST (BloomGates, SideToMidRatioOpensBetween6And52Percent)
{
    struct Case { float sideShare, q; };
    const std::array<Case, 4> cases { { { 0.0f, 0.0f }, { 0.06f, 0.0f }, { 0.29f, 0.5f }, { 0.52f, 1.0f } } };
    for (const auto& c : cases)
    {
        BloomGates gates;
        gates.prepare (48000.0f);
        GateValues g {};
        for (int i = 0; i < 48000; ++i)
            g = gates.process (0.5f, 0.5f * c.sideShare, 1.0f);
        EXPECT_NEAR (g.q, c.q, 1e-3f) << "side at " << c.sideShare << " of the mid";
    }
}

TEST (BloomGates, AnOnsetInTheMidDucksTheBloomTo42Percent)
{
    constexpr int fs = 48000;
    BloomGates gates;
    gates.prepare (static_cast<float> (fs));

    const auto run = [&gates] (float mid, int samples)
    {
        float duck = 0.0f;
        for (int i = 0; i < samples; ++i)
            duck = transientDuck (gates.process (mid, 0.0f, 1.0f).u);
        return duck;
    };

    EXPECT_EQ (run (0.1f, fs), 1.0f) << "a steady level is no transient";
    EXPECT_NEAR (run (0.8f, fs / 200), 0.42f, 1e-6f) << "5 ms into a jump from -20 to -2 dBFS";
    EXPECT_EQ (run (0.8f, fs), 1.0f) << "once the slow envelope has caught up";
}
