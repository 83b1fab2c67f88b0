#pragma once

// The signal chain as it was written first: one stage after another for every sample, with the
// standard library's functions. It stays here, unchanged in what it computes, as the reference
// that the shipped quorvane::dsp::SoundstageChain is measured against by the tests and the
// benchmarks.
#include "BassMonoGlue.h"
#include "DepthAndBloom.h"
#include "dsp/ParameterSnapshot.h"
#include "SideWidening.h"
#include "Smoothing.h"
#include "StereoAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>

namespace quorvane::exact
{
using dsp::ParameterSnapshot;

// The control values as the sample step uses them: targets written once per block, values
// advanced once per sample.
struct SmoothedControls
{
    SmoothedValue macro { 0.0f, 0.0f };
    SmoothedValue rainbow { 0.0f, 0.0f };
    SmoothedValue width { 1.0f, 1.0f };
    SmoothedValue harmonics { 1.0f, 1.0f };
    SmoothedValue microDelay { 1.0f, 1.0f };
    SmoothedValue depth { 1.0f, 1.0f };
    SmoothedValue glue { 1.0f, 1.0f };
    SmoothedValue rainbowAmount { 1.0f, 1.0f };
    SmoothedValue monoFlag { 0.0f, 0.0f };
    SmoothedValue monoCoefficient { 0.0f, 0.0f };
};

// The whole signal chain, one stereo pair, sample by sample in mid/side form, with no latency.
// Lifecycle: prepare() outside processing, then per block setParameters() once and process().
class ExactChain
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = std::max (1.0, newSampleRate);
        const auto fs = static_cast<float> (sampleRate);

        sideBands.prepare (fs);
        levelCompensation.prepare (fs);
        residue.prepare (fs);
        microDelay.prepare (fs);
        gates.prepare (fs);
        midBands.prepare (fs);
        bloom.prepare (fs);
        glue.prepare (fs);
        correlation.prepare (fs);
        phaseSafety.prepare (fs);
        originalMonoCoefficient = onePoleCoefficient (BassMono::originalCutoffHz, fs);
        factor45 = 1.0f - smoothingCoefficient (0.045f, fs);
        factor60 = 1.0f - smoothingCoefficient (0.06f, fs);

        clearHistory();
    }

    void setParameters (const ParameterSnapshot& values) noexcept
    {
        const auto fraction = [] (float percent) { return std::clamp (0.01f * percent, 0.0f, 1.0f); };
        controls.width.target = fraction (values.width);
        controls.harmonics.target = fraction (values.harmonics);
        controls.microDelay.target = fraction (values.microDelay);
        controls.depth.target = fraction (values.depth);
        controls.glue.target = fraction (values.glue);
        controls.rainbowAmount.target = fraction (values.rainbowAmount);
        controls.macro.target = fraction (values.orvalume);
        controls.rainbow.target = values.rainbow >= 0.5f ? 1.0f : 0.0f;

        crossoverHz = crossoverCutoff (values.monoBelow);
        setMonoTargets();
    }

    // Processes one block in place and returns its input peak: the largest |sample| of either
    // channel over the samples whose two channels are both finite (0 for an empty block).
    float process (float* left, float* right, int numSamples) noexcept
    {
        float blockPeak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = left[i];
            const float r = right[i];
            const bool leftFinite = std::isfinite (l);
            const bool rightFinite = std::isfinite (r);
            if (leftFinite && rightFinite)
                blockPeak = std::max (blockPeak, std::max (std::abs (l), std::abs (r)));

            // A broken input sample is heard as silence instead of poisoning every filter.
            processSample (leftFinite ? l : 0.0f, rightFinite ? r : 0.0f, left[i], right[i]);
        }
        return blockPeak;
    }

    const SmoothedControls& getSmoothedControls() const noexcept { return controls; }
    float getPhaseSafetyGain() const noexcept { return phaseSafety.get(); }

    // Latest left/right correlation of the output, for the editor's mono-compatibility light.
    std::atomic<float> outputCorrelation { 1.0f };

private:
    void setMonoTargets() noexcept
    {
        controls.monoFlag.target = crossoverHz > 0.0f ? 1.0f : 0.0f;
        controls.monoCoefficient.target = crossoverHz > 0.0f
                                            ? onePoleCoefficient (crossoverHz, static_cast<float> (sampleRate))
                                            : originalMonoCoefficient;
    }

    // Everything prepare clears: all audio history and analysis, smoothed values at their
    // targets. Also the way back from a non-finite result, which would otherwise stay in the
    // filter states for good.
    void clearHistory() noexcept
    {
        sideBands.reset();
        levelCompensation.reset();
        residue.reset();
        microDelay.reset();
        gates.reset();
        midBands.reset();
        depth.reset();
        bloom.reset();
        bassMono.reset();
        glue.reset();
        correlation.reset();
        phaseSafety.reset();

        setMonoTargets();
        for (auto* value : { &controls.macro, &controls.rainbow, &controls.width, &controls.harmonics,
                             &controls.microDelay, &controls.depth, &controls.glue, &controls.rainbowAmount,
                             &controls.monoFlag, &controls.monoCoefficient })
            value->jumpToTarget();
        bassMono.setCoefficient (controls.monoCoefficient.value);

        outputCorrelation.store (1.0f, std::memory_order_relaxed);
    }

    void advanceControls() noexcept
    {
        controls.macro.advance (factor45);
        controls.rainbow.advance (factor60);
        for (auto* value : { &controls.width, &controls.harmonics, &controls.microDelay, &controls.depth,
                             &controls.glue, &controls.rainbowAmount, &controls.monoFlag,
                             &controls.monoCoefficient })
            value->advanceAndSnap (factor45);
        bassMono.setCoefficient (controls.monoCoefficient.value);
    }

    void processSample (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
    {
        advanceControls();
        const float d = std::clamp (controls.macro.value, 0.0f, 1.0f);
        const float drive = 0.12f * d + 0.33f * d * d + 0.55f * d * d * d;
        const float macroEase = smoothstep (d);

        const float mid = (inLeft + inRight) * 0.5f;
        const float side = (inLeft - inRight) * 0.5f;

        const auto bands = sideBands.process (side);
        const float lc = levelCompensation.process (mid, side);
        const float g = phaseSafety.process (correlation.get());
        const float amount = lc * drive * g;

        const float sw = weightedSide (bands, bandWeights (amount, controls.width.value, macroEase));
        const float s2 = residue.process (sw, amount, controls.harmonics.value);
        const float s3 = microDelay.process (s2, bands[3] + bands[4], amount, controls.microDelay.value);
        const auto gate = gates.process (mid, side, correlation.get());

        const auto midSplit = midBands.process (mid);
        const float s4 = depth.process (s3, bands[2], bands[3], amount, controls.depth.value);

        const float bloomScale = g * bloomGain (controls.rainbow.value, drive, gate) * transientDuck (gate.u);
        const float s5 = bloom.process (s4, midSplit, bloomScale, controls.rainbowAmount.value);

        const float s6 = s5 * (1.0f - 0.01f * drive);
        const float sf = bassMono.process (s6, macroEase, controls.monoFlag.value);

        const float lo = mid + sf;
        const float ro = mid - sf;
        const float gain = glue.process (lo, ro, drive, controls.glue.value);
        // The shipped chain's saturationBlendPerDrive, held here on its own.
        constexpr float saturationBlendPerDrive = 0.055f;
        const float blend = saturationBlendPerDrive * drive;
        outLeft = saturation.process (gain * lo, blend);
        outRight = saturation.process (gain * ro, blend);

        const float corr = correlation.process (outLeft, outRight);
        if (std::isfinite (outLeft) && std::isfinite (outRight) && std::isfinite (corr))
        {
            outputCorrelation.store (corr, std::memory_order_relaxed);
            return;
        }

        // Only reachable through finite input so large that a sum or a square overflows.
        clearHistory();
        outLeft = outRight = 0.0f;
    }

    double sampleRate = 44100.0;
    float factor45 = 1.0f - 0.999f;
    float factor60 = 1.0f - 0.999f;
    float originalMonoCoefficient = 0.0f;
    float crossoverHz = 0.0f;
    SmoothedControls controls;

    SideBandSplit sideBands;
    LevelCompensation levelCompensation;
    PhaseSafetyGain phaseSafety;
    HarmonicResidue residue;
    MicroDelay microDelay;
    BloomGates gates;
    MidBandSplit midBands;
    Depth depth;
    RainbowBloom bloom;
    BassMono bassMono;
    Glue glue;
    OutputSaturation saturation;
    OutputCorrelation correlation;
};
} // namespace quorvane::exact
