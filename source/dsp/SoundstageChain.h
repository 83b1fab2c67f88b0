#pragma once

#include "ParameterSnapshot.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorvane::dsp
{
// The whole signal chain, one stereo pair, sample by sample, with no latency.
// Lifecycle: prepare() outside processing, then per block setParameters() once and process().
class SoundstageChain
{
public:
    void prepare (double sampleRate) noexcept
    {
        sampleRate_ = std::max (1.0, sampleRate);
        outputCorrelation.store (1.0f, std::memory_order_relaxed);
    }

    void setParameters (const ParameterSnapshot& values) noexcept { targets_ = values; }

    // Processes one block in place and returns its input peak: the largest finite |sample|
    // of either channel (0 for an empty or silent block).
    float process (float* left, float* right, int numSamples) noexcept
    {
        float blockPeak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = std::max (std::abs (left[i]), std::abs (right[i]));
            if (std::isfinite (m))
                blockPeak = std::max (blockPeak, m);
        }
        return blockPeak;
    }

    double getSampleRate() const noexcept { return sampleRate_; }

    // Latest left/right correlation of the output, for the editor's mono-compatibility light.
    std::atomic<float> outputCorrelation { 1.0f };

private:
    double sampleRate_ = 44100.0;
    ParameterSnapshot targets_;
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
