#pragma once

#include "OnePoleLowpass.h"

namespace quorvane::exact
{
// First-order DC blocker; its pole sits at the coefficient of an 8 Hz one-pole.
class DcBlocker
{
public:
    static constexpr float cutoffHz = 8.0f;

    void prepare (float sampleRate) noexcept { r = onePoleCoefficient (cutoffHz, sampleRate); }
    void reset() noexcept { x1 = y1 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

private:
    float r = 0.999f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};
} // namespace quorvane::exact
