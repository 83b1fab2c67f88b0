#pragma once

#include "ChunkSignal.h"

#include <cstddef>

namespace quorvane::dsp
{
// The envelopes of the followers that hear only the input, in the order of their lanes in the
// chain's follower bank (see runAllpassesAndFollowers): the level compensation's, the bloom
// gates' four and the bloom's two.
struct FollowerEnvelopes
{
    ChunkSignal level, midPower, sidePower, fastMid, slowMid, midBandPower, bloomPower, idle;

    // The same turned around while the bank steps them: one row of all eight lanes per sample,
    // first the inputs, then, stepped in place, the envelopes.
    static constexpr size_t lanes = 8;
    alignas (64) float rows[chunkSize][lanes] {};
};
} // namespace quorvane::dsp
