#pragma once

#include "EnvelopeFollower.h"
#include "OnePoleLowpass.h"

#include <algorithm>
#include <cmath>

namespace quorvane::exact
{
// "mono_below" steps 1..1000 span 20 Hz to 500 Hz logarithmically; below 0.5 it is
// "ORIGINAL" (0 Hz: no fixed crossover).
inline float crossoverCutoff (float value) noexcept
{
    if (value < 0.5f)
        return 0.0f;
    const float c = 20.0f * std::pow (25.0f, (value - 1.0f) / 999.0f);
    return c <= 0.0f ? 0.0f : std::clamp (c, 20.0f, 500.0f);
}

// The side's 12 dB/octave high-pass: fully in at a chosen crossover, and in "ORIGINAL"
// mode at 120 Hz by as much as the macro asks for.
class BassMono
{
public:
    static constexpr float originalCutoffHz = 120.0f;

    void setCoefficient (float coefficient) noexcept { highpass.setCoefficient (coefficient); }
    void reset() noexcept { highpass.reset(); }

    float process (float side, float macroEase, float monoFlag) noexcept
    {
        const float hp = highpass.process (side);
        const float mix = macroEase + (1.0f - macroEase) * monoFlag;
        return side + mix * (hp - side);
    }

private:
    TwoPoleHighpass highpass;
};

// Gain of the glue for an output envelope e2: 0.065 dB of reduction per dB above -11 dBFS,
// at most 0.85 dB, scaled by the macro's drive and the glue control. Never above 1.
inline float glueGain (float envelope, float drive, float glue) noexcept
{
    const float over = 0.065f * std::max (0.0f, 20.0f * std::log10 (envelope + 1e-7f) + 11.0f);
    const float gr = std::min (over, 0.85f);
    return std::pow (10.0f, -gr * drive * glue / 20.0f);
}

// One detector for both channels, so the reduction never shifts the stereo image.
class Glue
{
public:
    void prepare (float sampleRate) noexcept { peak.prepare (28.0f * 0.001f, 190.0f * 0.001f, sampleRate); }
    void reset() noexcept { peak.reset(); }

    float process (float left, float right, float drive, float glue) noexcept
    {
        return glueGain (peak.process (std::max (std::abs (left), std::abs (right))), drive, glue);
    }

private:
    EnvelopeFollower peak;
};

// Blends in a share of tanh(1.035 x) / tanh(1.035), which keeps -1, 0 and 1 in place, lifts
// quieter values a little and pulls larger ones in.
class OutputSaturation
{
public:
    float process (float x, float blend) const noexcept
    {
        return x + blend * (std::tanh (1.035f * x) / t - x);
    }

private:
    const float t = std::tanh (1.035f);
};
} // namespace quorvane::exact
