#pragma once

namespace quorvane::exact
{
// (z^-1 - c) / (1 - c z^-1); the coefficient is passed per sample so it can be modulated.
class FirstOrderAllpass
{
public:
    void reset() noexcept { s = 0.0f; }

    float process (float x, float c) noexcept
    {
        const float y = s - c * x;
        s = x + c * y;
        return y;
    }

private:
    float s = 0.0f;
};
} // namespace quorvane::exact
