// The figures the sound is designed around, measured at the output of the shipped chain: each
// test sets the chain up so that one stage's figure shows plainly (the other stages transparent
// or fixed) and holds the output against what the figure predicts.
#include "Parameters.h"
#include "TestSignals.h"
#include "dsp/Crossover.h"
#include "dsp/SoundstageChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>

using quorvane::dsp::ParameterSnapshot;
using quorvane::dsp::SoundstageChain;
using testsignals::Stereo;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;
using Complex = std::complex<double>;
namespace parameters = quorvane::parameters;
using quorvane::parameters::snapshotOf;

size_t at (double seconds) { return static_cast<size_t> (seconds * fs); }

// A steady mid tone that starts at its crest, so that the output's correlation is 1 from the
// first sample and the phase-safety gain stays at 1.
float steadyMid (size_t i) { return 0.012f * testsignals::sine (1000.0f, fs, i + at (0.25 / 1000.0)); }

// A chain whose smoothed values start at these parameters, run over a whole signal.
Stereo render (const ParameterSnapshot& parameters, Stereo signal, SoundstageChain* chainToUse = nullptr)
{
    SoundstageChain own;
    SoundstageChain& chain = chainToUse != nullptr ? *chainToUse : own;
    chain.setParameters (parameters);
    chain.prepare (fs);
    testsignals::processInBlocks (chain, signal);
    return signal;
}

// What one setting adds to the output over another, on the same input.
Stereo renderDifference (const ParameterSnapshot& with, const ParameterSnapshot& without, const Stereo& input)
{
    auto difference = render (with, input);
    const auto other = render (without, input);
    for (size_t i = 0; i < input.size(); ++i)
    {
        difference.left[i] -= other.left[i];
        difference.right[i] -= other.right[i];
    }
    return difference;
}

Stereo fromMidAndSide (size_t length, const std::function<float (size_t)>& mid, const std::function<float (size_t)>& side)
{
    Stereo s = testsignals::silence (length);
    for (size_t i = 0; i < length; ++i)
    {
        s.left[i] = mid (i) + side (i);
        s.right[i] = mid (i) - side (i);
    }
    return s;
}

// The complex amplitude of a tone of `hz` in the side of [from, to), a whole number of its cycles.
Complex sideTone (const Stereo& s, double hz, size_t from, size_t to)
{
    Complex sum;
    for (size_t i = from; i < to; ++i)
    {
        const double side = 0.5 * (static_cast<double> (s.left[i]) - static_cast<double> (s.right[i]));
        sum += side * std::polar (1.0, -2.0 * pi * hz * static_cast<double> (i) / fs);
    }
    // A sine of amplitude a has the complex amplitude -j a against this sum's phase reference.
    return sum * Complex (0.0, 2.0) / static_cast<double> (to - from);
}

// The response of a one-pole lowpass at `cutoffHz` for a tone of `hz`.
Complex lowpass (double cutoffHz, double hz)
{
    const double a = std::exp (-2.0 * pi * cutoffHz / fs);
    return (1.0 - a) / (1.0 - a * std::polar (1.0, -2.0 * pi * hz / fs));
}

// The bass mono at full macro in "ORIGINAL": two 120 Hz high-pass sections.
Complex bassMono (double hz) { return std::pow (1.0 - lowpass (120.0, hz), 2); }

// The saturation's blend per unit of drive, the chain's saturationBlendPerDrive written out
// again: 5.5 % at full macro.
const double saturationBlendPerDrive = 0.055;

// The slope at 0 of the saturation at full macro: 5.5 % of tanh (1.035 x) / tanh (1.035).
const double saturationSlope = 1.0 + saturationBlendPerDrive * (1.035 / std::tanh (1.035) - 1.0);

double sideRms (const Stereo& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double side = 0.5 * (static_cast<double> (s.left[i]) - static_cast<double> (s.right[i]));
        sum += side * side;
    }
    return std::sqrt (sum / static_cast<double> (to - from));
}
} // namespace

// Full macro, quiet material (level compensation 1.04), no phase pull-back: an effect amount of
// 1.04 and band weights of 0.015, 1.1872, 1.78, 2.508 and 1.832; with width at 0 only the lowest
// band moves. Harmonics, micro delay, depth and glue are off, so the side leaves trimmed by 1 %,
// through the 120 Hz bass mono and the saturation's slope.
TEST (SideWidth, BandWeightsAtFullEffectAndWithWidthOff)
{
    struct Case
    {
        const char* what;
        float width;
        std::array<double, 5> weights;
    };
    const std::array<Case, 2> cases { {
        { "width 100", 100.0f, { 0.015, 1.1872, 1.78, 2.508, 1.832 } },
        { "width 0", 0.0f, { 0.015, 1.0, 1.0, 1.0, 1.0 } },
    } };
    const std::array<double, 5> tonesHz { 60.0, 240.0, 1200.0, 4800.0, 14400.0 };
    constexpr float sideLevel = 0.002f;

    for (const auto& c : cases)
    {
        const auto input = fromMidAndSide (at (1.5), steadyMid, [&] (size_t i) {
            float side = 0.0f;
            for (const double hz : tonesHz)
                side += sideLevel * testsignals::sine (static_cast<float> (hz), fs, i);
            return side;
        });
        SoundstageChain chain;
        const auto output = render (snapshotOf ({ { parameters::width, c.width }, { parameters::harmonics, 0 }, { parameters::microDelay, 0 }, { parameters::depth, 0 }, { parameters::glue, 0 }, { parameters::orvalume, 100 } }), input, &chain);
        ASSERT_EQ (chain.getPhaseSafetyGain(), 1.0f) << "the correlation must leave the effect alone";

        for (const double hz : tonesHz)
        {
            const std::array<Complex, 5> bands { lowpass (120, hz), lowpass (350, hz) - lowpass (120, hz),
                                                 lowpass (2000, hz) - lowpass (350, hz), lowpass (8000, hz) - lowpass (2000, hz),
                                                 1.0 - lowpass (8000, hz) };
            Complex weighted;
            for (size_t band = 0; band < bands.size(); ++band)
                weighted += c.weights[band] * bands[band];
            const Complex expected = static_cast<double> (sideLevel) * weighted * 0.99 * bassMono (hz) * saturationSlope;
            const Complex measured = sideTone (output, hz, at (1.0), at (1.5));
            EXPECT_LT (std::abs (measured - expected), 1e-3 * std::abs (expected) + 2e-7) << c.what << ", " << hz << " Hz";
        }
    }
}

// The micro delay's term is the difference of two linearly interpolated delays of the side above
// 2 kHz. At 48 kHz delay A sweeps from 0.96 to 2.208 samples and B from 2.592 to 1.344 over the
// LFO's period of 28.6 s; they start at 1.584 and 1.968 and meet where the LFO's sine is 4/13.
TEST (MicroDelay, DelayTimesSweepInOppositeDirections)
{
    constexpr double toneHz = 6000.0, sideLevel = 0.004;
    const auto input = fromMidAndSide (at (21.6), steadyMid, [] (size_t i) { return static_cast<float> (sideLevel) * testsignals::sine (static_cast<float> (toneHz), fs, i); });
    const auto difference = renderDifference (snapshotOf ({ { parameters::harmonics, 0 }, { parameters::depth, 0 }, { parameters::glue, 0 }, { parameters::orvalume, 100 } }), snapshotOf ({ { parameters::harmonics, 0 }, { parameters::microDelay, 0 }, { parameters::depth, 0 }, { parameters::glue, 0 }, { parameters::orvalume, 100 } }), input);

    // A delay of d samples between whole samples: the later one weighted by the fraction.
    const auto delay = [] (double d) {
        const double later = std::ceil (d);
        const double fraction = later - d;
        const double w = 2.0 * pi * toneHz / fs;
        return (1.0 - fraction) * std::polar (1.0, -w * later) + fraction * std::polar (1.0, -w * (later - 1.0));
    };
    // 0.03 of the effect amount, times the side above 2 kHz, trimmed, through the bass mono.
    const Complex path = 0.03 * 1.04 * sideLevel * (1.0 - lowpass (2000, toneHz)) * 0.99 * bassMono (toneHz) * saturationSlope;

    // Each delay swings by 0.624 samples around its value at the LFO's phase 0.
    const auto lfoSine = [] (double seconds) { return std::sin (2.0 * pi * 0.035 * seconds); };
    struct Case
    {
        const char* what;
        double seconds;
    };
    const std::array<Case, 4> cases { {
        { "near the start, at 1.584 and 1.968", 0.05 },
        { "where they meet, at 1.776", std::asin (4.0 / 13.0) / (2.0 * pi * 0.035) },
        { "at the LFO's crest, 2.208 and 1.344", 0.25 / 0.035 },
        { "at the LFO's trough, 0.96 and 2.592", 0.75 / 0.035 },
    } };
    for (const auto& c : cases)
    {
        const double sweep = 0.624 * lfoSine (c.seconds);
        const Complex expected = path * (delay (1.584 + sweep) - delay (1.968 - sweep));
        const Complex measured = sideTone (difference, toneHz, at (c.seconds - 0.005), at (c.seconds + 0.005));
        EXPECT_LT (std::abs (measured - expected), 0.01 * std::abs (path)) << c.what;
    }
}

// With the output fully anti-phase (R = -L) the gain heads for 0.4 with an 80 ms time constant;
// once the correlation is back above 0.05 it returns to 1 with 900 ms.
TEST (PhaseSafety, FallsIn80msAndRecoversIn900ms)
{
    const testsignals::ScopedFlushDenormals flush;
    testsignals::Noise noise { 5 };
    const size_t switchAt = at (2.0);
    Stereo input = testsignals::silence (at (4.0));
    for (size_t i = 0; i < input.size(); ++i)
    {
        input.left[i] = 0.3f * noise.next();
        input.right[i] = i < switchAt ? -input.left[i] : input.left[i];
    }

    SoundstageChain chain;
    chain.setParameters (snapshotOf ({ { parameters::orvalume, 50 } }));
    chain.prepare (fs);
    const auto gainAt = [&] (size_t& done, double seconds) {
        testsignals::processInBlocks (chain, input, done, at (seconds), 480);
        done = at (seconds);
        return static_cast<double> (chain.getPhaseSafetyGain());
    };

    size_t done = 0;
    const double early = gainAt (done, 0.1) - 0.4;
    const double later = gainAt (done, 0.18) - 0.4;
    EXPECT_NEAR (later / early, std::exp (-1.0), 1e-3) << "falling";

    const double behind = 1.0 - gainAt (done, 2.6);
    const double recovered = 1.0 - gainAt (done, 3.5);
    EXPECT_NEAR (recovered / behind, std::exp (-1.0), 2e-3) << "recovering";
}

// Steady tones with the right channel shifted hold the output correlation still (up to a ripple
// at twice the tone's frequency, which the 240 ms average leaves at a few 1e-5 for a tone this
// high), and the gain settles where the correlation puts it: all of the effect from 0.05 up,
// 0.75 at -0.25, 0.4 at full anti-phase, linear in between. With the macro off the gain changes
// nothing it hears, so the correlation holds still whatever the gain does.
TEST (PhaseSafety, TargetFollowsTheCorrelationPieceByPiece)
{
    const auto target = [] (double corr) {
        if (corr < -0.25)
            return 0.4 + 0.35 * std::clamp ((corr + 1.0) / 0.75, 0.0, 1.0);
        if (corr < 0.05)
            return 0.75 + 0.25 * std::clamp ((corr + 0.25) / 0.3, 0.0, 1.0);
        return 1.0;
    };

    bool sawEachPiece[3] {};
    for (const double shift : { 0.3, 0.47, 0.55, 0.62, 0.72, 0.85, 0.97 })
    {
        // The correlation settles with 240 ms and the gain follows it up with 900 ms.
        Stereo input = testsignals::silence (at (8.0));
        for (size_t i = 0; i < input.size(); ++i)
        {
            const double t = static_cast<double> (i) / fs;
            input.left[i] = static_cast<float> (0.3 * std::sin (2.0 * pi * 5000.0 * t));
            input.right[i] = static_cast<float> (0.3 * std::sin (2.0 * pi * 5000.0 * t + pi * shift));
        }
        SoundstageChain chain;
        render (snapshotOf(), input, &chain);
        const double corr = static_cast<double> (chain.outputCorrelation.load());
        sawEachPiece[corr < -0.25 ? 0 : corr < 0.05 ? 1
                                                    : 2] = true;
        EXPECT_NEAR (static_cast<double> (chain.getPhaseSafetyGain()), target (corr), 2e-4) << "correlation " << corr;
    }
    EXPECT_TRUE (sawEachPiece[0] && sawEachPiece[1] && sawEachPiece[2]) << "the shifts must reach every piece";
}

// A steady mono level through the glue: 0.065 dB of reduction per dB above -11 dBFS, at most
// 0.85 dB, scaled by the drive and the glue control. The output is the saturated level times
// that gain (the saturation's blend follows the drive alone).
TEST (Glue, GainReductionFollowsTheOutputEnvelope)
{
    const auto drive = [] (double macro) { return 0.12 * macro + 0.33 * macro * macro + 0.55 * macro * macro * macro; };
    const auto saturate = [] (double x, double blend) { return x + blend * (std::tanh (1.035 * x) / std::tanh (1.035) - x); };
    const double plus3dB = std::pow (10.0, 3.0 / 20.0), floorGain = std::pow (10.0, -0.85 / 20.0);

    struct Case
    {
        const char* what;
        double level;
        float macro, glue;
        double gain;
    };
    const std::array<Case, 7> cases { {
        { "steady 0 dBFS, full macro and glue", 1.0, 100, 100, 0.92098 },
        { "+3 dBFS reaches the 0.85 dB floor", plus3dB, 100, 100, floorGain },
        { "far above full scale stays at the floor", 8.0, 100, 100, floorGain },
        { "-11 dBFS and below are left alone", std::pow (10.0, -11.0 / 20.0), 100, 100, 1.0 },
        { "glue at 0", 1.0, 100, 0, 1.0 },
        { "macro off", 1.0, 0, 100, 1.0 },
        { "half the drive, half the reduction in dB", 1.0, 72.37f, 100, std::pow (10.0, -0.715 * drive (0.7237) / 20.0) },
    } };
    for (const auto& c : cases)
    {
        const auto output = render (snapshotOf ({ { parameters::glue, c.glue }, { parameters::orvalume, c.macro } }),
                                    fromMidAndSide (
                                        at (1.5), [&] (size_t) { return static_cast<float> (c.level); }, [] (size_t) { return 0.0f; }));
        const double expected = saturate (c.gain * c.level, saturationBlendPerDrive * drive (0.01 * static_cast<double> (c.macro)));
        EXPECT_NEAR (output.left.back(), expected, 2e-5 * c.level) << c.what;
        EXPECT_EQ (output.left.back(), output.right.back()) << c.what;
    }
}

// With the macro at 100 % and the glue off, a steady level shows the saturation curve: full
// scale stays full scale, smaller levels are lifted a little, larger ones pulled in.
TEST (OutputSaturation, FullScaleStaysAndSmallerLevelsLift)
{
    struct Case
    {
        float level, out;
    };
    const std::array<Case, 6> cases { { { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 0.5f, 0.50622f }, { -0.5f, -0.50622f }, { 2.0f, 1.95866f }, { 0.0f, 0.0f } } };
    for (const auto& c : cases)
    {
        const auto level = [&] (size_t) { return c.level; };
        const auto full = render (snapshotOf ({ { parameters::glue, 0 }, { parameters::orvalume, 100 } }), fromMidAndSide (at (0.2), level, [] (size_t) { return 0.0f; }));
        EXPECT_NEAR (full.left.back(), c.out, 2e-5f) << "level " << c.level;
        const auto off = render (snapshotOf ({ { parameters::glue, 0 } }), fromMidAndSide (at (0.2), level, [] (size_t) { return 0.0f; }));
        EXPECT_EQ (off.left.back(), c.level) << "without the macro the curve is not heard";
    }
}

TEST (Crossover, StepsMapOntoTwentyToFiveHundredHertz)
{
    namespace crossover = quorvane::dsp::crossover;
    struct Case
    {
        float step, hz;
    };
    const std::array<Case, 6> cases { { { 0.0f, 0.0f }, { 0.4f, 0.0f }, { 0.5f, 20.0f }, { 1.0f, 20.0f }, { 500.5f, 100.0f }, { 1000.0f, 500.0f } } };
    for (const auto& c : cases)
        EXPECT_NEAR (crossover::cutoffHz (c.step), c.hz, 1e-3f) << "step " << c.step;
    EXPECT_NEAR (crossover::hzToStep (100.0), 500.5, 1e-9) << "the text's way back";
}

// The bloom fades out as the side-to-mid ratio rises from 0.06 to 0.52: at 0.29 it is at half.
// With the macro off every other stage is transparent, so the bloom is the difference between
// the chain with the switch on and off.
TEST (BloomGates, SideToMidRatioOpensBetween6And52Percent)
{
    const auto bloomAt = [] (double sideShare) {
        const auto input = fromMidAndSide (
            at (2.0), [] (size_t i) { return 0.2f * testsignals::sine (1000.0f, fs, i); },
            [&] (size_t i) { return static_cast<float> (0.2 * sideShare) * testsignals::sine (700.0f, fs, i); });
        const auto bloom = renderDifference (snapshotOf ({ { parameters::rainbow, 1 } }), snapshotOf(), input);
        return sideRms (bloom, at (1.5), at (2.0));
    };

    const double full = bloomAt (0.03);
    ASSERT_GT (full, 1e-3) << "the bloom must be heard below 0.06";
    EXPECT_NEAR (bloomAt (0.29) / full, 0.5, 0.01);
    EXPECT_EQ (bloomAt (0.6), 0.0) << "from 0.52 up nothing is added";
}
