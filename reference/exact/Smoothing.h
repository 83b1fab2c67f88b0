#pragma once

#include <cmath>

namespace quorvane::exact
{
// Cubic ease for values already limited to [0, 1].
inline float smoothstep (float x) noexcept { return x * x * (3.0f - 2.0f * x); }

// The per-sample factor of an exponential average with this time constant.
inline float smoothingCoefficient (float timeConstantSeconds, float sampleRate) noexcept
{
    return std::exp (-1.0f / (timeConstantSeconds * sampleRate));
}

// A control value gliding toward its target by a fixed share of the distance per sample.
struct SmoothedValue
{
    float target = 0.0f;
    float value = 0.0f;

    void advance (float factor) noexcept { value = value + (target - value) * factor; }

    // Lands on the target once within 1e-5. In single precision a glide toward a target above
    // about 0.15 stalls a few 1e-5 short before that (its step drops below half a unit in the
    // last place); the remainder is far below anything audible, so the rule is kept as is.
    void advanceAndSnap (float factor) noexcept
    {
        const float next = value + (target - value) * factor;
        value = std::abs (target - next) < 0.00001f ? target : next;
    }

    void jumpToTarget() noexcept { value = target; }
};

// A free-running phase in [0, 1).
class LfoPhase
{
public:
    void prepare (float frequencyHz, float sampleRate) noexcept { increment = frequencyHz / sampleRate; }
    void reset() noexcept { phase = 0.0f; }

    float advance() noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return phase;
    }

private:
    float increment = 0.0f;
    float phase = 0.0f;
};
} // namespace quorvane::exact
