#pragma once

// The side's bass taken toward mono, as "mono_below" sets it. Stepped in the feedback loop's
// output pass (OutputStage-inl.h).
#include "Filters.h"

namespace quorvane::dsp
{
// The side's 12 dB/octave high-pass at the crossover, on a coefficient that glides with the
// "mono_below" control, so it is handed in for every sample.
class BassMono
{
public:
    // The coefficient comes with every sample.
    void prepare (float) noexcept {}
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
} // namespace quorvane::dsp
