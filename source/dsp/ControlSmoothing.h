#pragma once

// The ten control values: targets written once per block from the parameters, values that
// glide toward them sample by sample.
#include "ChunkSignal.h"
#include "Crossover.h"
#include "Filters.h"
#include "ParameterSnapshot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace quorvane::dsp
{
// A control value gliding toward its target by a fixed share of the distance per sample.
struct SmoothedValue
{
    float target = 0.0f;
    float value = 0.0f;

    void advance (float share) noexcept { value = value + (target - value) * share; }

    // Lands on the target once within 1e-5. In single precision a glide toward a target above
    // about 0.15 stalls a few 1e-5 short before that (its step drops below half a unit in the
    // last place); the remainder is far below anything audible, so the rule is kept as is.
    void advanceAndSnap (float share) noexcept
    {
        const float next = value + (target - value) * share;
        value = std::abs (target - next) < 0.00001f ? target : next;
    }

    void jumpToTarget() noexcept { value = target; }
};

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

// The controls over one chunk, a value for every sample. `macro` is already limited to [0, 1].
struct ControlSignals
{
    ChunkSignal macro, rainbow, width, harmonics, microDelay, depth, glue, rainbowAmount, monoFlag, monoCoefficient;
};

class ControlSmoothing
{
public:
    // 120 Hz: where "ORIGINAL" takes the side's bass toward mono as the macro rises.
    static constexpr float originalCutoffHz = 120.0f;

    void prepare (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        glideShare = 1.0f - smoothingCoefficient (0.045f, sampleRate);
        switchGlideShare = 1.0f - smoothingCoefficient (0.06f, sampleRate);
        originalMonoCoefficient = onePoleCoefficient (originalCutoffHz, sampleRate);
    }

    // Once per block. The crossover's power function and its coefficient's exponential are
    // worked out only when "mono_below" has moved; a target that moved wakes the controls.
    void setTargets (const ParameterSnapshot& values) noexcept
    {
        const SmoothedControls before = controls;
        const auto fraction = [] (float percent) { return std::clamp (0.01f * percent, 0.0f, 1.0f); };
        controls.width.target = fraction (values.width);
        controls.harmonics.target = fraction (values.harmonics);
        controls.microDelay.target = fraction (values.microDelay);
        controls.depth.target = fraction (values.depth);
        controls.glue.target = fraction (values.glue);
        controls.rainbowAmount.target = fraction (values.rainbowAmount);
        controls.macro.target = fraction (values.orvalume);
        controls.rainbow.target = values.rainbow >= 0.5f ? 1.0f : 0.0f;

        if (! (values.monoBelow == monoBelowStep))
        {
            monoBelowStep = values.monoBelow;
            crossoverHz = crossover::cutoffHz (values.monoBelow);
            setMonoTargets();
        }

        if (! sameTargets (before, controls))
            signalsHoldRestingValues = false;
    }

    // Every value at its target: after prepare, and after a result that was not finite.
    void reset() noexcept
    {
        signalsHoldRestingValues = false;
        setMonoTargets();
        for (auto* value : { &controls.macro, &controls.rainbow, &controls.width, &controls.harmonics,
                             &controls.microDelay, &controls.depth, &controls.glue, &controls.rainbowAmount,
                             &controls.monoFlag, &controls.monoCoefficient })
            value->jumpToTarget();
    }

    // The values for the next `count` samples. Returns false when `out` already held them: a
    // control at rest keeps its value, so once every value is at rest the signals stay as they
    // are until a parameter moves.
    bool advance (ControlSignals& out, size_t count) noexcept
    {
        if (signalsHoldRestingValues)
            return false;

        if (atRest())
        {
            for (size_t i = 0; i < chunkSize; ++i)
                store (out, i);
            signalsHoldRestingValues = true;
            return true;
        }

        for (size_t i = 0; i < count; ++i)
        {
            advanceOneSample (controls);
            store (out, i);
        }
        return true;
    }

    const SmoothedControls& get() const noexcept { return controls; }

private:
    void setMonoTargets() noexcept
    {
        controls.monoFlag.target = crossoverHz > 0.0f ? 1.0f : 0.0f;
        controls.monoCoefficient.target = crossoverHz > 0.0f ? onePoleCoefficient (crossoverHz, sampleRate)
                                                             : originalMonoCoefficient;
    }

    // The macro and the rainbow switch never snap: turned down they only approach 0.
    void advanceOneSample (SmoothedControls& values) const noexcept
    {
        values.macro.advance (glideShare);
        values.rainbow.advance (switchGlideShare);
        for (auto* value : { &values.width, &values.harmonics, &values.microDelay, &values.depth, &values.glue,
                             &values.rainbowAmount, &values.monoFlag, &values.monoCoefficient })
            value->advanceAndSnap (glideShare);
    }

    static bool sameTargets (const SmoothedControls& a, const SmoothedControls& b) noexcept
    {
        return a.macro.target == b.macro.target && a.rainbow.target == b.rainbow.target && a.width.target == b.width.target
            && a.harmonics.target == b.harmonics.target && a.microDelay.target == b.microDelay.target
            && a.depth.target == b.depth.target && a.glue.target == b.glue.target
            && a.rainbowAmount.target == b.rainbowAmount.target && a.monoFlag.target == b.monoFlag.target
            && a.monoCoefficient.target == b.monoCoefficient.target;
    }

    bool atRest() const noexcept
    {
        SmoothedControls next = controls;
        advanceOneSample (next);
        const auto same = [] (const SmoothedValue& a, const SmoothedValue& b) { return a.value == b.value; };
        return same (next.macro, controls.macro) && same (next.rainbow, controls.rainbow)
            && same (next.width, controls.width) && same (next.harmonics, controls.harmonics)
            && same (next.microDelay, controls.microDelay) && same (next.depth, controls.depth)
            && same (next.glue, controls.glue) && same (next.rainbowAmount, controls.rainbowAmount)
            && same (next.monoFlag, controls.monoFlag) && same (next.monoCoefficient, controls.monoCoefficient);
    }

    void store (ControlSignals& out, size_t i) const noexcept
    {
        out.macro[i] = std::clamp (controls.macro.value, 0.0f, 1.0f);
        out.rainbow[i] = controls.rainbow.value;
        out.width[i] = controls.width.value;
        out.harmonics[i] = controls.harmonics.value;
        out.microDelay[i] = controls.microDelay.value;
        out.depth[i] = controls.depth.value;
        out.glue[i] = controls.glue.value;
        out.rainbowAmount[i] = controls.rainbowAmount.value;
        out.monoFlag[i] = controls.monoFlag.value;
        out.monoCoefficient[i] = controls.monoCoefficient.value;
    }

    float sampleRate = 44100.0f;
    float glideShare = 1.0f - 0.999f;
    float switchGlideShare = 1.0f - 0.999f;
    float originalMonoCoefficient = 0.0f;
    float crossoverHz = 0.0f;
    float monoBelowStep = std::numeric_limits<float>::quiet_NaN(); // none seen yet
    SmoothedControls controls;
    bool signalsHoldRestingValues = false;
};
} // namespace quorvane::dsp
