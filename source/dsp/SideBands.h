#pragma once

// The side's band split. The bands are differences of one-pole lowpasses, so they always add up
// to what came in; the lowpasses are stepped side by side in vector lanes with the mid's (see
// runBandSplits), and the differences are taken in vectors in SideBands-inl.h.
#include "ChunkSignal.h"
#include "Filters.h"

#include <array>

namespace quorvane::dsp
{
// The side's five bands lie below 120 Hz, 120-350 Hz, 350 Hz-2 kHz, 2-8 kHz and above 8 kHz.
class SideBandSplit
{
public:
    static constexpr std::array<float, 4> edgesHz { 120.0f, 350.0f, 2000.0f, 8000.0f };

    void prepare (float sampleRate) noexcept
    {
        for (size_t i = 0; i < lowpasses.size(); ++i)
            lowpasses[i].setCoefficient (onePoleCoefficient (edgesHz[i], sampleRate));
    }

    void reset() noexcept
    {
        for (auto& lowpass : lowpasses)
            lowpass.reset();
    }

    // Stepped side by side in vector lanes (see LowpassBank).
    std::array<OnePoleLowpass, 4> lowpasses;
};

struct SideBandSignals
{
    std::array<ChunkSignal, 4> sideLowpassed; // below each edge
    std::array<ChunkSignal, 5> sideBands;     // the lowest already pulled toward mono by the macro
    ChunkSignal presence;                     // what the depth allpass hears
};
} // namespace quorvane::dsp
