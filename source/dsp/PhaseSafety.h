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
class OutputCorrelation
{
public:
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

    // The three averages over the chunk, from each sample's (1 - k) x y terms; the ratio of
    // them is worked out in vectors afterwards.
    void average (const float* leftTerm, const float* rightTerm, const float* crossTerm, float* leftOut,
                  float* rightOut, float* crossOut, size_t from, size_t to) noexcept
    {
        for (size_t i = from; i < to; ++i)
        {
            leftPower = keep * leftPower + leftTerm[i];
            rightPower = keep * rightPower + rightTerm[i];
            crossPower = keep * crossPower + crossTerm[i];
            leftOut[i] = leftPower;
            rightOut[i] = rightPower;
            crossOut[i] = crossPower;
        }
    }

    void rewind (float left, float right, float cross, float newCorrelation) noexcept
    {
        leftPower = left;
        rightPower = right;
        crossPower = cross;
        correlation = newCorrelation;
    }

    float getShareOfNewSample() const noexcept { return take; }
    float get() const noexcept { return correlation; }

private:
    float keep = 0.999f, take = 1.0f - 0.999f;
    float leftPower = 1e-9f, rightPower = 1e-9f, crossPower = 0.0f;
    float correlation = 1.0f;
};

// Pulls the effect back quickly (80 ms) when the output heads for anti-phase and lets it
// return slowly (900 ms), so it does not pump with the programme.
class PhaseSafetyGain
{
public:
    void prepare (float sampleRate) noexcept
    {
        down = smoothingCoefficient (0.08f, sampleRate);
        up = smoothingCoefficient (0.9f, sampleRate);
        downComplement = 1.0f - down;
        upComplement = 1.0f - up;
    }

    void reset() noexcept { gain = 1.0f; }

    float advance (float target) noexcept
    {
        const bool falling = gain > target;
        gain = (falling ? down : up) * gain + (falling ? downComplement : upComplement) * target;
        return gain;
    }

    // The gains for a run of targets, starting from the present gain (which is not changed).
    void trace (const float* targets, float* gains, size_t from, size_t to) const noexcept
    {
        PhaseSafetyGain walker = *this;
        for (size_t i = from; i < to; ++i)
            gains[i] = walker.advance (targets[i]);
    }

    float get() const noexcept { return gain; }
    void set (float newGain) noexcept { gain = newGain; }

private:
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
