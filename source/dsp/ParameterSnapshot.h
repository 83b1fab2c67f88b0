#pragma once

namespace quorvane::dsp
{
// The nine parameter values exactly as the host holds them (plain, not normalised), read once
// at the start of every block. Filled by name through the parameter table (Parameters.h), which
// also holds the defaults: parameters::snapshotOf() is the plug-in as it starts.
struct ParameterSnapshot
{
    float width;
    float harmonics;
    float microDelay;
    float depth;
    float glue;
    float rainbowAmount;
    float monoBelow;
    float orvalume;
    float rainbow;
};
} // namespace quorvane::dsp
