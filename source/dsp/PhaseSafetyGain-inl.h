// The phase-safety gain's target and its steps toward it. Per instruction set, see
// VectorMath-inl.h.
#if defined(QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_
  #undef QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_
 #else
  #define QUORVANE_DSP_PHASE_SAFETY_GAIN_INL_H_
 #endif

 #include "FilterSteps-inl.h"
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

// One step of the phase-safety gain toward a target: down only when the target is below it.
HWY_INLINE float moveToward (PhaseSafetyGain& phaseSafety, float target)
{
    phaseSafety.gain = choosingOnePole (phaseSafety.gain, target, false, phaseSafety.down, phaseSafety.downComplement,
                                        phaseSafety.up, phaseSafety.upComplement);
    return phaseSafety.gain;
}

// The gains for a run of targets from the present gain on, which is not changed.
HWY_INLINE void traceGain (const PhaseSafetyGain& phaseSafety, const float* targets, float* gains, size_t from, size_t to)
{
    PhaseSafetyGain walker = phaseSafety;
    for (size_t i = from; i < to; ++i)
        gains[i] = moveToward (walker, targets[i]);
}

// The same for one target held over the whole run. The direction then changes only where the
// gain lands on the target, and the target's shares are the same every sample.
HWY_INLINE void traceGainToward (const PhaseSafetyGain& phaseSafety, float target, float* gains, size_t from, size_t to)
{
    const float downShare = phaseSafety.downComplement * target;
    const float upShare = phaseSafety.upComplement * target;
    float gain = phaseSafety.gain;
    for (size_t i = from; i < to; ++i)
    {
        gain = target < gain ? phaseSafety.down * gain + downShare : phaseSafety.up * gain + upShare;
        gains[i] = gain;
    }
}

} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
