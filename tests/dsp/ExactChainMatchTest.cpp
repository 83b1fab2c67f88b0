// The shipped chain against the exact chain it was made from, on every instruction set
// this machine can run: the output within 1e-6 of full scale (-120 dBFS), the published
// correlation within 1e-5, the input peak identical.
#include "ProgrammeScenes.h"
#include "TestSignals.h"
#include "VectorTargetScope.h"
#include "dsp/SoundstageChain.h"
#include "exact/ExactChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

namespace
{
using testsignals::Stereo;

Stereo programme (double sampleRate) { return testsignals::programme (sampleRate, scenes::seconds); }

// The programme with samples a host should never send: NaN, infinities, values so large that a
// sum or a square overflows (the chain starts again from silence), and one just short of that
// (the chain rings far above full scale for a while, as it always has).
Stereo brokenProgramme (double sampleRate)
{
    auto signal = programme (sampleRate);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float broken[][2] { { std::numeric_limits<float>::quiet_NaN(), 0.3f }, { 0.2f, inf }, { -inf, -inf }, { 3e38f, 0.1f }, { 3e38f, 3e38f }, { 3e38f, -3e38f }, { 2e19f, -2e19f } };
    for (size_t k = 0; k < std::size (broken); ++k)
    {
        const auto at = signal.size() * (k + 1) / (std::size (broken) + 1);
        signal.left[at] = broken[k][0];
        signal.right[at] = broken[k][1];
    }
    return signal;
}

struct Material
{
    const char* name;
    Stereo (*make) (double sampleRate);
    bool bloomWithTheMacroOff = false;
};

const Material materials[] { { "programme", programme }, { "broken", brokenProgramme }, { "bloomWithTheMacroOff", programme, true } };

// Within full scale the difference as it is; beyond it (a broken input can ring far above)
// relative to the exact chain's output.
float relativeToFullScale (float fast, float exact)
{
    return std::abs (fast - exact) / std::max (1.0f, std::abs (exact));
}

struct Difference
{
    float output = 0.0f, correlation = 0.0f;
    size_t peaksDiffering = 0;
};

// The fast and the exact chain side by side through the scenes.
template <typename Scenes>
Difference compare (const Scenes& sceneList, const Stereo& input, double sampleRate, Stereo* fastOutput = nullptr)
{
    auto fastOut = input, exactOut = input;
    quorvane::dsp::SoundstageChain fast;
    quorvane::exact::ExactChain exact;
    fast.prepare (sampleRate);
    exact.prepare (sampleRate);

    Difference difference;
    const auto block = [&] (const auto& parameters, size_t start, size_t length) {
        fast.setParameters (parameters);
        exact.setParameters (parameters);
        const float fastPeak = fast.process (fastOut.left.data() + start, fastOut.right.data() + start, static_cast<int> (length));
        const float exactPeak = exact.process (exactOut.left.data() + start, exactOut.right.data() + start, static_cast<int> (length));
        difference.peaksDiffering += fastPeak != exactPeak ? 1 : 0;
        difference.correlation = std::max (difference.correlation, std::abs (fast.outputCorrelation.load() - exact.outputCorrelation.load()));
        for (size_t i = start; i < start + length; ++i)
            difference.output = std::max ({ difference.output, relativeToFullScale (fastOut.left[i], exactOut.left[i]),
                                            relativeToFullScale (fastOut.right[i], exactOut.right[i]) });
    };
    scenes::play (sceneList, sampleRate, input.size(), block);
    if (fastOutput != nullptr)
        *fastOutput = fastOut;
    return difference;
}

std::string figure (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.3g", static_cast<double> (value));
    return text;
}
} // namespace

class ExactChainMatch : public ::testing::TestWithParam<std::tuple<std::int64_t, double, Material>>
{
};

TEST_P (ExactChainMatch, WithinAMillionthOfFullScale)
{
    const auto [target, sampleRate, material] = GetParam();
    const VectorTargetScope path { target };
    ASSERT_EQ (quorvane::dsp::vectorTargets::active(), target);

    const auto input = material.make (sampleRate);
    const auto difference = material.bloomWithTheMacroOff ? compare (scenes::bloomWithTheMacroOff, input, sampleRate)
                                                          : compare (scenes::programme, input, sampleRate);
    EXPECT_LT (difference.output, 1e-6f);
    EXPECT_LE (difference.correlation, 1e-5f);
    EXPECT_EQ (difference.peaksDiffering, 0u);
    RecordProperty ("largest_difference", figure (difference.output));
    RecordProperty ("corr_difference", figure (difference.correlation));
}

INSTANTIATE_TEST_SUITE_P (
    EveryPath, ExactChainMatch,
    ::testing::Combine (::testing::ValuesIn (VectorTargetScope::runnableHere()),
                        ::testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 768000.0), ::testing::ValuesIn (materials)),
    [] (const auto& test) {
        return std::string (quorvane::dsp::vectorTargets::name (std::get<0> (test.param))) + "_"
             + std::to_string (static_cast<int> (std::get<1> (test.param))) + "_" + std::get<2> (test.param).name;
    });

// Both LFOs past their wrap, at a low rate to keep it short.
TEST (ExactChainMatch, PastBothLfoWraps)
{
    constexpr double sampleRate = 8000.0;
    const auto input = testsignals::programme (sampleRate, 92.0f);
    for (const auto target : VectorTargetScope::runnableHere())
    {
        const VectorTargetScope path { target };
        const auto difference = compare (scenes::pastBothLfoWraps, input, sampleRate);
        EXPECT_LT (difference.output, 1e-6f) << quorvane::dsp::vectorTargets::name (target);
        EXPECT_LE (difference.correlation, 1e-5f) << quorvane::dsp::vectorTargets::name (target);
    }
}

TEST (ExactChainMatch, EveryPathGivesTheSameOutputToAMillionth)
{
    const auto input = programme (48000.0);
    Stereo first;
    for (const auto target : VectorTargetScope::runnableHere())
    {
        const VectorTargetScope path { target };
        Stereo output;
        compare (scenes::programme, input, 48000.0, &output);
        if (first.size() == 0)
        {
            first = output;
            continue;
        }
        float largest = 0.0f;
        for (size_t i = 0; i < input.size(); ++i)
            largest = std::max ({ largest, std::abs (output.left[i] - first.left[i]), std::abs (output.right[i] - first.right[i]) });
        EXPECT_LT (largest, 1e-6f) << quorvane::dsp::vectorTargets::name (target);
    }
}

// A second prepare at another rate with every parameter held, "mono_below" on a crossover: the
// bass mono's coefficient belongs to the new rate from the first sample, although the
// parameters handed over afterwards are the same as before.
TEST (ExactChainMatch, PreparedAgainAtAnotherRateWithTheCrossoverHeld)
{
    namespace parameters = quorvane::parameters;
    const auto held = quorvane::parameters::snapshotOf ({ { parameters::orvalume, 70 }, { parameters::monoBelow, 1000 } });
    for (const auto target : VectorTargetScope::runnableHere())
    {
        const VectorTargetScope path { target };
        quorvane::dsp::SoundstageChain fast;
        quorvane::exact::ExactChain exact;
        float largest = 0.0f;
        for (const double sampleRate : { 44100.0, 96000.0 })
        {
            fast.setParameters (held);
            exact.setParameters (held);
            fast.prepare (sampleRate);
            exact.prepare (sampleRate);
            auto fastOut = programme (sampleRate), exactOut = fastOut;
            for (size_t start = 0; start + 512 <= fastOut.size() / 4; start += 512)
            {
                fast.setParameters (held);
                exact.setParameters (held);
                fast.process (fastOut.left.data() + start, fastOut.right.data() + start, 512);
                exact.process (exactOut.left.data() + start, exactOut.right.data() + start, 512);
                for (size_t i = start; i < start + 512; ++i)
                    largest = std::max ({ largest, relativeToFullScale (fastOut.left[i], exactOut.left[i]),
                                          relativeToFullScale (fastOut.right[i], exactOut.right[i]) });
            }
        }
        EXPECT_LT (largest, 1e-6f) << quorvane::dsp::vectorTargets::name (target);
    }
}
