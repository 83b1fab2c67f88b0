#pragma once

// The last stages: the side's bass taken toward mono, the glue's level detector. The gains
// around them and the saturation are in OutputStage-inl.h.
#include "Filters.h"

namespace quorvane::dsp
{
// The side's 12 dB/octave high-pass at the crossover, on a coefficient that glides with the
// "mono_below" control, so it is handed in for every sample.
class BassMono
{
public:
    void reset() noexcept { highpass.reset(); }

    float process (float side, float pole) noexcept
    {
        highpass.setCoefficient (pole);
        return highpass.process (side);
    }

    struct State
    {
        float first, second;
    };

    State getState() const noexcept { return { highpass.first.getState(), highpass.second.getState() }; }
    void rewind (State state) noexcept
    {
        highpass.first.setState (state.first);
        highpass.second.setState (state.second);
    }

private:
    TwoPoleHighpass highpass;
};

// One detector for both channels, so that the level reduction never shifts the image.
struct Glue
{
    void prepare (float sampleRate) noexcept { peak.prepare (28.0f * 0.001f, 190.0f * 0.001f, sampleRate); }
    void reset() noexcept { peak.reset(); }

    EnvelopeFollower peak;
};
} // namespace quorvane::dsp
