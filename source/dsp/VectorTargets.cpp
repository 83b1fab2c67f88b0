/*
 * Compiles one small function per instruction set, and calling it through Highway's dispatch
 * returns the target bit of the version that runs.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/VectorTargets.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "VectorTargets.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
std::int64_t ThisTarget() { return HWY_TARGET; }
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quorvane::dsp::vectorTargets
{
HWY_EXPORT (ThisTarget);

std::int64_t supportedHere() noexcept { return hwy::SupportedTargets() & HWY_TARGETS; }
std::int64_t active() noexcept { return HWY_DYNAMIC_DISPATCH (ThisTarget)(); }

void useForTesting (std::int64_t target) noexcept
{
    hwy::SetSupportedTargetsForTest (target);
    // The dispatched call makes Highway choose again here, so that work isn't left to the chain's
    // next dispatched call.
    active();
}

const char* name (std::int64_t target) noexcept { return hwy::TargetName (target); }
} // namespace quorvane::dsp::vectorTargets
#endif
