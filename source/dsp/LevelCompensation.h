#pragma once

// Follows the programme's level; the effect backs off on loud material, where the same widening
// would sound larger than on quiet material. The formulas around the follower are in
// LevelCompensation-inl.h; the follower steps in the chain's follower bank.
#include "ChunkSignal.h"
#include "Filters.h"

namespace quorvane::dsp
{
struct LevelCompensation
{
    void prepare (float sampleRate) noexcept { level.prepare (45.0f * 0.001f, 420.0f * 0.001f, sampleRate); }
    void reset() noexcept { level.reset(); }

    EnvelopeFollower level;
};

struct LevelSignals
{
    ChunkSignal levelDetectorInput; // what the follower hears
    ChunkSignal levelTimesDrive;    // the effect amount before the phase-safety gain
};
} // namespace quorvane::dsp
