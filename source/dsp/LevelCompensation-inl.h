// What the level follower hears and what its envelope makes of the drive, in vectors of
// consecutive samples. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_LEVEL_COMPENSATION_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_LEVEL_COMPENSATION_INL_H_
  #undef QUORVANE_DSP_LEVEL_COMPENSATION_INL_H_
 #else
  #define QUORVANE_DSP_LEVEL_COMPENSATION_INL_H_
 #endif

 #include "LevelCompensation.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The effect amount before the phase-safety gain: the drive, backed off by up to 0.1 on loud
// programme (from -34 dBFS to -7 dBFS), where the same widening would sound larger. The level
// detector hears 0.35 of the side and 0.65 of the mid.
HWY_INLINE Vec levelDetectorInput (Vec mid, Vec side) { return splat (0.35f) * hn::Abs (side) + splat (0.65f) * hn::Abs (mid); }

// At the vector i, from the level follower's envelope there.
HWY_INLINE void levelCompensationAt (Vec levelEnvelope, const ChunkSignal& drive, LevelSignals& out, size_t i)
{
    const Vec loudness = clampToUnit ((splat (20.0f) * log10 (levelEnvelope + splat (1e-7f)) + splat (34.0f)) / splat (27.0f));
    const Vec compensation = splat (1.04f) - splat (0.1f) * smoothstep (loudness);
    store (compensation * load (drive, i), out.levelTimesDrive, i);
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
