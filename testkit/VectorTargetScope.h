#pragma once

// Runs the chain on one instruction set for as long as it lives, and back on the best one after.
#include "dsp/VectorTargets.h"

#include <cstdint>
#include <vector>

class VectorTargetScope
{
public:
    explicit VectorTargetScope (std::int64_t target) { quorvane::dsp::vectorTargets::useForTesting (target); }
    ~VectorTargetScope() { quorvane::dsp::vectorTargets::useForTesting (0); }
    VectorTargetScope (const VectorTargetScope&) = delete;
    VectorTargetScope& operator= (const VectorTargetScope&) = delete;

    // Each instruction set the chain is compiled for that this processor can run, best first.
    static std::vector<std::int64_t> runnableHere()
    {
        std::vector<std::int64_t> targets;
        for (auto remaining = quorvane::dsp::vectorTargets::supportedHere(); remaining != 0; remaining &= remaining - 1)
            targets.push_back (remaining & -remaining);
        return targets;
    }
};
