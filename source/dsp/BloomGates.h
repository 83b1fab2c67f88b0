#pragma once

// The gates that keep the rainbow bloom out of material that does not want it: the side-to-mid
// ratio, the transient detector and the output's correlation. The gate formulas are in
// BloomGates-inl.h; the followers step in the chain's follower bank.
#include "ChunkSignal.h"
#include "Filters.h"

namespace quorvane::dsp
{
// The followers behind the gates: mid and side power for the side-to-mid ratio (is the
// material already wide?), a fast and a slow mid envelope for the transient detector.
struct BloomGates
{
    void prepare (float sampleRate) noexcept
    {
        midPower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        sidePower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        fastMid.prepare (1.5f * 0.001f, 65.0f * 0.001f, sampleRate);
        slowMid.prepare (32.0f * 0.001f, 310.0f * 0.001f, sampleRate);
    }

    void reset() noexcept
    {
        midPower.reset();
        sidePower.reset();
        fastMid.reset();
        slowMid.reset();
    }

    EnvelopeFollower midPower, sidePower, fastMid, slowMid;
};

struct GateSignals
{
    ChunkSignal bloomGainBeforeCorrelation, transientDuck;
};
} // namespace quorvane::dsp
