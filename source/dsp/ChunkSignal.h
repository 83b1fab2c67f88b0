#pragma once

#include <cstddef>

namespace quorvane::dsp
{
// The chain works through a host block in chunks of at most this many samples, whatever block
// size the host uses or announced. Every signal between the stages lives in a fixed array of
// this length: 64 keeps all of them in the first-level cache together.
constexpr size_t chunkSize = 64;

// One signal over a chunk: a value for every sample, aligned for the widest vectors.
struct alignas (64) ChunkSignal
{
    float samples[chunkSize] {};

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    float& operator[] (size_t i) noexcept { return samples[i]; }
    float operator[] (size_t i) const noexcept { return samples[i]; }
};
} // namespace quorvane::dsp
