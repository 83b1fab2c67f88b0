// The chain's block loop, compiled once per instruction set (Highway's foreach_target), with
// the plain entry points below it that pick one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SoundstageChain.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "BloomGates-inl.h"
#include "ControlSmoothing-inl.h"
#include "FeedbackLoop-inl.h"
#include "FilterSteps-inl.h"
#include "LevelCompensation-inl.h"
#include "MicroDelay-inl.h"
#include "MidBands-inl.h"
#include "OutputStage-inl.h"
#include "RainbowBloom-inl.h"
#include "SideBands-inl.h"
#include "SoundstageChain.h"
#include "VectorMath-inl.h"
#include "VectorTargets.h"

#include <algorithm>
#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// Copies the chunk's input in, returns its peak over the samples whose two channels are both
// finite, and forms mid and side with a broken sample heard as silence instead of poisoning
// every filter.
HWY_INLINE float readInput (ChainSignals& signals, const float* left, const float* right, size_t count)
{
    std::copy (left, left + count, signals.inLeft.data());
    std::copy (right, right + count, signals.inRight.data());

    Vec peak = splat (0.0f);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR {
        const Vec leftIn = load (signals.inLeft, i);
        const Vec rightIn = load (signals.inRight, i);
        const Mask leftFinite = hn::IsFinite (leftIn);
        const Mask rightFinite = hn::IsFinite (rightIn);
        const Mask inChunk = hn::Lt (hn::Iota (Samples(), static_cast<float> (i)), splat (static_cast<float> (count)));
        const Mask counted = hn::And (inChunk, hn::And (leftFinite, rightFinite));
        peak = hn::IfThenElse (counted, hn::Max (peak, hn::Max (hn::Abs (leftIn), hn::Abs (rightIn))), peak);

        const Vec leftClean = hn::IfThenElseZero (leftFinite, leftIn);
        const Vec rightClean = hn::IfThenElseZero (rightFinite, rightIn);
        const Vec mid = (leftClean + rightClean) * splat (0.5f);
        const Vec side = (leftClean - rightClean) * splat (0.5f);
        store (mid, signals.mid, i);
        store (side, signals.side, i);
        store (levelDetectorInput (mid, side), signals.levelDetectorInput, i);
    });
    return hn::GetLane (hn::MaxOfLanes (Samples(), peak));
}

// The sines and cosines of the two LFOs' phases.
HWY_INLINE void lfoWaves (ChainSignals& signals, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR {
        delayWaveAt (signals, i);
        bloomWavesAt (signals, i);
    });
}

// Every filter that hears only the input, stepped sample after sample, in two loops that each
// step several of them side by side: each feedback loop is short, so the processor works on
// several at once as long as a loop's body stays short. Their states stay in registers meanwhile
// (the arrays could alias them otherwise).
//
// First the band splits: the mid's 12 dB/octave high-pass at 180 Hz, the seven lowpasses of the
// side and of the high-passed mid side by side in vector lanes, and the LFOs' phases.
HWY_INLINE void runBandSplits (ChainStages& stages, ChainSignals& signals, size_t count)
{
    TwoPoleHighpass highpass = stages.midBands.highpass;
    auto& side = stages.sideBands.lowpasses;
    auto& mid = stages.midBands.lowpasses;
    LowpassBank<7> lowpasses { { &side[0], &side[1], &side[2], &side[3], &mid[0], &mid[1], &mid[2] } };
    ChunkSignal* const outputs[7] { &signals.sideLowpassed[0], &signals.sideLowpassed[1], &signals.sideLowpassed[2], &signals.sideLowpassed[3],
                                    &signals.midLowpassed[0], &signals.midLowpassed[1], &signals.midLowpassed[2] };
    constexpr std::array<float, LowpassBank<7>::lanes> hearsTheSide { 1, 1, 1, 1 };

    LfoPhase delayLfo = stages.microDelay.lfo, bloomLfo = stages.bloom.lfo;
    const bool wrapOutOfReach = ! delayLfo.mayWrapWithin (count) && ! bloomLfo.mayWrapWithin (count);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR {
        const size_t inBlock = std::min (lanes(), count - i);
        for (size_t j = i; j < i + inBlock; ++j)
        {
            signals.midHighpassed[j] = highpass.process (signals.mid[j]);
            signals.delayPhase[j] = wrapOutOfReach ? delayLfo.advanceWithoutWrap() : delayLfo.advance();
            signals.bloomPhase[j] = wrapOutOfReach ? bloomLfo.advanceWithoutWrap() : bloomLfo.advance();
        }

        for (size_t g = 0; g < LowpassBank<7>::groups; ++g)
        {
            const Mask fromSide = hn::Ne (hn::LoadU (Samples(), hearsTheSide.data() + g * maxLanes), splat (0.0f));
            Vec rows[maxLanes];
            for (size_t j = 0; j < maxLanes; ++j)
                rows[j] = j < inBlock ? lowpasses.process (g, hn::IfThenElse (fromSide, splat (signals.side[i + j]), splat (signals.midHighpassed[i + j])))
                                      : splat (0.0f);
            transposeSquare (Samples(), rows);
            for (size_t k = 0; k < maxLanes && g * maxLanes + k < 7; ++k)
                store (rows[k], *outputs[g * maxLanes + k], i);
        }

        presenceAt (signals, i);
        midBandsAt (signals, i);
    });
    stages.midBands.highpass = highpass;
    lowpasses.save();
    stages.microDelay.lfo = delayLfo;
    stages.bloom.lfo = bloomLfo;
}

// Then the allpasses and the followers in one loop: the mid's bands through the bloom's six
// chains, the side's presence through the depth allpass, and every follower side by side in
// vector lanes. Their feedback loops are independent, so the processor steps them all at once.
// The followers' inputs are worked out over a vector's worth of samples and turned into one row
// per sample first, all but the bloom's power, which the chains' step adds. Their envelopes are
// turned back afterwards, a vector at a time, into what the level compensation, the gates and
// the bloom's level match make of them.
HWY_INLINE void runAllpassesAndFollowers (ChainStages& stages, ChainSignals& signals, size_t count)
{
    using Lane = FollowerEnvelopes::Lane;
    auto& rows = signals.envelopes.rows;
    forEachVector (0, count, [&] (size_t i) HWY_ATTR {
        const Vec mid = load (signals.mid, i), side = load (signals.side, i), midHighpassed = load (signals.midHighpassed, i);
        const Vec inputs[FollowerBank::lanes] { load (signals.levelDetectorInput, i), mid * mid, side * side, hn::Abs (mid),
                                                hn::Abs (mid), midHighpassed * midHighpassed, splat (0.0f), splat (0.0f) };
        for (size_t g = 0; g < FollowerBank::groups; ++g)
        {
            Vec turned[maxLanes];
            for (size_t k = 0; k < maxLanes; ++k)
                turned[k] = inputs[g * maxLanes + k];
            transposeSquare (Samples(), turned);
            for (size_t j = 0; j < maxLanes; ++j)
                hn::Store (turned[j], Samples(), rows[i + j] + g * maxLanes);
        }
    });

    AllpassBank chains { stages.bloom };
    Depth depth = stages.depth;
    FollowerBank followers { { &stages.levelCompensation.level, &stages.gates.midPower, &stages.gates.sidePower,
                               &stages.gates.fastMid, &stages.gates.slowMid, &stages.bloom.midBandPower,
                               &stages.bloom.bloomPower, nullptr } };
    const auto stepChains = [&] (size_t i) HWY_ATTR {
        const float bloom = chains.process (signals.midBands[0][i], signals.midBands[1][i], signals.midBands[2][i], signals.bloomSine[i], signals.bloomCosine[i]);
        signals.bloom[i] = bloom;
        // The bloom's power is the one input the loop works out as it goes.
        rows[i][Lane::bloomPower] = bloom * bloom;
        signals.presenceShifted[i] = depth.process (signals.presence[i]);
    };
    const auto stepFollowers = [&] (size_t i) HWY_ATTR { followers.process (rows[i]); };
    // The followers run eight samples behind the chains: the bloom's power comes long after its
    // chains step, and a body that waits for it ran a third slower (a lag of 6 still costs 2
    // cycles a sample, a lag of 16 gains nothing).
    constexpr size_t followerLag = 8;
    const size_t lag = std::min (count, followerLag);
    for (size_t i = 0; i < lag; ++i)
        stepChains (i);
    for (size_t i = lag; i < count; ++i)
    {
        stepChains (i);
        stepFollowers (i - lag);
    }
    for (size_t i = count - lag; i < count; ++i)
        stepFollowers (i);
    chains.save (stages.bloom);
    stages.depth = depth;
    followers.save();

    // A plain loop rather than forEachVector's, for the reason microDelay's read loop gives.
    for (size_t i = 0; i < count; i += lanes())
    {
        Vec envelope[FollowerBank::lanes];
        for (size_t g = 0; g < FollowerBank::groups; ++g)
        {
            Vec turned[maxLanes];
            for (size_t j = 0; j < maxLanes; ++j)
                turned[j] = hn::Load (Samples(), rows[i + j] + g * maxLanes);
            transposeSquare (Samples(), turned);
            std::copy (turned, turned + maxLanes, envelope + g * maxLanes);
        }
        levelCompensationAt (envelope[Lane::level], signals.drive, signals, i);
        gatesAt ({ envelope[Lane::midPower], envelope[Lane::sidePower], envelope[Lane::fastMid], envelope[Lane::slowMid] },
                 signals.controls.rainbow, signals.drive, signals, i);
        matchBloomAt (envelope[Lane::midBandPower], envelope[Lane::bloomPower], signals, i);
    }
}

// One chunk: everything that depends only on the input, then the feedback loop closed over
// it. Returns how many samples are done: all of them, or up to and including one whose output
// was not finite, which leaves silence and clears all history as prepare does.
HWY_INLINE size_t processChunk (SoundstageChain::State& state, float* left, float* right, size_t count, float& peak)
{
    ChainStages& stages = state.stages;
    ChainSignals& signals = state.signals;

    peak = std::max (peak, readInput (signals, left, right, count));
    const bool controlsMoved = stages.controls.advance (signals.controls, count);
    if (controlsMoved)
    {
        macroCurves (signals.controls, signals);
        outputShaping (signals, signals.controls.monoFlag, signals.shaping);
    }
    runBandSplits (stages, signals, count);
    lfoWaves (signals, count);
    runAllpassesAndFollowers (stages, signals, count);
    // Each stage is handed the signals it reads and its own struct to write (SideBandSignals,
    // LevelSignals, ...); `signals` passed whole binds to the base its signature names.
    splitSide (signals.side, signals.macroEase, signals, count);
    microDelay (stages.microDelay, signals, signals, count);

    const size_t firstBroken = FeedbackLoop (stages, signals, count).close();
    std::copy (signals.output.outLeft.data(), signals.output.outLeft.data() + firstBroken, left);
    std::copy (signals.output.outRight.data(), signals.output.outRight.data() + firstBroken, right);
    if (firstBroken == count)
        return count;

    left[firstBroken] = right[firstBroken] = 0.0f;
    stages.reset();
    return firstBroken + 1;
}

float ProcessBlock (SoundstageChain::State& state, float* left, float* right, size_t count)
{
    float peak = 0.0f;
    for (size_t done = 0; done < count;)
        done += processChunk (state, left + done, right + done, std::min (chunkSize, count - done), peak);
    return peak;
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvane::dsp
{
HWY_EXPORT (ProcessBlock);

void SoundstageChain::prepare (double newSampleRate) noexcept
{
    // Picks the instruction set now rather than on the audio thread.
    vectorTargets::active();

    state.stages.prepare (static_cast<float> (sampleRates::nearestSupported (newSampleRate)));
    state.stages.reset();
    outputCorrelation.store (1.0f, std::memory_order_relaxed);
}

void SoundstageChain::setParameters (const ParameterSnapshot& values) noexcept
{
    // A value that is not a finite number, from whatever path, would stop the smoothing and with
    // it the sound: each field keeps its last finite value instead (its default before the first).
    for (const auto* parameter : parameters::all)
        if (std::isfinite (values.*(parameter->value)))
            lastFiniteValues.*(parameter->value) = values.*(parameter->value);
    state.stages.controls.setTargets (lastFiniteValues);
}

float SoundstageChain::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    const float peak = HWY_DYNAMIC_DISPATCH (ProcessBlock) (state, left, right, static_cast<size_t> (numSamples));
    outputCorrelation.store (state.stages.correlation.correlation, std::memory_order_relaxed);
    return peak;
}
} // namespace quorvane::dsp
#endif
