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

    // The next `count` phases. The wrap makes each one depend on the last, so this stays a loop.
    void advance (float* phases, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            phases[i] = advance();
    }

private:
    float increment = 0.0f;
    float phase = 0.0f;
};
} // namespace quorvane::dsp
