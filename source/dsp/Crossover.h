#pragma once

// The scale of "mono_below": one formula for the parameter's text and for the chain. The
// parameter holds a step from 0 to 1000; steps 1 to 1000 span 20 Hz to 500 Hz evenly on a
// logarithmic scale, and anything below half a step is "ORIGINAL" (no fixed crossover).
#include <algorithm>
#include <cmath>

namespace quorvane::dsp::crossover
{
constexpr float lowestHz = 20.0f;
constexpr float highestHz = 500.0f;
constexpr float stepsAcross = 999.0f; // from the first step to the last

inline bool isOriginal (float step) noexcept { return step < 0.5f; }

// The text works in double precision, the chain in single.
template <typename Real>
Real stepToHz (Real step) noexcept
{
    return Real (lowestHz) * std::pow (Real (highestHz / lowestHz), (step - Real (1)) / Real (stepsAcross));
}

template <typename Real>
Real hzToStep (Real hz) noexcept
{
    return Real (1) + Real (stepsAcross) * std::log (hz / Real (lowestHz)) / std::log (Real (highestHz / lowestHz));
}

// The chain's cutoff in Hz for a step; 0 means "ORIGINAL".
inline float cutoffHz (float step) noexcept
{
    if (isOriginal (step))
        return 0.0f;
    const float hz = stepToHz (step);
    return hz <= 0.0f ? 0.0f : std::clamp (hz, lowestHz, highestHz);
}
} // namespace quorvane::dsp::crossover
