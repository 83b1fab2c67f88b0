#pragma once

#include <array>
#include <cmath>

namespace quorvane::exact
{
// A 32-sample ring read with linear interpolation. The micro delays stay below 3 samples at
// any ordinary rate; a delay of 32 samples or more simply wraps around the ring.
class FractionalDelayLine
{
public:
    static constexpr unsigned int size = 32;

    void reset() noexcept
    {
        buffer.fill (0.0f);
        writeIndex = 0;
    }

    // Stores x, then reads delaySamples (> 0) behind it, without advancing.
    float writeAndRead (float x, float delaySamples) noexcept
    {
        buffer[writeIndex] = x;

        float pos = static_cast<float> (writeIndex) - delaySamples;
        while (pos < 0.0f)
            pos += static_cast<float> (size);

        const float whole = std::floor (pos);
        const auto i0 = static_cast<unsigned int> (whole) % size;
        const auto i1 = i0 == size - 1 ? 0u : i0 + 1;
        const float frac = pos - whole;
        return buffer[i0] + frac * (buffer[i1] - buffer[i0]);
    }

    void advance() noexcept { writeIndex = (writeIndex + 1) % size; }

private:
    std::array<float, size> buffer {};
    unsigned int writeIndex = 0;
};
} // namespace quorvane::exact
