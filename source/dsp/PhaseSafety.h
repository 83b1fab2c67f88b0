#pragma once

// The chain watches its own output: a running left/right correlation, which pulls the effect
// back through the phase-safety gain when the output heads for anti-phase, and which the
// editor shows; and the input peak, which the editor's lamps show.
#include "Filters.h"

#include <atomic>
#include <cmath>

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

// Pulls the effect back quickly (80 ms) when the output heads for anti-phase and lets it
// return slowly (900 ms), so it does not pump with the programme. Stepped in FilterSteps-inl.h.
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

// Raises a published peak to at least blockPeak. The reader takes the value with an exchange
// against 0, so a compare-and-exchange loop is needed: a plain store could resurrect a peak
// that the reader has just taken, and a load-then-store could lose a reset.
inline void raisePublishedPeak (std::atomic<float>& published, float blockPeak) noexcept
{
    if (! (blockPeak > 0.0f) || ! std::isfinite (blockPeak))
        return;

    float current = published.load (std::memory_order_relaxed);
    while (blockPeak > current)
        if (published.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
            return;
}
} // namespace quorvane::dsp
