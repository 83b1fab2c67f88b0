// The phase-safety gain's target and its steps toward it. Per instruction set, see
// VectorMath-inl.h.
#if defined(QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_
  #undef QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_
 #else
  #define QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_
 #endif

 #include "PhaseSafetyGain.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// How far the effect may go at a correlation: all of it from 0.05 up, 0.75 at -0.25, 0.4 at
// full anti-phase, linear in between.
HWY_INLINE Vec phaseSafetyTarget (Vec correlation)
{
    const Vec nearAntiPhase = splat (0.4f) + splat (0.35f) * clampToUnit ((correlation + splat (1.0f)) / splat (0.75f));
    const Vec leaning = splat (0.75f) + splat (0.25f) * clampToUnit ((correlation + splat (0.25f)) / splat (0.3f));
    return hn::IfThenElse (hn::Lt (correlation, splat (-0.25f)), nearAntiPhase,
                           hn::IfThenElse (hn::Lt (correlation, splat (0.05f)), leaning, splat (1.0f)));
}

// The gains for a run of targets from the present gain on, which is not changed: each step
// goes down only when the target is below the gain. The targets' shares of each step are worked
// out in vectors first (the products a step rounds), so that the loop that follows the gain
// carries only its own multiply and add.
HWY_INLINE void traceGain (const PhaseSafetyGain& phaseSafety, const ChunkSignal& targets, ChunkSignal& gains, size_t from, size_t to)
{
    ChunkSignal downShares, upShares;
    forEachVector (from, to, [&] (size_t i) HWY_ATTR {
        const Vec target = load (targets, i);
        store (splat (phaseSafety.downComplement) * target, downShares, i);
        store (splat (phaseSafety.upComplement) * target, upShares, i);
    });
    float gain = phaseSafety.gain;
    for (size_t i = from; i < to; ++i)
    {
        gain = targets[i] < gain ? phaseSafety.down * gain + downShares[i] : phaseSafety.up * gain + upShares[i];
        gains[i] = gain;
    }
}

} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
