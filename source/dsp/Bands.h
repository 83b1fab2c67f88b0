#pragma once

// The band splits of the side and the mid. Both are differences of one-pole lowpasses, so
// the bands always add up to what came in; the lowpasses are stepped side by side in vector
// lanes, and the differences are taken in vectors by the stages that use them.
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
} // namespace quorvane::dsp
