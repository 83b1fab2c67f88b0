// The band-weighted side width, the harmonic residue's curve of it, and the terms the effect
// amount adds to the side besides, in vectors of consecutive samples: the first step of the
// feedback loop's output pass, run with the gains the loop hands in. Per instruction set, see
// VectorMath-inl.h.
#if defined(QUORVANE_DSP_WIDENING_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_WIDENING_INL_H_
  #undef QUORVANE_DSP_WIDENING_INL_H_
 #else
  #define QUORVANE_DSP_WIDENING_INL_H_
 #endif

 #include "HarmonicResidue-inl.h"
 #include "SoundstageChain.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The side re-weighted by the effect amount (most in the presence range, 2-8 kHz), and the
// biased, slope-normalised tanh of it minus the straight line: only the distortion products,
// even and odd, which the DC blocker then rids of the bias's offset. Also what the effect amount
// adds to the side besides: the micro delay's shimmer, the depth term and the bloom.
HWY_INLINE void weighSide (ChainSignals& signals, size_t from, size_t to)
{
    const ResidueCurve curve = residueCurve();
    forEachVector (from, to, [&] (size_t i) HWY_ATTR
    {
        const Vec gain = load (signals.phaseSafetyGain, i);
        const Vec amount = load (signals.levelTimesDrive, i) * gain;
        const Vec width = load (signals.controls.width, i);
        const auto weight = [&] (float share) HWY_ATTR { return splat (1.0f) + splat (share) * amount * width; };
        const Vec weighted = load (signals.sideBands[0], i) + load (signals.sideBands[1], i) * weight (0.18f)
                           + load (signals.sideBands[2], i) * weight (0.75f) + load (signals.sideBands[3], i) * weight (1.45f)
                           + load (signals.sideBands[4], i) * weight (0.8f);
        store (weighted, signals.weightedSide, i);
        store ((tanh (splat (1.12f) * weighted + splat (0.075f)) - curve.offset) / curve.slope - weighted,
               signals.residueCurve, i);
        store (splat (0.024f) * amount, signals.residueScale, i);
        store (splat (0.03f) * amount * load (signals.delayDifference, i) * load (signals.controls.microDelay, i), signals.shimmer, i);
        store ((load (signals.presenceShifted, i) - load (signals.presence, i)) * (splat (0.028f) * amount) * load (signals.controls.depth, i),
               signals.depthTerm, i);
        const Vec bloomGain = load (signals.bloomGainBeforeCorrelation, i) * smoothstep (load (signals.correlationGate, i));
        const Vec bloomScale = gain * bloomGain * load (signals.transientDuck, i);
        store (load (signals.matchedBloom, i) * bloomScale * load (signals.controls.rainbowAmount, i), signals.bloomTerm, i);
    });
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
