#pragma once

// The band splits of the side and the mid. Both are differences of one-pole lowpasses, so
// the bands always add up to what came in; the lowpasses run here, the differences are taken
// in vectors by the stages that use them.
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

    // The side lowpassed at each edge, sample by sample.
    void run (const ChunkSignal& side, std::array<ChunkSignal, 4>& lowpassed, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            for (size_t edge = 0; edge < lowpasses.size(); ++edge)
                lowpassed[edge][i] = lowpasses[edge].process (side[i]);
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

    void run (const ChunkSignal& mid, ChunkSignal& highpassed, std::array<ChunkSignal, 3>& lowpassed, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
        {
            highpassed[i] = highpass.process (mid[i]);
            for (size_t edge = 0; edge < lowpasses.size(); ++edge)
                lowpassed[edge][i] = lowpasses[edge].process (highpassed[i]);
        }
    }

private:
    TwoPoleHighpass highpass;
    std::array<OnePoleLowpass, 3> lowpasses;
};
} // namespace quorvane::dsp
