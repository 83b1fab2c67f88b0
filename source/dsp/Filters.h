#pragma once

// The recursive building blocks of the chain. Each one is a feedback loop over time, so it
// runs sample after sample; the chain gets its speed elsewhere, by running many of them side by
// side and by doing everything around them in vectors. Their arithmetic is written out in the
// order the chain has always rounded it, so that their output is the same to the bit.
#include <algorithm>
#include <cmath>

namespace quorvane::dsp
{
constexpr float twoPi = 6.28318530717958647692f;

// The pole of a one-pole lowpass at cutoffHz: exp(-2 pi fc / fs).
inline float onePoleCoefficient (float cutoffHz, float sampleRate) noexcept
{
    return std::exp (-twoPi * cutoffHz / sampleRate);
}

// The per-sample factor of an exponential average with this time constant.
inline float smoothingCoefficient (float timeConstantSeconds, float sampleRate) noexcept
{
    return std::exp (-1.0f / (timeConstantSeconds * sampleRate));
}

// state <- pole * state + (1 - pole) * x.
class OnePoleLowpass
{
public:
    void setCoefficient (float newPole) noexcept
    {
        pole = newPole;
        complement = 1.0f - newPole;
    }

    void reset() noexcept { state = 0.0f; }

    float process (float x) noexcept
    {
        state = pole * state + complement * x;
        return state;
    }

    float getPole() const noexcept { return pole; }
    float getComplement() const noexcept { return complement; }
    float getState() const noexcept { return state; }
    void setState (float newState) noexcept { state = newState; }

private:
    float pole = 0.0f;
    float complement = 1.0f;
    float state = 0.0f;
};

// Two one-pole high-pass sections in series (each x minus its lowpass), 12 dB/octave, both
// on one coefficient.
class TwoPoleHighpass
{
public:
    void setCoefficient (float pole) noexcept
    {
        first.setCoefficient (pole);
        second.setCoefficient (pole);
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

    OnePoleLowpass first, second;
};

// A peak or power follower with separate attack and release; inputs are never negative. Its
// step is in FilterSteps-inl.h: it chooses its coefficient by comparing the input with the
// envelope, and on noise that is a coin toss, which only a vector select does without a branch.
struct EnvelopeFollower
{
    void prepare (float attackSeconds, float releaseSeconds, float sampleRate) noexcept
    {
        attack = std::exp (-1.0f / std::max (1.0f, attackSeconds * sampleRate));
        release = std::exp (-1.0f / std::max (1.0f, releaseSeconds * sampleRate));
        attackComplement = 1.0f - attack;
        releaseComplement = 1.0f - release;
        reset();
    }

    void reset() noexcept { envelope = 0.0f; }

    float attack = 0.0f, release = 0.0f;
    float attackComplement = 1.0f, releaseComplement = 1.0f;
    float envelope = 0.0f;
};

// (z^-1 - c) / (1 - c z^-1); the coefficient comes with every sample so that it can move.
class FirstOrderAllpass
{
public:
    void reset() noexcept { state = 0.0f; }

    float process (float x, float coefficient) noexcept
    {
        const float y = state - coefficient * x;
        state = x + coefficient * y;
        return y;
    }

private:
    float state = 0.0f;
};

// First-order DC blocker with its pole at the coefficient of an 8 Hz one-pole.
class DcBlocker
{
public:
    static constexpr float cutoffHz = 8.0f;

    void prepare (float sampleRate) noexcept { pole = onePoleCoefficient (cutoffHz, sampleRate); }
    void reset() noexcept { previousInput = previousOutput = 0.0f; }

    float process (float x) noexcept
    {
        const float y = x - previousInput + pole * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

    // Back to the state it had right after turning `input` into `output`.
    void rewind (float input, float output) noexcept
    {
        previousInput = input;
        previousOutput = output;
    }

private:
    float pole = 0.999f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
};
} // namespace quorvane::dsp
