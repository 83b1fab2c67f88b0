#pragma once

#include "EnvelopeFollower.h"
#include "FirstOrderAllpass.h"
#include "OnePoleLowpass.h"
#include "Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::exact
{
// What keeps the bloom out of material that does not want it: q (already wide), u (a
// transient in the mid) and v (an output heading for anti-phase), each in [0, 1].
struct GateValues
{
    float q, u, v;
};

class BloomGates
{
public:
    void prepare (float sampleRate) noexcept
    {
        midPower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        sidePower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        fastMid.prepare (1.5f * 0.001f, 65.0f * 0.001f, sampleRate);
        slowMid.prepare (32.0f * 0.001f, 310.0f * 0.001f, sampleRate);
    }

    void reset() noexcept
    {
        midPower.reset();
        sidePower.reset();
        fastMid.reset();
        slowMid.reset();
    }

    GateValues process (float mid, float side, float corr) noexcept
    {
        const float e3 = midPower.process (mid * mid);
        const float e4 = sidePower.process (side * side);
        const float ratio = std::sqrt (e4 + 1e-12f) / (std::sqrt (e3 + 1e-12f) + 1e-6f);
        const float q = std::clamp ((ratio - 0.06f) / 0.46f, 0.0f, 1.0f);

        const float e7 = fastMid.process (std::abs (mid));
        const float e8 = slowMid.process (std::abs (mid));
        const float u = std::clamp ((e7 - 1.08f * e8) / (e8 + 0.018f), 0.0f, 1.0f);

        const float v = std::clamp ((corr + 0.1f) / 0.55f, 0.0f, 1.0f);
        return { q, u, v };
    }

private:
    EnvelopeFollower midPower, sidePower, fastMid, slowMid;
};

// The bloom's share of the mid: 0.12 with the macro off, 0.3 at full macro, faded out by the
// width and anti-phase gates.
inline float bloomGain (float rainbowSwitch, float drive, const GateValues& gates) noexcept
{
    return rainbowSwitch * (0.12f + 0.18f * drive) * (1.0f - smoothstep (gates.q)) * smoothstep (gates.v);
}

// A transient in the mid takes the bloom down to 42 %, so attacks stay focused.
inline float transientDuck (float u) noexcept { return 1.0f - 0.58f * smoothstep (u); }

// The mid high-passed at 180 Hz (12 dB/octave) and split at 750 Hz, 3.2 kHz and 9 kHz.
struct MidBands
{
    float highpassed; // Mh
    float low;        // 180-750 Hz
    float middle;     // 750 Hz-3.2 kHz
    float upper;      // 3.2-9 kHz plus 0.28 of the top band
};

class MidBandSplit
{
public:
    void prepare (float sampleRate) noexcept
    {
        highpass.setCoefficient (onePoleCoefficient (180.0f, sampleRate));
        for (size_t i = 0; i < lowpasses.size(); ++i)
            lowpasses[i].setCoefficient (onePoleCoefficient (edgesHz[i], sampleRate));
    }

    void reset() noexcept
    {
        highpass.reset();
        for (auto& lowpass : lowpasses)
            lowpass.reset();
    }

    MidBands process (float mid) noexcept
    {
        const float mh = highpass.process (mid);
        const float s8 = lowpasses[0].process (mh);
        const float s9 = lowpasses[1].process (mh);
        const float s10 = lowpasses[2].process (mh);
        return { mh, s8, s9 - s8, (s10 - s9) + 0.28f * (mh - s10) };
    }

private:
    static constexpr std::array<float, 3> edgesHz { 750.0f, 3200.0f, 9000.0f };
    TwoPoleHighpass highpass;
    std::array<OnePoleLowpass, 3> lowpasses;
};

// Adds the difference between an allpassed and the plain side around 350 Hz-8 kHz: the
// phase shift reads as distance.
class Depth
{
public:
    void reset() noexcept { allpass.reset(); }

    float process (float side, float band2, float band3, float amount, float depth) noexcept
    {
        const float x = band2 + 0.65f * band3;
        const float y0 = allpass.process (x, 0.61f);
        return side + (y0 - x) * (0.028f * amount) * depth;
    }

private:
    FirstOrderAllpass allpass;
};

// Side content made from the mid: each mid band feeds two differently tuned, slowly
// modulated allpass chains, and their difference is a decorrelated copy of that band.
class RainbowBloom
{
public:
    void prepare (float sampleRate) noexcept
    {
        lfo.prepare (0.011f, sampleRate);
        midBandPower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        bloomPower.prepare (18.0f * 0.001f, 420.0f * 0.001f, sampleRate);
    }

    void reset() noexcept
    {
        lfo.reset();
        for (auto& allpass : allpasses)
            allpass.reset();
        midBandPower.reset();
        bloomPower.reset();
    }

    // Returns the side with the bloom added at `scale` (gates, switch and phase safety
    // together) times the rainbow amount. The chains and followers run whatever the scale,
    // so switching the bloom on fades in filters that have already settled.
    float process (float side, const MidBands& mid, float scale, float rainbowAmount) noexcept
    {
        const float angle = twoPi * lfo.advance();
        const float sn = std::sin (angle);
        const float cs = std::cos (angle);

        const float y3 = chain (0, mid.low, { 0.72f + 0.012f * sn, 0.55f, 0.31f + 0.009f * cs });
        const float y6 = chain (3, mid.low, { -0.62f - 0.009f * cs, -0.28f, 0.18f - 0.012f * sn });
        const float y9 = chain (6, mid.middle, { 0.68f - 0.009f * cs, 0.42f, 0.15f + 0.012f * sn });
        const float y12 = chain (9, mid.middle, { -0.7f + 0.012f * sn, -0.36f, 0.24f + 0.009f * cs });
        const float y15 = chain (12, mid.upper, { 0.52f + 0.009f * cs, 0.28f, -0.12f - 0.012f * sn });
        const float y18 = chain (15, mid.upper, { -0.58f - 0.012f * sn, -0.22f, 0.34f + 0.009f * cs });

        const float wb = 0.34f * (0.5f * (y3 - y6)) + 0.78f * (0.5f * (y9 - y12)) + 0.52f * (0.5f * (y15 - y18));

        const float e5 = midBandPower.process (mid.highpassed * mid.highpassed);
        const float e6 = bloomPower.process (wb * wb);
        const float norm = std::min (8.0f, std::sqrt (e5 + 1e-12f) / (std::sqrt (e6 + 1e-12f) + 1e-6f));

        return side + norm * wb * scale * rainbowAmount;
    }

private:
    float chain (size_t first, float x, const std::array<float, 3>& coefficients) noexcept
    {
        for (size_t i = 0; i < coefficients.size(); ++i)
            x = allpasses[first + i].process (x, coefficients[i]);
        return x;
    }

    LfoPhase lfo;
    // The chains' allpasses in order; the depth stage owns the first of the nineteen.
    std::array<FirstOrderAllpass, 18> allpasses;
    EnvelopeFollower midBandPower, bloomPower;
};
} // namespace quorvane::exact
