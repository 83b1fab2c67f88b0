// The chain's block loop, compiled once per instruction set (Highway's foreach_target), with
// the plain entry points below it that pick one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SoundstageChain.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "Bloom-inl.h"
#include "FilterSteps-inl.h"
#include "OutputStage-inl.h"
#include "PhaseSafety-inl.h"
#include "SoundstageChain.h"
#include "VectorMath-inl.h"
#include "VectorTargets.h"
#include "Widening-inl.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// Copies the chunk's input in, returns its peak over the samples whose two channels are both
// finite, and forms mid and side with a broken sample heard as silence instead of poisoning
// every filter.
HWY_INLINE float readInput (ChainSignals& s, const float* left, const float* right, size_t count)
{
    std::copy (left, left + count, s.inLeft.data());
    std::copy (right, right + count, s.inRight.data());

    Vec peak = splat (0.0f);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec leftIn = load (s.inLeft, i);
        const Vec rightIn = load (s.inRight, i);
        const Mask leftFinite = hn::IsFinite (leftIn);
        const Mask rightFinite = hn::IsFinite (rightIn);
        const Mask inChunk = hn::Lt (hn::Iota (Samples(), static_cast<float> (i)), splat (static_cast<float> (count)));
        const Mask counted = hn::And (inChunk, hn::And (leftFinite, rightFinite));
        peak = hn::IfThenElse (counted, hn::Max (peak, hn::Max (hn::Abs (leftIn), hn::Abs (rightIn))), peak);

        const Vec leftClean = hn::IfThenElseZero (leftFinite, leftIn);
        const Vec rightClean = hn::IfThenElseZero (rightFinite, rightIn);
        const Vec mid = (leftClean + rightClean) * splat (0.5f);
        const Vec side = (leftClean - rightClean) * splat (0.5f);
        store (mid, s.mid, i);
        store (side, s.side, i);
        store (levelDetectorInput (mid, side), s.levelDetectorInput, i);
    });
    return hn::GetLane (hn::MaxOfLanes (Samples(), peak));
}

// The sines and cosines of the two LFOs' phases.
HWY_INLINE void lfoWaves (ChainSignals& s, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        store (sinOfPhase (load (s.delayPhase, i)), s.delaySine, i);
        const Vec bloomPhase = load (s.bloomPhase, i);
        store (sinOfPhase (bloomPhase), s.bloomSine, i);
        store (cosOfPhase (bloomPhase), s.bloomCosine, i);
    });
}

// Every filter that hears only the input, stepped sample after sample, in loops that each step
// several of them side by side: each feedback loop is short, so the processor works on several
// at once as long as a loop's body stays short. Their states stay in registers meanwhile (the
// arrays could alias them otherwise). First the mid's bands above 180 Hz, and the LFOs' phases
// beside them.
HWY_INLINE void runMidBandsAndLfos (ChainStages& stages, ChainSignals& s, size_t count)
{
    MidBandSplit midBands = stages.midBands;
    LfoPhase delayLfo = stages.microDelay.lfo, bloomLfo = stages.bloom.lfo;
    const bool wrapOutOfReach = ! delayLfo.mayWrapWithin (count) && ! bloomLfo.mayWrapWithin (count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto split = midBands.process (s.mid[i]);
        s.midHighpassed[i] = split.highpassed;
        s.midBands[0][i] = split.below750;
        s.midBands[1][i] = split.below3k2 - split.below750;
        s.midBands[2][i] = (split.below9k - split.below3k2) + 0.28f * (split.highpassed - split.below9k);
        s.delayPhase[i] = wrapOutOfReach ? delayLfo.advanceWithoutWrap() : delayLfo.advance();
        s.bloomPhase[i] = wrapOutOfReach ? bloomLfo.advanceWithoutWrap() : bloomLfo.advance();
    }
    stages.midBands = midBands;
    stages.microDelay.lfo = delayLfo;
    stages.bloom.lfo = bloomLfo;
}

// Then the bands through the bloom's six chains, whose band pairs' differences are weighted
// 0.34, 0.78 and 0.52.
HWY_INLINE void runBloomChains (ChainStages& stages, ChainSignals& s, size_t count)
{
    AllpassBank chains { stages.bloom };
    for (size_t i = 0; i < count; ++i)
    {
        const auto copies = chains.process (s.midBands[0][i], s.midBands[1][i], s.midBands[2][i], s.bloomSine[i], s.bloomCosine[i]);
        s.bloom[i] = 0.34f * copies[0] + 0.78f * copies[1] + 0.52f * copies[2];
    }
    chains.save (stages.bloom);
}

// Then the side's band split, the depth allpass and every follower, the followers side by
// side in vector lanes.
HWY_INLINE void runInputFollowers (ChainStages& stages, ChainSignals& s, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float* row = s.followerInputs.rows[i];
        const float mid = s.mid[i];
        row[levelFollower] = s.levelDetectorInput[i];
        row[midPowerFollower] = mid * mid;
        row[sidePowerFollower] = s.side[i] * s.side[i];
        row[fastMidFollower] = row[slowMidFollower] = std::abs (mid);
        row[midBandPowerFollower] = s.midHighpassed[i] * s.midHighpassed[i];
        row[bloomPowerFollower] = s.bloom[i] * s.bloom[i];
    }

    SideBandSplit sideBands = stages.sideBands;
    Depth depth = stages.depth;
    FollowerBank followers { { &stages.levelCompensation.level, &stages.gates.midPower, &stages.gates.sidePower,
                               &stages.gates.fastMid, &stages.gates.slowMid, &stages.bloom.midBandPower,
                               &stages.bloom.bloomPower, nullptr } };
    for (size_t i = 0; i < count; ++i)
    {
        const auto sideLowpassed = sideBands.process (s.side[i]);
        for (size_t edge = 0; edge < sideLowpassed.size(); ++edge)
            s.sideLowpassed[edge][i] = sideLowpassed[edge];

        // The side from 350 Hz to 2 kHz plus 0.65 of 2 to 8 kHz, and its allpassed copy.
        const float presence = (sideLowpassed[2] - sideLowpassed[1]) + 0.65f * (sideLowpassed[3] - sideLowpassed[2]);
        s.presence[i] = presence;
        s.presenceShifted[i] = depth.process (presence);

        const auto envelope = followers.process (s.followerInputs.rows[i]);
        auto& out = s.envelopes;
        out.level[i] = envelope[levelFollower];
        out.midPower[i] = envelope[midPowerFollower];
        out.sidePower[i] = envelope[sidePowerFollower];
        out.fastMid[i] = envelope[fastMidFollower];
        out.slowMid[i] = envelope[slowMidFollower];
        out.midBandPower[i] = envelope[midBandPowerFollower];
        out.bloomPower[i] = envelope[bloomPowerFollower];
    }
    stages.sideBands = sideBands;
    stages.depth = depth;
    followers.save();
}

// One chunk: everything that depends only on the input, then the feedback loop closed over
// it. Returns how many samples are done: all of them, or up to and including one whose output
// was not finite, which leaves silence and clears all history as prepare does.
HWY_INLINE size_t processChunk (SoundstageChain::State& state, float* left, float* right, size_t count, float& peak)
{
    ChainStages& stages = state.stages;
    ChainSignals& s = state.signals;

    peak = std::max (peak, readInput (s, left, right, count));
    const bool controlsMoved = stages.controls.advance (s.controls, count);
    if (controlsMoved)
    {
        macroCurves (s);
        outputShaping (s);
    }
    runMidBandsAndLfos (stages, s, count);
    lfoWaves (s, count);
    runBloomChains (stages, s, count);
    runInputFollowers (stages, s, count);
    splitSide (s, count);
    levelCompensation (s, count);
    microDelay (stages.microDelay, s, count);
    gates (s, count);
    matchBloom (s, count);

    const size_t firstBroken = FeedbackLoop (stages, s, count).close();
    std::copy (s.outLeft.data(), s.outLeft.data() + firstBroken, left);
    std::copy (s.outRight.data(), s.outRight.data() + firstBroken, right);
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

    sampleRate = std::max (1.0, newSampleRate);
    state.stages.prepare (static_cast<float> (sampleRate));
    state.stages.reset();
    outputCorrelation.store (1.0f, std::memory_order_relaxed);
}

void SoundstageChain::setParameters (const ParameterSnapshot& values) noexcept
{
    state.stages.controls.setTargets (values);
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
