#pragma once

#include "ChunkSignal.h"

#include <cstddef>

namespace quorvane::dsp
{
// The followers that hear only the input, stepped side by side in the chain's follower bank
// (see runAllpassesAndFollowers): one row of all eight lanes per sample, first the inputs, then,
// stepped in place, the envelopes. The lanes are the level compensation's, the bloom gates' four
// and the bloom's two, in the order of `Lane`; the stages read the rows turned back, a vector
// at a time, and nothing keeps the envelopes after the chunk.
struct FollowerEnvelopes
{
    enum Lane : size_t { level, midPower, sidePower, fastMid, slowMid, midBandPower, bloomPower, idle, lanes };
    alignas (64) float rows[chunkSize][lanes] {};
};
} // namespace quorvane::dsp
