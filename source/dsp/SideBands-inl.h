// The side's bands from its lowpasses, in vectors of consecutive samples. Per instruction set,
// see VectorMath-inl.h.
#if defined(QUORVANE_DSP_SIDE_BANDS_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_SIDE_BANDS_INL_H_
  #undef QUORVANE_DSP_SIDE_BANDS_INL_H_
 #else
  #define QUORVANE_DSP_SIDE_BANDS_INL_H_
 #endif

 #include "SideBands.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The side from 350 Hz to 2 kHz plus 0.65 of 2 to 8 kHz, for the depth allpass, at the vector i.
HWY_INLINE void presenceAt (SideBandSignals& bands, size_t i)
{
    const Vec below350 = load (bands.sideLowpassed[1], i);
    const Vec below2k = load (bands.sideLowpassed[2], i);
    store ((below2k - below350) + splat (0.65f) * (load (bands.sideLowpassed[3], i) - below2k), bands.presence, i);
}

// Bands from the lowpassed side; the lowest is pulled toward mono by the macro alone, before
// the effect amount is known.
HWY_INLINE void splitSide (const ChunkSignal& side, const ChunkSignal& macroEase, SideBandSignals& bands, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR {
        const Vec below120 = load (bands.sideLowpassed[0], i);
        const Vec below350 = load (bands.sideLowpassed[1], i);
        const Vec below2k = load (bands.sideLowpassed[2], i);
        const Vec below8k = load (bands.sideLowpassed[3], i);
        store (below120 * (splat (1.0f) - splat (0.985f) * load (macroEase, i)), bands.sideBands[0], i);
        store (below350 - below120, bands.sideBands[1], i);
        store (below2k - below350, bands.sideBands[2], i);
        store (below8k - below2k, bands.sideBands[3], i);
        store (load (side, i) - below8k, bands.sideBands[4], i);
    });
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
