#pragma once

#include <cmath>

namespace quorvane::exact
{
constexpr float twoPi = 6.28318530717958647692f;

// The coefficient of a one-pole lowpass at cutoffHz: its pole, exp(-2 pi fc / fs).
inline float onePoleCoefficient (float cutoffHz, float sampleRate) noexcept
{
    return std::exp (-twoPi * cutoffHz / sampleRate);
}

class OnePoleLowpass
{
public:
    void setCoefficient (float newCoefficient) noexcept { a = newCoefficient; }
    void reset() noexcept { s = 0.0f; }

    float process (float x) noexcept
    {
        s = a * s + (1.0f - a) * x;
        return s;
    }

private:
    float a = 0.0f;
    float s = 0.0f;
};

// Two one-pole high-pass sections in series (each x minus its lowpass), 12 dB/octave.
// Both sections always share one coefficient.
class TwoPoleHighpass
{
public:
    void setCoefficient (float coefficient) noexcept
    {
        first.setCoefficient (coefficient);
        second.setCoefficient (coefficient);
    }

    void reset() noexcept
    {
        first.reset();
        second.reset();
    }

    float process (float x) noexcept
    {
        const float once = x - first.process (x);
        return once - second.process (once);
    }

private:
    OnePoleLowpass first, second;
};
} // namespace quorvane::exact
