#pragma once

#include "EnvelopeFollower.h"
#include "FractionalDelayLine.h"
#include "OnePoleLowpass.h"
#include "DcBlocker.h"
#include "Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::exact
{
// The side in five bands: below 120 Hz, 120-350 Hz, 350 Hz-2 kHz, 2-8 kHz, above 8 kHz.
// Differences of lowpasses, so the bands always add up to the side exactly as it came in.
using SideBands = std::array<float, 5>;

class SideBandSplit
{
public:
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

    SideBands process (float side) noexcept
    {
        const float s0 = lowpasses[0].process (side);
        const float s1 = lowpasses[1].process (side);
        const float s2 = lowpasses[2].process (side);
        const float s3 = lowpasses[3].process (side);
        return { s0, s1 - s0, s2 - s1, s3 - s2, side - s3 };
    }

private:
    static constexpr std::array<float, 4> edgesHz { 120.0f, 350.0f, 2000.0f, 8000.0f };
    std::array<OnePoleLowpass, 4> lowpasses;
};

// The effect backs off by up to 0.1 on loud programme (-34 dBFS to -7 dBFS), where the same
// widening would otherwise sound larger than on quiet material.
class LevelCompensation
{
public:
    void prepare (float sampleRate) noexcept { level.prepare (45.0f * 0.001f, 420.0f * 0.001f, sampleRate); }
    void reset() noexcept { level.reset(); }

    float process (float mid, float side) noexcept
    {
        const float e1 = level.process (0.35f * std::abs (side) + 0.65f * std::abs (mid));
        const float x = std::clamp ((20.0f * std::log10 (e1 + 1e-7f) + 34.0f) / 27.0f, 0.0f, 1.0f);
        return 1.04f - 0.1f * smoothstep (x);
    }

private:
    EnvelopeFollower level;
};

// The lowest band goes toward mono with the macro alone; the others open up with the effect
// amount, most in the presence range (2-8 kHz).
inline SideBands bandWeights (float amount, float width, float macroEase) noexcept
{
    return { 1.0f - 0.985f * macroEase,
             1.0f + 0.18f * amount * width,
             1.0f + 0.75f * amount * width,
             1.0f + 1.45f * amount * width,
             1.0f + 0.8f * amount * width };
}

inline float weightedSide (const SideBands& bands, const SideBands& weights) noexcept
{
    return bands[0] * weights[0] + bands[1] * weights[1] + bands[2] * weights[2]
         + bands[3] * weights[3] + bands[4] * weights[4];
}

// A biased, slope-normalised tanh minus the straight line leaves only its distortion
// products, even and odd; the bias's offset is removed by the DC blocker.
class HarmonicResidue
{
public:
    void prepare (float sampleRate) noexcept { dcBlocker.prepare (sampleRate); }
    void reset() noexcept { dcBlocker.reset(); }

    float process (float sw, float amount, float harmonics) noexcept
    {
        const float y = (std::tanh (1.12f * sw + 0.075f) - tb) / ks - sw;
        const float h = dcBlocker.process (y);
        return sw + 0.024f * amount * h * harmonics;
    }

private:
    const float tb = std::tanh (0.075f);
    const float ks = 1.12f * (1.0f - tb * tb);
    DcBlocker dcBlocker;
};

struct MicroDelayTimes
{
    float a, b;
};

// Two delays of a few tens of microseconds moving in opposite directions with the LFO
// (sl in [-1, 1]); they cross at sl of about 0.3077.
inline MicroDelayTimes microDelayTimes (float sl, float sampleRate) noexcept
{
    return { sampleRate * (2e-5f + 1.3e-5f * (1.0f + sl)),
             sampleRate * (5.4e-5f - 1.3e-5f * (1.0f + sl)) };
}

// The difference of two slowly swept micro delays of the upper side: a comb that drifts,
// heard as a shimmer rather than as a delay.
class MicroDelay
{
public:
    void prepare (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        lfo.prepare (0.035f, newSampleRate);
    }

    void reset() noexcept
    {
        lfo.reset();
        lineA.reset();
        lineB.reset();
    }

    float process (float side, float upperSide, float amount, float microDelay) noexcept
    {
        const float sl = std::sin (twoPi * lfo.advance());
        const auto delays = microDelayTimes (sl, sampleRate);
        const float yA = lineA.writeAndRead (upperSide, delays.a);
        const float yB = lineB.writeAndRead (upperSide, delays.b);
        lineA.advance();
        lineB.advance();
        return side + 0.03f * amount * (yA - yB) * microDelay;
    }

private:
    float sampleRate = 44100.0f;
    LfoPhase lfo;
    FractionalDelayLine lineA, lineB;
};
} // namespace quorvane::exact
