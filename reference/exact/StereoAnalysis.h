#pragma once

#include "Smoothing.h"

#include <algorithm>
#include <cmath>

namespace quorvane::exact
{
// Running left/right correlation of the output, averaged over 240 ms.
class OutputCorrelation
{
public:
    void prepare (float sampleRate) noexcept { k = smoothingCoefficient (0.24f, sampleRate); }

    // The small start powers and the 1e-12 term keep the ratio finite through silence.
    void reset() noexcept
    {
        pL = pR = 1e-9f;
        pLR = 0.0f;
        corr = 1.0f;
    }

    float process (float left, float right) noexcept
    {
        pL = k * pL + (1.0f - k) * left * left;
        pR = k * pR + (1.0f - k) * right * right;
        pLR = k * pLR + (1.0f - k) * left * right;
        corr = std::clamp (pLR / (std::sqrt (pL * pR) + 1e-12f), -1.0f, 1.0f);
        return corr;
    }

    float get() const noexcept { return corr; }

private:
    float k = 0.999f;
    float pL = 1e-9f, pR = 1e-9f, pLR = 0.0f;
    float corr = 1.0f;
};

// How far the effect may go for a given output correlation: all of it from 0.05 up, 0.75 at
// -0.25, 0.4 at full anti-phase, linear in between.
inline float phaseSafetyTarget (float corr) noexcept
{
    if (corr < -0.25f)
        return 0.4f + 0.35f * std::clamp ((corr + 1.0f) / 0.75f, 0.0f, 1.0f);
    if (corr < 0.05f)
        return 0.75f + 0.25f * std::clamp ((corr + 0.25f) / 0.3f, 0.0f, 1.0f);
    return 1.0f;
}

// Pulls the effect back quickly (80 ms) when the output heads for anti-phase and lets it
// return slowly (900 ms), so it does not pump with the programme.
class PhaseSafetyGain
{
public:
    void prepare (float sampleRate) noexcept
    {
        down = smoothingCoefficient (0.08f, sampleRate);
        up = smoothingCoefficient (0.9f, sampleRate);
    }

    void reset() noexcept { gain = 1.0f; }

    float process (float corr) noexcept
    {
        const float target = phaseSafetyTarget (corr);
        const float c = gain > target ? down : up;
        gain = c * gain + (1.0f - c) * target;
        return gain;
    }

    float get() const noexcept { return gain; }

private:
    float down = 0.999f;
    float up = 0.999f;
    float gain = 1.0f;
};
} // namespace quorvane::exact
