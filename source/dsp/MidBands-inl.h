// The mid's bands from its high-pass and lowpasses, in vectors of consecutive samples. Per
// instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_MID_BANDS_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_MID_BANDS_INL_H_
  #undef QUORVANE_DSP_MID_BANDS_INL_H_
 #else
  #define QUORVANE_DSP_MID_BANDS_INL_H_
 #endif

 #include "MidBands.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The three bands at the vector i.
HWY_INLINE void midBandsAt (MidBandSignals& mid, size_t i)
{
    const Vec highpassed = load (mid.midHighpassed, i);
    const Vec below750 = load (mid.midLowpassed[0], i);
    const Vec below3k2 = load (mid.midLowpassed[1], i);
    const Vec below9k = load (mid.midLowpassed[2], i);
    store (below750, mid.midBands[0], i);
    store (below3k2 - below750, mid.midBands[1], i);
    store ((below9k - below3k2) + splat (0.28f) * (highpassed - below9k), mid.midBands[2], i);
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
