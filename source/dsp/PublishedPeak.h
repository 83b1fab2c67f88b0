#pragma once

// The input peak the chain hands out for the editor's lamps, published for another thread.
#include <atomic>
#include <cmath>

namespace quorvane::dsp
{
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
