#pragma once

// The LV2 plug-in's ports, shared by the plug-in, its editor and the program that writes their
// Turtle: stereo audio, one control input per parameter (host order, the symbol is the
// parameter's ID), the two values the editor shows, and the latency.
#include "Parameters.h"

#include <cstdint>

namespace quorvane::lv2
{
enum Port : std::uint32_t
{
    inLeft,
    inRight,
    outLeft,
    outRight,
    firstParameter,
    inputPeak = firstParameter + parameters::all.size(),
    outputCorrelation,
    latency,
    portCount
};

inline constexpr const char* audioSymbols[] { "in_left", "in_right", "out_left", "out_right" };

constexpr std::uint32_t parameterPort (std::size_t parameterIndex) noexcept
{
    return static_cast<std::uint32_t> (firstParameter + parameterIndex);
}

// The parameter index of a control input port, or -1 for any other port.
constexpr int parameterIndexOf (std::uint32_t port) noexcept
{
    return port >= firstParameter && port < inputPeak ? static_cast<int> (port - firstParameter) : -1;
}

// How long the published input peak holds a value: at least this window and at most twice it,
// so an editor fed by a host that refreshes at 15 Hz or faster misses no peak.
inline constexpr double peakWindowSeconds = 0.033;
} // namespace quorvane::lv2
