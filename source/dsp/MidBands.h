#pragma once

// The mid's band split, for the rainbow bloom. Like the side's, the bands are differences of
// one-pole lowpasses (stepped in runBandSplits, differences in MidBands-inl.h).
#include "ChunkSignal.h"
#include "Filters.h"

#include <array>

namespace quorvane::dsp
{
// The mid high-passed at 180 Hz with 12 dB/octave, then lowpassed at 750 Hz, 3.2 kHz and 9 kHz.
class MidBandSplit
{
public:
    static constexpr float highpassHz = 180.0f;
    static constexpr std::array<float, 3> edgesHz { 750.0f, 3200.0f, 9000.0f };

    void prepare (float sampleRate) noexcept
    {
        highpass.setCoefficient (onePoleCoefficient (highpassHz, sampleRate));
        for (size_t i = 0; i < lowpasses.size(); ++i)
            lowpasses[i].setCoefficient (onePoleCoefficient (edgesHz[i], sampleRate));
    }

    void reset() noexcept
    {
        highpass.reset();
        for (auto& lowpass : lowpasses)
            lowpass.reset();
    }

    TwoPoleHighpass highpass;
    // Stepped side by side in vector lanes (see LowpassBank).
    std::array<OnePoleLowpass, 3> lowpasses;
};

struct MidBandSignals
{
    ChunkSignal midHighpassed;
    // 180-750 Hz, 750 Hz-3.2 kHz, above 3.2 kHz (0.28 of it above 9 kHz)
    std::array<ChunkSignal, 3> midLowpassed, midBands;
};
} // namespace quorvane::dsp
