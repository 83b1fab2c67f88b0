#pragma once

namespace quorvane::dsp
{
// The nine parameter values exactly as the host holds them (plain, not normalised),
// read once at the start of every block.
struct ParameterSnapshot
{
    float width = 100.0f;
    float harmonics = 100.0f;
    float microDelay = 100.0f;
    float depth = 100.0f;
    float glue = 100.0f;
    float rainbowAmount = 100.0f;
    float monoBelow = 0.0f;
    float orvalume = 0.0f;
    float rainbow = 0.0f;
};
} // namespace quorvane::dsp
