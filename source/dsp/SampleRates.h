#pragma once

namespace quorvane::dsp::sampleRates
{
// The rates the chain runs at. Every coefficient is worked out for a rate in this range; a host
// that reports anything else (zero, a negative or infinite rate, a rate no audio interface has)
// gets the nearest end, and a rate that is not a number gets the lowest, so nothing runs at a
// rate its filters were never meant for.
inline constexpr double lowest = 1.0;
inline constexpr double highest = 768000.0;

constexpr double nearestSupported (double rate) noexcept
{
    if (! (rate > lowest)) // also a rate that is not a number
        return lowest;
    return rate < highest ? rate : highest;
}
} // namespace quorvane::dsp::sampleRates
