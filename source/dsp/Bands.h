#pragma once

// The band splits of the side and the mid. Both are differences of one-pole lowpasses, so
// the bands always add up to what came in; the lowpasses are stepped here, the differences are
// taken in vectors by the stages that use them.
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

    // The side lowpassed at each edge.
    std::array<float, 4> process (float side) noexcept
    {
        return { lowpasses[0].process (side), lowpasses[1].process (side), lowpasses[2].process (side),
                 lowpasses[3].process (side) };
    }

private:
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

    struct Split
    {
        float highpassed, below750, below3k2, below9k;
    };

    Split process (float mid) noexcept
    {
        const float highpassed = highpass.process (mid);
        return { highpassed, lowpasses[0].process (highpassed), lowpasses[1].process (highpassed),
                 lowpasses[2].process (highpassed) };
    }

private:
    TwoPoleHighpass highpass;
    std::array<OnePoleLowpass, 3> lowpasses;
};
} // namespace quorvane::dsp
