#pragma once

#include <cstddef>

namespace quorvane::dsp
{
// A free-running phase in [0, 1), not tied to the host's transport. Its first value after a
// reset is one increment, not 0.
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

    // Whether one of the next `count` phases could reach the wrap, which comes once in a period
    // of many seconds. While it is out of reach a step is the addition alone. Near 1 each addition
    // is rounded to the phase's last place, which can make a step up to twice the increment (an
    // increment of 3.85 units in the last place becomes 4, one of 0.6 becomes 1), so the reach is
    // counted at twice the increment.
    bool mayWrapWithin (size_t count) const noexcept
    {
        return phase + 2.0f * increment * static_cast<float> (count + 1) >= 1.0f;
    }

    float advanceWithoutWrap() noexcept
    {
        phase += increment;
        return phase;
    }

private:
    float increment = 0.0f;
    float phase = 0.0f;
};
} // namespace quorvane::dsp
