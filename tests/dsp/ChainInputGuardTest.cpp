// What the chain makes of values no host should send: a parameter that is not a finite number,
// a sample rate outside what it supports.
#include "Parameters.h"
#include "TestSignals.h"
#include "dsp/SoundstageChain.h"

#include <gtest/gtest.h>

#include <limits>

using quorvane::dsp::ParameterSnapshot;
using quorvane::dsp::SoundstageChain;
namespace parameters = quorvane::parameters;

namespace
{
constexpr double rate = 48000.0;
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

// Every effect stage at work, so that any field that is let through changes the sound.
const ParameterSnapshot working = parameters::snapshotOf ({ { parameters::orvalume, 70.0f },
                                                            { parameters::rainbow, 1.0f },
                                                            { parameters::width, 40.0f },
                                                            { parameters::monoBelow, 300.0f } });

// Plays the programme in two halves, with `first` and then `second` as the parameters.
testsignals::Stereo play (double sampleRate, const ParameterSnapshot& first, const ParameterSnapshot& second)
{
    auto signal = testsignals::programme (sampleRate, 0.4f);
    SoundstageChain chain;
    chain.prepare (sampleRate);
    const auto half = signal.size() / 2;
    chain.setParameters (first);
    testsignals::processInBlocks (chain, signal, 0, half, 512);
    chain.setParameters (second);
    testsignals::processInBlocks (chain, signal, half, signal.size(), 512);
    return signal;
}

void expectSameSound (const testsignals::Stereo& actual, const testsignals::Stereo& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        ASSERT_EQ (actual.left[i], expected.left[i]) << "sample " << i;
        ASSERT_EQ (actual.right[i], expected.right[i]) << "sample " << i;
    }
}
} // namespace

// Each field, set to a value that is not a finite number, keeps its last finite value: the
// default before there is one, the value set before it after.
TEST (ChainInputGuard, ParameterThatIsNotAFiniteNumberKeepsItsLastFiniteValue)
{
    for (const auto* parameter : parameters::all)
        for (const auto bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (std::string (parameter->id) + " = " + std::to_string (bad));
            auto broken = working;
            broken.*(parameter->value) = bad;
            auto defaultThenWorking = parameters::snapshotOf();
            defaultThenWorking.*(parameter->value) = bad;
            auto expectedFirst = parameters::snapshotOf();
            expectSameSound (play (rate, working, broken), play (rate, working, working));
            expectSameSound (play (rate, defaultThenWorking, working), play (rate, expectedFirst, working));
        }
}

// A rate outside the supported range runs as the nearest end of it.
TEST (ChainInputGuard, RateOutsideTheSupportedRangeIsTakenAsTheNearestSupported)
{
    namespace rates = quorvane::dsp::sampleRates;
    const struct
    {
        double reported, runsAs;
    } cases[] { { std::numeric_limits<double>::infinity(), rates::highest },
                { 1.0e12, rates::highest },
                { -std::numeric_limits<double>::infinity(), rates::lowest },
                { 0.0, rates::lowest },
                { -44100.0, rates::lowest },
                { std::numeric_limits<double>::quiet_NaN(), rates::lowest } };
    for (const auto& rateCase : cases)
    {
        SCOPED_TRACE (rateCase.reported);
        // Both play the same samples; only the rate the chain was prepared with differs.
        auto reported = testsignals::programme (rate, 0.2f);
        auto nearest = reported;
        SoundstageChain chainAtReported, chainAtNearest;
        chainAtReported.prepare (rateCase.reported);
        chainAtNearest.prepare (rateCase.runsAs);
        chainAtReported.setParameters (working);
        chainAtNearest.setParameters (working);
        testsignals::processInBlocks (chainAtReported, reported, 512);
        testsignals::processInBlocks (chainAtNearest, nearest, 512);
        expectSameSound (reported, nearest);
    }
}
