#pragma once

// The distortion products of a tanh, with the offset its bias leaves taken out. The curve is in
// HarmonicResidue-inl.h; the DC blocker steps in the feedback loop's output pass.
#include "Filters.h"

namespace quorvane::dsp
{
class HarmonicResidue
{
public:
    void prepare (float sampleRate) noexcept { dcBlocker.prepare (sampleRate); }
    void reset() noexcept { dcBlocker.reset(); }

    float process (float curve) noexcept { return dcBlocker.process (curve); }
    void rewind (float curve, float residue) noexcept { dcBlocker.rewind (curve, residue); }

private:
    DcBlocker dcBlocker;
};
} // namespace quorvane::dsp
