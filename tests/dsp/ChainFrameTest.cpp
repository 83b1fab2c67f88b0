// The frame around the stages: per-sample smoothing, preparation, and block framing.
#include "Parameters.h"
#include "TestSignals.h"
#include "dsp/SoundstageChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using quorvane::dsp::ParameterSnapshot;
using quorvane::dsp::SmoothedControls;
using quorvane::dsp::SmoothedValue;
using quorvane::dsp::SoundstageChain;
namespace parameters = quorvane::parameters;
using quorvane::parameters::snapshotOf;

namespace
{
// Plays generated signals through SoundstageChain and checks either the smoothed controls it
// exposes or its output, sample by sample. The helpers read a control's current value and its
// target through a member pointer, so one loop can cover the whole table. Order of calls carries
// much of the meaning: setParameters after prepare makes the controls glide from where they were,
// while setParameters before prepare makes them start at the new targets. Output tests run two
// chains on copies of one programme and demand exact equality, so both must get the same samples
// in the same block lengths.
struct Smoothed
{
    const char* name;
    SmoothedValue SmoothedControls::*value;
};

// The order matters: the glide test picks its rows by index, from all[0] for the macro to all[9]
// for the mono coefficient, so a row inserted or moved here must be matched there.
const std::array<Smoothed, 10> everySmoothedValue { {
    { "macro", &SmoothedControls::macro },
    { "rainbow switch", &SmoothedControls::rainbow },
    { "width", &SmoothedControls::width },
    { "harmonics", &SmoothedControls::harmonics },
    { "micro delay", &SmoothedControls::microDelay },
    { "depth", &SmoothedControls::depth },
    { "glue", &SmoothedControls::glue },
    { "rainbow amount", &SmoothedControls::rainbowAmount },
    { "mono flag", &SmoothedControls::monoFlag },
    { "mono coefficient", &SmoothedControls::monoCoefficient },
} };

float valueOf (const SoundstageChain& chain, const Smoothed& s) { return (chain.getSmoothedControls().*s.value).value; }
float targetOf (const SoundstageChain& chain, const Smoothed& s) { return (chain.getSmoothedControls().*s.value).target; }

void expectAllAtTargets (const SoundstageChain& chain, const char* when)
{
    for (const auto& s : everySmoothedValue)
        EXPECT_EQ (valueOf (chain, s), targetOf (chain, s)) << s.name << " " << when;
}

// Compares the half-open range [from, to) with no tolerance. ASSERT leaves this helper at the
// first differing sample, which keeps the log short, but the calling test carries on.
void expectSameOutput (const testsignals::Stereo& a, const testsignals::Stereo& b, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << "sample " << i;
        ASSERT_EQ (a.right[i], b.right[i]) << "sample " << i;
    }
}

// The expected smoothing coefficient of a one-pole filter at hz: at 48 kHz, 120 Hz gives about
// 0.9844 and 500 Hz about 0.9366.
float onePole (float hz, float fs) { return std::exp (-6.2831855f * hz / fs); }

const auto busy = snapshotOf ({ { parameters::width, 40 }, { parameters::harmonics, 70 }, { parameters::microDelay, 60 }, { parameters::depth, 80 }, { parameters::glue, 90 }, { parameters::rainbowAmount, 50 }, { parameters::monoBelow, 700 }, { parameters::orvalume, 100 }, { parameters::rainbow, 1 } });
} // namespace

TEST (Smoothing, GlidesWithItsTimeConstantsAndSnapsOnlyWhereItShould)
{
    constexpr float fs = 48000.0f;
    SoundstageChain chain;
    chain.prepare (static_cast<double> (fs));
    // Set after prepare, so the controls begin at their defaults and have a distance to glide.
    // Each parameter is put at the far end from its default.
    chain.setParameters (snapshotOf ({ { parameters::width, 0 }, { parameters::harmonics, 0 }, { parameters::microDelay, 0 }, { parameters::depth, 0 }, { parameters::glue, 0 }, { parameters::rainbowAmount, 0 }, { parameters::monoBelow, 1000 }, { parameters::orvalume, 100 }, { parameters::rainbow, 1 } }));

    struct Glide
    {
        const Smoothed& s;
        float start, target, seconds;
        bool snaps;
    };
    const auto& all = everySmoothedValue;
    const float c120 = onePole (120.0f, fs), c500 = onePole (500.0f, fs);
    // Start is the value under default parameters, target the one under the snapshot above. The
    // last row expects the 500 Hz coefficient although monoBelow was set to 1000.
    const std::array<Glide, 10> glides { {
        { all[0], 0.0f, 1.0f, 0.045f, false },
        { all[1], 0.0f, 1.0f, 0.06f, false },
        { all[2], 1.0f, 0.0f, 0.045f, true },
        { all[3], 1.0f, 0.0f, 0.045f, true },
        { all[4], 1.0f, 0.0f, 0.045f, true },
        { all[5], 1.0f, 0.0f, 0.045f, true },
        { all[6], 1.0f, 0.0f, 0.045f, true },
        { all[7], 1.0f, 0.0f, 0.045f, true },
        { all[8], 0.0f, 1.0f, 0.045f, true },
        { all[9], c120, c500, 0.045f, true },
    } };

    // One 45 ms time constant in, each value has covered 1 - 1/e of its way (the rainbow
    // switch less, on its 60 ms constant).
    auto signal = testsignals::silence (2160);
    testsignals::processInBlocks (chain, signal);
    for (const auto& g : glides)
    {
        const auto& s = g.s;
        // An exponential approach evaluated at 45 ms. From 0 to 1, a 45 ms constant gives 1 -
        // exp(-1), about 0.632, and the 60 ms switch 1 - exp(-0.75), about 0.528. The tolerance
        // scales with the distance, because the coefficient moves by only about 0.048.
        const float expected = g.target + (g.start - g.target) * std::exp (-0.045f / g.seconds);
        EXPECT_NEAR (valueOf (chain, s), expected, 2e-3f * std::abs (g.start - g.target)) << s.name;
    }

    // Another full second, some 22 time constants of 45 ms, so what still separates a value from
    // its target is down to snapping or float rounding.
    signal = testsignals::silence (48000);
    testsignals::processInBlocks (chain, signal);
    for (const auto& g : glides)
    {
        const auto& s = g.s;
        if (g.snaps && g.target == 0.0f)
            EXPECT_EQ (valueOf (chain, s), 0.0f) << s.name << " has arrived and snapped";
        else if (g.snaps)
            // Toward a target near 1 a float glide stalls a few 1e-5 short of the snap distance.
            EXPECT_NEAR (valueOf (chain, s), g.target, 1e-4f) << s.name;
        else
            EXPECT_NE (valueOf (chain, s), g.target) << s.name << " only approaches its target";
    }

    // Back to the defaults: the macro and the switch head for 0 but never land on it.
    chain.setParameters (snapshotOf());
    // The buffer is reused as the last pass left it. Only its length counts here, since the checks
    // read the controls and not the sound.
    testsignals::processInBlocks (chain, signal);
    for (const auto& g : glides)
    {
        const auto& s = g.s;
        // Start and target have swapped roles: g.start is now where each glide should end. Of the
        // snapping rows only the mono flag returns to 0.
        if (g.snaps && g.start == 0.0f)
            EXPECT_EQ (valueOf (chain, s), 0.0f) << s.name << " has arrived and snapped";
        else if (g.snaps)
            EXPECT_NEAR (valueOf (chain, s), g.start, 1e-4f) << s.name;
        else
            EXPECT_GT (valueOf (chain, s), 0.0f) << s.name;
    }
}

TEST (Preparation, ASecondPrepareRestartsAtTheTargetsWithNoHistory)
{
    const auto programme = testsignals::programme (48000.0, 0.8f);
    const size_t split = programme.size() / 2;

    SoundstageChain played;
    played.prepare (48000.0);
    played.setParameters (busy);
    auto playedOut = programme;
    testsignals::processInBlocks (played, playedOut, 0, split, 512);
    // Makes sure the macro is still gliding from 0 to 1; had it already arrived, the restart
    // checked below would prove nothing.
    ASSERT_LT (played.getSmoothedControls().macro.value, 1.0f);

    // A new rate as well, so the crossover coefficient has to be worked out again.
    played.prepare (44100.0);
    expectAllAtTargets (played, "after the second prepare");
    EXPECT_EQ (played.getSmoothedControls().macro.value, 1.0f);
    EXPECT_EQ (played.outputCorrelation.load(), 1.0f);

    SoundstageChain fresh;
    // Parameters go in before prepare here, so this chain starts at its targets, the state the
    // second prepare should have given the played one.
    fresh.setParameters (busy);
    fresh.prepare (44100.0);
    auto freshOut = programme;
    // Only the first half of playedOut has been processed, so from split on both buffers still
    // hold the same untouched programme.
    testsignals::processInBlocks (played, playedOut, split, programme.size(), 300);
    testsignals::processInBlocks (fresh, freshOut, split, programme.size(), 300);
    expectSameOutput (playedOut, freshOut, split, programme.size());
}

TEST (Preparation, AnEmptyBlockOnlyWritesTheTargets)
{
    const auto programme = testsignals::programme (48000.0, 0.6f);
    const size_t split = programme.size() / 2;
    const auto other = snapshotOf ({ { parameters::harmonics, 0 }, { parameters::depth, 0 }, { parameters::rainbowAmount, 0 }, { parameters::orvalume, 20 } });

    SoundstageChain withEmptyBlock, without;
    auto outWith = programme, outWithout = programme;
    for (auto* chain : { &withEmptyBlock, &without })
    {
        chain->prepare (48000.0);
        chain->setParameters (busy);
    }
    testsignals::processInBlocks (withEmptyBlock, outWith, 0, split, 256);
    testsignals::processInBlocks (without, outWithout, 0, split, 256);

    // The empty block sees these targets, then busy is restored before a sample is played. If a
    // zero-length block moved a smoothed value or the audio state, the second halves would differ.
    withEmptyBlock.setParameters (other);
    EXPECT_EQ (withEmptyBlock.process (outWith.left.data(), outWith.right.data(), 0), 0.0f);
    withEmptyBlock.setParameters (busy);
    testsignals::processInBlocks (withEmptyBlock, outWith, split, programme.size(), 256);
    testsignals::processInBlocks (without, outWithout, split, programme.size(), 256);
    expectSameOutput (outWith, outWithout, split, programme.size());

    // The targets it wrote are where the next prepare restarts.
    withEmptyBlock.setParameters (other);
    withEmptyBlock.process (outWith.left.data(), outWith.right.data(), 0);
    withEmptyBlock.prepare (48000.0);
    // The 20 set for orvalume becomes 0.2. The mono flag is 0 because this snapshot leaves
    // monoBelow at its default, where busy had 700.
    EXPECT_FLOAT_EQ (withEmptyBlock.getSmoothedControls().macro.value, 0.2f);
    EXPECT_EQ (withEmptyBlock.getSmoothedControls().harmonics.value, 0.0f);
    EXPECT_EQ (withEmptyBlock.getSmoothedControls().monoFlag.value, 0.0f);
}

TEST (Preparation, CrossoverBelowHalfAStepIsOriginal)
{
    const auto programme = testsignals::programme (48000.0, 0.5f);
    auto original = programme, almostOff = programme;
    SoundstageChain a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    a.setParameters (snapshotOf ({ { parameters::orvalume, 60 }, { parameters::rainbow, 1 } }));
    // Chain a leaves monoBelow at its default. A setting of 0.4 has to count as that same off
    // position and give identical samples, not a very low crossover.
    b.setParameters (snapshotOf ({ { parameters::monoBelow, 0.4f }, { parameters::orvalume, 60 }, { parameters::rainbow, 1 } }));
    testsignals::processInBlocks (a, original);
    testsignals::processInBlocks (b, almostOff);
    expectSameOutput (original, almostOff, 0, programme.size());
}
