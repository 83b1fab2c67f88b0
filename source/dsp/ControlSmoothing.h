#pragma once

// The ten control values: targets written once per block from the parameters, values that
// glide toward them sample by sample.
#include "ChunkSignal.h"
#include "Crossover.h"
#include "Filters.h"
#include "ParameterSnapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// What the macro's curves make of it (ControlSmoothing-inl.h): the drive, which most stages
// take their amount from, and the macro's ease.
struct MacroSignals
{
    ChunkSignal drive, macroEase;
};

// The one list of the controls: each smoothed value with its signal, the parameter in percent
// it follows (the rainbow switch and the two of "mono_below" are worked out on their own) and
// the way it glides. Everything that goes over all of them goes over this list.
struct Control
{
    SmoothedValue SmoothedControls::*smoothed;
    ChunkSignal ControlSignals::*signal;
    float ParameterSnapshot::*percent;
    // The macro and the rainbow switch never snap: turned down they only approach 0. The switch
    // glides on its own, slower share.
    bool snaps;
    bool switchGlide;
};

inline constexpr std::array<Control, 10> everyControl { {
    { &SmoothedControls::macro, &ControlSignals::macro, &ParameterSnapshot::orvalume, false, false },
    { &SmoothedControls::rainbow, &ControlSignals::rainbow, nullptr, false, true },
    { &SmoothedControls::width, &ControlSignals::width, &ParameterSnapshot::width, true, false },
    { &SmoothedControls::harmonics, &ControlSignals::harmonics, &ParameterSnapshot::harmonics, true, false },
    { &SmoothedControls::microDelay, &ControlSignals::microDelay, &ParameterSnapshot::microDelay, true, false },
    { &SmoothedControls::depth, &ControlSignals::depth, &ParameterSnapshot::depth, true, false },
    { &SmoothedControls::glue, &ControlSignals::glue, &ParameterSnapshot::glue, true, false },
    { &SmoothedControls::rainbowAmount, &ControlSignals::rainbowAmount, &ParameterSnapshot::rainbowAmount, true, false },
    { &SmoothedControls::monoFlag, &ControlSignals::monoFlag, nullptr, true, false },
    { &SmoothedControls::monoCoefficient, &ControlSignals::monoCoefficient, nullptr, true, false },
} };

// A control added to the two structs but not to the list fails here.
static_assert (sizeof (SmoothedControls) == everyControl.size() * sizeof (SmoothedValue));
static_assert (sizeof (ControlSignals) == everyControl.size() * sizeof (ChunkSignal));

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
        for (const auto& control : everyControl)
            if (control.percent != nullptr)
                (controls.*control.smoothed).target = fraction (values.*control.percent);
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
        for (const auto& control : everyControl)
            (controls.*control.smoothed).jumpToTarget();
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

    void advanceOneSample (SmoothedControls& values) const noexcept
    {
        for (const auto& control : everyControl)
        {
            auto& value = values.*control.smoothed;
            const float share = control.switchGlide ? switchGlideShare : glideShare;
            if (control.snaps)
                value.advanceAndSnap (share);
            else
                value.advance (share);
        }
    }

    static bool sameTargets (const SmoothedControls& a, const SmoothedControls& b) noexcept
    {
        return std::all_of (everyControl.begin(), everyControl.end(), [&] (const Control& control) { return (a.*control.smoothed).target == (b.*control.smoothed).target; });
    }

    bool atRest() const noexcept
    {
        SmoothedControls next = controls;
        advanceOneSample (next);
        return std::all_of (everyControl.begin(), everyControl.end(), [&] (const Control& control) { return (next.*control.smoothed).value == (controls.*control.smoothed).value; });
    }

    void store (ControlSignals& out, size_t i) const noexcept
    {
        for (const auto& control : everyControl)
            (out.*control.signal)[i] = (controls.*control.smoothed).value;
        out.macro[i] = std::clamp (controls.macro.value, 0.0f, 1.0f);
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
