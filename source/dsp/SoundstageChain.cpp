// The chain's block loop, compiled once per instruction set (Highway's foreach_target), with
// the plain entry points below it that pick one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SoundstageChain.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "Bloom-inl.h"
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
        store ((leftClean + rightClean) * splat (0.5f), s.mid, i);
        store ((leftClean - rightClean) * splat (0.5f), s.side, i);
    });
    return hn::GetLane (hn::MaxOfLanes (Samples(), peak));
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
    splitSide (stages, s, count);
    levelCompensation (stages, s, count);
    microDelay (stages, s, count);
    gates (stages, s, count);
    depth (stages, s, count);
    bloom (stages, s, count);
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
    outputCorrelation.store (state.stages.correlation.get(), std::memory_order_relaxed);
    return peak;
}
} // namespace quorvane::dsp
#endif
