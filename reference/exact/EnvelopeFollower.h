#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane::exact
{
// A peak/power follower with separate attack and release; inputs are never negative.
class EnvelopeFollower
{
public:
    void prepare (float attackSeconds, float releaseSeconds, float sampleRate) noexcept
    {
        attack = std::exp (-1.0f / std::max (1.0f, attackSeconds * sampleRate));
        release = std::exp (-1.0f / std::max (1.0f, releaseSeconds * sampleRate));
        reset();
    }

    void reset() noexcept { envelope = 0.0f; }

    float process (float x) noexcept
    {
        // A level equal to the envelope counts as falling: only a real rise uses the attack.
        const float c = x > envelope ? attack : release;
        envelope = c * envelope + (1.0f - c) * x;
        return envelope;
    }

private:
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
};
} // namespace quorvane::exact
