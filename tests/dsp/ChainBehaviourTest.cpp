// What the whole chain does to the sound, measured on its output.
#include "Parameters.h"
#include "TestSignals.h"
#include "dsp/SoundstageChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

using quorvane::dsp::ParameterSnapshot;
using quorvane::dsp::SoundstageChain;
using testsignals::Stereo;
namespace parameters = quorvane::parameters;
using quorvane::parameters::snapshotOf;

namespace
{
constexpr double fs = 48000.0;

// The cast drops any fraction of a sample; at 48 kHz, seconds (0.5) is 24000.
size_t seconds (double s) { return static_cast<size_t> (s * fs); }

// A chain whose smoothed values start at these parameters.
struct PreparedChain : SoundstageChain
{
    // The parameters go in before prepare, so processing starts with them already in place. In the
    // opposite order a test would also measure the glide from the earlier values.
    explicit PreparedChain (const ParameterSnapshot& parameters)
    {
        setParameters (parameters);
        prepare (fs);
    }
};

// The generators are plain function pointers, so only lambdas without captures can be passed; they
// can still read fs because it is a namespace constant. A mid of 0.3 and a side of 0.2 give 0.5 on
// the left and 0.1 on the right.
Stereo fromMidAndSide (size_t length, float (*mid) (size_t), float (*side) (size_t))
{
    Stereo s = testsignals::silence (length);
    for (size_t i = 0; i < length; ++i)
    {
        s.left[i] = mid (i) + side (i);
        s.right[i] = mid (i) - side (i);
    }
    return s;
}

// Covers from up to but not including to, which must not exceed the vector's size. An empty range
// divides zero by zero and yields NaN. Summing in double keeps rounding small over tens of
// thousands of squares.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * static_cast<double> (x[i]);
    return std::sqrt (sum / static_cast<double> (to - from));
}

// The half undoes fromMidAndSide: 0.5 on the left and 0.1 on the right give back a side of 0.2.
std::vector<float> sideOf (const Stereo& s)
{
    std::vector<float> side (s.size());
    for (size_t i = 0; i < s.size(); ++i)
        side[i] = (s.left[i] - s.right[i]) * 0.5f;
    return side;
}

// The generator is built from the seed on each call, so the result does not depend on noise made
// earlier.
std::vector<float> noise (size_t length, std::uint32_t seed, float level)
{
    testsignals::Noise n { seed };
    std::vector<float> x (length);
    for (auto& v : x)
        v = level * n.next();
    return x;
}
} // namespace

TEST (ChainSound, TransparentAtTheDefaults)
{
    const auto input = testsignals::programme (44100.0, 1.6f);
    auto output = input;
    SoundstageChain chain;
    chain.prepare (44100.0);
    chain.setParameters (snapshotOf());
    testsignals::processInBlocks (chain, output, 441);

    // Mid/side and back, and five bands summed to one, cost at most a couple of units in
    // the last place at full scale.
    const float fullScaleUlp = std::numeric_limits<float>::epsilon();
    // Epsilon is the float spacing just above 1.0, so the bound is about 2.4e-7 whatever the
    // sample's own level. The assertion ends the test at the first sample outside it.
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_LE (std::abs (output.left[i] - input.left[i]), 2.0f * fullScaleUlp) << "sample " << i;
        ASSERT_LE (std::abs (output.right[i] - input.right[i]), 2.0f * fullScaleUlp) << "sample " << i;
    }
}

TEST (ChainSound, PhaseSafetyFollowsTheOutputCorrelation)
{
    // In twelve seconds of silence, decaying values can sink into the denormal range, where
    // arithmetic may be far slower. The guard stays in scope for all the cases.
    const testsignals::ScopedFlushDenormals flush;
    struct Case
    {
        const char* what;
        float leftToRight;
        double toneSeconds, silenceSeconds;
        float corr, gain, tolerance;
    };
    // The silence case expects 0.75 + 0.25 * 0.8333, a gain of about 0.958 at zero correlation.
    // Mono noise has a tolerance of zero, so its gain must be exactly 1.
    const std::array<Case, 3> cases { {
        { "mono noise", 1.0f, 2.0, 0.0, 1.0f, 1.0f, 0.0f },
        { "anti-phase noise", -1.0f, 2.0, 0.0, -1.0f, 0.4f, 1e-4f },
        { "long silence after a correlated signal", 1.0f, 0.5, 12.0, 0.0f, 0.75f + 0.25f * (0.25f / 0.3f), 2e-4f },
    } };

    for (const auto& c : cases)
    {
        PreparedChain chain (snapshotOf ({ { parameters::orvalume, 50 } }));
        const auto left = noise (seconds (c.toneSeconds), 11, 0.4f);
        // The signal may be longer than the noise, and the loop below fills only the noise's
        // length. In the last case 24000 samples of noise lead 576000 of silence.
        Stereo signal = testsignals::silence (seconds (c.toneSeconds + c.silenceSeconds));
        for (size_t i = 0; i < left.size(); ++i)
        {
            signal.left[i] = left[i];
            signal.right[i] = c.leftToRight * left[i];
        }
        testsignals::processInBlocks (chain, signal);
        // Both readings are taken once, after the last block, so they test where the detector ends
        // up and not its path there.
        EXPECT_NEAR (chain.outputCorrelation.load(), c.corr, 1e-3f) << c.what;
        EXPECT_NEAR (chain.getPhaseSafetyGain(), c.gain, c.tolerance) << c.what;
    }
}

TEST (ChainSound, RainbowBloomWithTheMacroOffWidensMonoInput)
{
    // Every other stage is transparent at macro 0, so the output side is the bloom alone,
    // level-matched to the mid above 180 Hz at a gain of 0.12 (not the 0.3 of full macro).
    // The match follows the bloom's power with a faster attack than the mid's, so on these
    // steady tones it lands some 15 % under that.
    PreparedChain chain (snapshotOf ({ { parameters::rainbow, 1 } }));
    Stereo signal = fromMidAndSide (
        seconds (1.5), [] (size_t i) { return 0.2f * testsignals::sine (1250.0f, fs, i) + 0.15f * testsignals::sine (2500.0f, fs, i)
                                            + 0.1f * testsignals::sine (4100.0f, fs, i); }, [] (size_t) { return 0.0f; });
    // Copied before processing, which overwrites the signal in place. With a side of zero, the
    // left channel is the mid itself.
    const auto mid = signal.left;
    testsignals::processInBlocks (chain, signal);

    // The first half second is left out so that the start-up does not count. The remaining second
    // holds whole cycles of all three tones, so no partial cycle skews the levels.
    const double sideLevel = rms (sideOf (signal), seconds (0.5), signal.size());
    const double midLevel = rms (mid, seconds (0.5), signal.size());
    // A gain of 0.12 less 15 % is about 0.10, inside the limits. A missing bloom fails the lower
    // one, and the full macro's 0.3 fails the upper.
    EXPECT_GT (sideLevel / midLevel, 0.08);
    EXPECT_LT (sideLevel / midLevel, 0.13);
}

TEST (ChainSound, WideInputGetsNoBloom)
{
    // Unrelated channels: the side is as loud as the mid, far above the 0.52 where the
    // bloom is gated out completely. With the macro off no other stage looks at the output
    // correlation, so the outputs must match exactly.
    const auto left = noise (seconds (1.0), 21, 0.3f), right = noise (seconds (1.0), 22, 0.3f);
    Stereo withBloom { left, right }, without { left, right };
    PreparedChain on (snapshotOf ({ { parameters::rainbow, 1 } }));
    PreparedChain off (snapshotOf());
    testsignals::processInBlocks (on, withBloom);
    testsignals::processInBlocks (off, without);

    // The comparison starts at sample 4800, leaving the detectors time to settle from their empty
    // start.
    for (size_t i = seconds (0.1); i < left.size(); ++i)
    {
        ASSERT_EQ (withBloom.left[i], without.left[i]) << "sample " << i;
        ASSERT_EQ (withBloom.right[i], without.right[i]) << "sample " << i;
    }
}

TEST (ChainSound, CrossoverHighPassesTheSideWithTheMacroOff)
{
    // 12 dB/octave from two one-pole high-pass sections at 500 Hz; the mid is untouched.
    const double a = std::exp (-2.0 * 3.141592653589793 * 500.0 / fs);
    // Response of one section, a(1 - z^-1) / (1 - a z^-1), in decibels and doubled for the two in
    // series. At 500 Hz each gives about -3.3 dB, so the pair gives -6.6 dB.
    const auto expectedDb = [a] (double hz) {
        const auto z1 = std::polar (1.0, -2.0 * 3.141592653589793 * hz / fs);
        return 2.0 * 20.0 * std::log10 (std::abs (a * (1.0 - z1) / (1.0 - a * z1)));
    };

    struct Case
    {
        float hz;
        // A lambda capturing hz would not convert to this pointer, so each case repeats its
        // frequency in the tone. The two must be changed together, or the gain is compared with
        // the wrong point of the curve.
        float (*side) (size_t);
    };
    const std::array<Case, 4> cases { {
        { 50.0f, [] (size_t i) { return 0.2f * testsignals::sine (50.0f, fs, i); } },
        { 200.0f, [] (size_t i) { return 0.2f * testsignals::sine (200.0f, fs, i); } },
        { 500.0f, [] (size_t i) { return 0.2f * testsignals::sine (500.0f, fs, i); } },
        { 5000.0f, [] (size_t i) { return 0.2f * testsignals::sine (5000.0f, fs, i); } },
    } };
    const auto mid = [] (size_t i) { return 0.3f * testsignals::sine (1000.0f, fs, i); };

    for (const auto& c : cases)
    {
        // The setting 1000 is paired with the 500 Hz corner used in the expected curve; changing
        // one means changing the other.
        PreparedChain chain (snapshotOf ({ { parameters::monoBelow, 1000 } }));
        const auto input = fromMidAndSide (seconds (1.0), mid, c.side);
        auto output = input;
        testsignals::processInBlocks (chain, output);

        const size_t from = seconds (0.5), to = seconds (1.0);
        const double gainDb = 20.0 * std::log10 (rms (sideOf (output), from, to) / rms (sideOf (input), from, to));
        EXPECT_NEAR (gainDb, expectedDb (static_cast<double> (c.hz)), 0.02) << c.hz << " Hz";
        for (size_t i = from; i < to; ++i)
            ASSERT_NEAR ((output.left[i] + output.right[i]) * 0.5f, mid (i), 1e-6f) << "mid at sample " << i;
    }
}

TEST (ChainSound, BrokenInputNeverBreaksTheOutput)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float left, right;
        // Marks finite input that overflows inside the chain, and selects which of the two
        // expectations below applies.
        bool overflows;
    };
    // The largest float is about 3.4e38, so 3e38 is itself finite. Equal channels overflow when
    // added, opposite ones when subtracted.
    const std::array<Case, 6> cases { {
        { "NaN on the left", nan, 0.9f, false },
        { "+inf on the right", 0.9f, inf, false },
        { "-inf on both", -inf, -inf, false },
        { "3e38 on the left, whose square overflows", 3e38f, 0.1f, true },
        { "3e38 on both, whose sum overflows", 3e38f, 3e38f, true },
        { "3e38 against -3e38", 3e38f, -3e38f, true },
    } };
    const std::array<ParameterSnapshot, 2> settings { { snapshotOf(), snapshotOf ({ { parameters::width, 70 }, { parameters::microDelay, 80 }, { parameters::glue, 60 }, { parameters::monoBelow, 300 }, { parameters::orvalume, 85 }, { parameters::rainbow, 1 } }) } };
    const size_t at = 1000, length = seconds (0.5);
    const auto programme = testsignals::programme (fs, 0.5f);

    for (const auto& parameters : settings)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto broken = programme;
            broken.left[at] = c.left;
            broken.right[at] = c.right;
            PreparedChain chain (parameters);
            // This block ends exactly on the bad sample, so the returned peak covers samples 0 to
            // 1000 and nothing later.
            const float peakWithBadSample = chain.process (broken.left.data(), broken.right.data(), static_cast<int> (at + 1));
            testsignals::processInBlocks (chain, broken, at + 1, length, 512);

            for (size_t i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (broken.left[i]) && std::isfinite (broken.right[i])) << "sample " << i;
            EXPECT_TRUE (std::isfinite (chain.outputCorrelation.load()));

            // A non-finite sample is heard as silence and skipped by the meter; an overflow
            // clears the history as prepare does and leaves as silence.
            auto expected = programme;
            PreparedChain twin (parameters);
            float peakWithout = 0.0f;
            if (c.overflows)
            {
                // The twin stops just short of the bad sample, and a newly prepared chain takes
                // over just after it. Neither sees that sample, which is written as zero by hand,
                // so the second part carries no history from the first.
                testsignals::processInBlocks (twin, expected, 0, at, 512);
                expected.left[at] = expected.right[at] = 0.0f;
                PreparedChain afterReset (parameters);
                testsignals::processInBlocks (afterReset, expected, at + 1, length, 512);
            }
            else
            {
                // Each channel is replaced separately: with NaN on the left, the 0.9 on the right
                // still goes through the chain.
                expected.left[at] = std::isfinite (c.left) ? c.left : 0.0f;
                expected.right[at] = std::isfinite (c.right) ? c.right : 0.0f;
                // The loop stops before the bad sample, so a finite 0.9 beside a NaN must not
                // raise the peak either.
                for (size_t i = 0; i < at; ++i)
                    peakWithout = std::max ({ peakWithout, std::abs (programme.left[i]), std::abs (programme.right[i]) });
                testsignals::processInBlocks (twin, expected, 0, length, 512);
                EXPECT_EQ (peakWithBadSample, peakWithout);
            }

            for (size_t i = 0; i < length; ++i)
            {
                // Equality is exact although the two runs cut their blocks at different places, so
                // the output must not depend on block boundaries.
                ASSERT_EQ (broken.left[i], expected.left[i]) << "sample " << i;
                ASSERT_EQ (broken.right[i], expected.right[i]) << "sample " << i;
            }
        }
}
