#pragma once

// The chain watches its own output: a running left/right correlation, which pulls the effect
// back through the phase-safety gain when the output heads for anti-phase, opens the bloom's
// correlation gate, and which the editor shows. Averaged in the feedback loop
// (FeedbackLoop-inl.h).
#include "Filters.h"

namespace quorvane::dsp
{
// Running left/right correlation of the output, averaged over 240 ms.
struct OutputCorrelation
{
    void prepare (float sampleRate) noexcept
    {
        keep = smoothingCoefficient (0.24f, sampleRate);
        take = 1.0f - keep;
    }

    // The small start powers and the 1e-12 term in the ratio keep it finite through silence.
    void reset() noexcept
    {
        leftPower = rightPower = 1e-9f;
        crossPower = 0.0f;
        correlation = 1.0f;
    }

    float keep = 0.999f, take = 1.0f - 0.999f;
    float leftPower = 1e-9f, rightPower = 1e-9f, crossPower = 0.0f;
    float correlation = 1.0f;
};

} // namespace quorvane::dsp
