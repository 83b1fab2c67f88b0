#pragma once

// The gain that pulls the effect back when the output drifts toward anti-phase. Its target and
// its steps are in PhaseSafetyGain-inl.h; the feedback loop (FeedbackLoop-inl.h) closes it.
#include "Filters.h"

namespace quorvane::dsp
{
// Pulls the effect back quickly (80 ms) when the output heads for anti-phase and lets it
// return slowly (900 ms), so it does not pump with the programme. Stepped in PhaseSafetyGain-inl.h.
struct PhaseSafetyGain
{
    void prepare (float sampleRate) noexcept
    {
        down = smoothingCoefficient (0.08f, sampleRate);
        up = smoothingCoefficient (0.9f, sampleRate);
        downComplement = 1.0f - down;
        upComplement = 1.0f - up;
    }

    void reset() noexcept { gain = 1.0f; }

    float down = 0.999f, up = 0.999f;
    float downComplement = 1.0f - 0.999f, upComplement = 1.0f - 0.999f;
    float gain = 1.0f;
};

} // namespace quorvane::dsp
