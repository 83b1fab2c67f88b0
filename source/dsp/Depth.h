#pragma once

// Side content the side did not have, heard as distance. Stepped beside the bloom's allpasses
// (see runAllpassesAndFollowers); its term joins the side in the feedback loop's output pass.
#include "ChunkSignal.h"
#include "Filters.h"

namespace quorvane::dsp
{
// The side's presence range through a fixed first-order allpass: the difference between the
// phase-shifted and the plain signal reads as distance.
class Depth
{
public:
    static constexpr float coefficient = 0.61f;

    // The coefficient is the same at every rate.
    void prepare (float) noexcept {}
    void reset() noexcept { allpass.reset(); }
    float process (float presence) noexcept { return allpass.process (presence, coefficient); }

private:
    FirstOrderAllpass allpass;
};

struct DepthSignals
{
    ChunkSignal presenceShifted;
};
} // namespace quorvane::dsp
