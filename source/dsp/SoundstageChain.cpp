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

// The two LFOs: each phase depends on the last through the wrap, so they step together here,
// and their sines and cosines follow in vectors.
HWY_INLINE void runLfos (ChainStages& stages, ChainSignals& s, size_t count)
{
    LfoPhase delay = stages.microDelay.lfo, bloom = stages.bloom.lfo;
    for (size_t i = 0; i < count; ++i)
    {
        s.delayPhase[i] = delay.advance();
        s.bloomPhase[i] = bloom.advance();
    }
    stages.microDelay.lfo = delay;
    stages.bloom.lfo = bloom;

    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        store (sin (splat (twoPi) * load (s.delayPhase, i)), s.delaySine, i);
        const Vec angle = splat (twoPi) * load (s.bloomPhase, i);
        store (sin (angle), s.bloomSine, i);
        store (cos (angle), s.bloomCosine, i);
    });
}

// Every filter that hears only the input, stepped together sample after sample: each feedback
// loop is short, so the processor works on many of them at once. Their states stay in
// registers meanwhile (the arrays could alias them otherwise).
HWY_INLINE void runInputFilters (ChainStages& stages, ChainSignals& s, size_t count)
{
    SideBandSplit sideBands = stages.sideBands;
    LevelCompensation level = stages.levelCompensation;
    BloomGates gates = stages.gates;
    MidBandSplit midBands = stages.midBands;
    Depth depth = stages.depth;
    RainbowBloom bloom = stages.bloom;
    AllpassBank chains { bloom };

    for (size_t i = 0; i < count; ++i)
    {
        const float side = s.side[i];
        const float mid = s.mid[i];

        const auto sideLowpassed = sideBands.process (side);
        for (size_t edge = 0; edge < sideLowpassed.size(); ++edge)
            s.sideLowpassed[edge][i] = sideLowpassed[edge];
        s.levelEnvelope[i] = follow (level.level, s.levelDetectorInput[i]);

        s.midPower[i] = follow (gates.midPower, mid * mid);
        s.sidePower[i] = follow (gates.sidePower, side * side);
        s.fastMid[i] = follow (gates.fastMid, std::abs (mid));
        s.slowMid[i] = follow (gates.slowMid, std::abs (mid));

        // The side from 350 Hz to 2 kHz plus 0.65 of 2 to 8 kHz, and its allpassed copy.
        const float presence = (sideLowpassed[2] - sideLowpassed[1]) + 0.65f * (sideLowpassed[3] - sideLowpassed[2]);
        s.presence[i] = presence;
        s.presenceShifted[i] = depth.process (presence);

        // The mid's bands above 180 Hz through the six chains; the differences of each band's
        // two chains weighted 0.34, 0.78 and 0.52.
        const auto split = midBands.process (mid);
        const float upper = (split.below9k - split.below3k2) + 0.28f * (split.highpassed - split.below9k);
        const auto copies = chains.process (split.below750, split.below3k2 - split.below750, upper, s.bloomSine[i], s.bloomCosine[i]);
        const float bloomed = 0.34f * copies[0] + 0.78f * copies[1] + 0.52f * copies[2];
        s.bloom[i] = bloomed;
        s.midBandPower[i] = follow (bloom.midBandPower, split.highpassed * split.highpassed);
        s.bloomPower[i] = follow (bloom.bloomPower, bloomed * bloomed);
    }

    stages.sideBands = sideBands;
    stages.levelCompensation = level;
    stages.gates = gates;
    stages.midBands = midBands;
    stages.depth = depth;
    chains.save (bloom);
    stages.bloom = bloom;
}

// One chunk: everything that depends only on the input, then the feedback loop closed over
// it. Returns how many samples are done: all of them, or up to and including one whose output
// was not finite, which leaves silence and clears all history as prepare does.
HWY_INLINE size_t processChunk (SoundstageChain::State& state, float* left, float* right, size_t count, float& peak)
{
    ChainStages& stages = state.stages;
    ChainSignals& s = state.signals;

    peak = std::max (peak, readInput (s, left, right, count));
    stages.controls.advance (s.controls, count);
    macroCurves (s, count);
    runLfos (stages, s, count);
    runInputFilters (stages, s, count);
    splitSide (s, count);
    levelCompensation (s, count);
    microDelay (stages.microDelay, s, count);
    gates (s, count);
    matchBloom (s, count);
    outputShaping (s, count);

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
