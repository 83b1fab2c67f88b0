// The harmonic residue's curve. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_HARMONIC_RESIDUE_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_HARMONIC_RESIDUE_INL_H_
  #undef QUORVANE_DSP_HARMONIC_RESIDUE_INL_H_
 #else
  #define QUORVANE_DSP_HARMONIC_RESIDUE_INL_H_
 #endif

 #include "HarmonicResidue.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The residue's curve is tanh (1.12 x + 0.075) less its value and slope at 0, taken from the
// same tanh, so that a silent side leaves no residue at all.
struct ResidueCurve
{
    Vec offset, slope;
};

HWY_INLINE ResidueCurve residueCurve()
{
    const Vec offset = tanh (splat (0.075f));
    return { offset, splat (1.12f) * (splat (1.0f) - offset * offset) };
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
