// The macro's curves, which most stages take their amount from, in vectors of consecutive
// samples. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_CONTROL_SMOOTHING_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_CONTROL_SMOOTHING_INL_H_
  #undef QUORVANE_DSP_CONTROL_SMOOTHING_INL_H_
 #else
  #define QUORVANE_DSP_CONTROL_SMOOTHING_INL_H_
 #endif

 #include "ControlSmoothing.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// drive = 0.12 D + 0.33 D^2 + 0.55 D^3 of the macro D. The coefficients add up to 1, so the
// full macro is full drive. The curve starts at a slope of 0.12 and ends at 2.43: the first half
// of the knob's travel stays gentle (drive 0.21 at 50 %) and the effect grows fastest toward the
// end. The macro's ease is its smoothstep.
HWY_INLINE void macroCurves (const ControlSignals& controls, MacroSignals& out)
{
    forEachVector (0, chunkSize, [&] (size_t i) HWY_ATTR {
        const Vec macro = load (controls.macro, i);
        store (splat (0.12f) * macro + splat (0.33f) * macro * macro + splat (0.55f) * macro * macro * macro, out.drive, i);
        store (smoothstep (macro), out.macroEase, i);
    });
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
