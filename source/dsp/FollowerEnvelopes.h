#pragma once

#include "ChunkSignal.h"

namespace quorvane::dsp
{
// The envelopes of the followers that hear only the input, in the order of their lanes in the
// chain's follower bank (see runFollowers): the level compensation's, the bloom gates' four and
// the bloom's two.
struct FollowerEnvelopes
{
    ChunkSignal level, midPower, sidePower, fastMid, slowMid, midBandPower, bloomPower, idle;
};
} // namespace quorvane::dsp
