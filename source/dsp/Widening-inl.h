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

 #include "BloomGates.h"
 #include "ControlSmoothing.h"
 #include "Depth.h"
 #include "HarmonicResidue-inl.h"
 #include "LevelCompensation.h"
 #include "MicroDelay.h"
 #include "OutputPassSignals.h"
 #include "RainbowBloom.h"
 #include "SideBands.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The side re-weighted by the effect amount (most in the presence range, 2-8 kHz), and the
// biased, slope-normalised tanh of it minus the straight line: only the distortion products,
// even and odd, which the DC blocker then rids of the bias's offset. Also what the effect amount
// adds to the side besides: the micro delay's shimmer, the depth term and the bloom.
HWY_INLINE void weighSide (const ControlSignals& controls, const SideBandSignals& bands, const LevelSignals& level,
                           const MicroDelaySignals& delay, const DepthSignals& depth, const BloomSignals& bloom,
                           const GateSignals& gating, const LoopGainSignals& gains, SideTermSignals& out, size_t from, size_t to)
{
    const ResidueCurve curve = residueCurve();
    forEachVector (from, to, [&] (size_t i) HWY_ATTR {
        const Vec gain = load (gains.phaseSafetyGain, i);
        const Vec amount = load (level.levelTimesDrive, i) * gain;
        const Vec width = load (controls.width, i);
        const auto weight = [&] (float share) HWY_ATTR { return splat (1.0f) + splat (share) * amount * width; };
        const Vec weighted = load (bands.sideBands[0], i) + load (bands.sideBands[1], i) * weight (0.18f)
                           + load (bands.sideBands[2], i) * weight (0.75f) + load (bands.sideBands[3], i) * weight (1.45f)
                           + load (bands.sideBands[4], i) * weight (0.8f);
        store (weighted, out.weightedSide, i);
        store ((tanh (splat (1.12f) * weighted + splat (0.075f)) - curve.offset) / curve.slope - weighted,
               out.residueCurve, i);
        store (splat (0.024f) * amount, out.residueScale, i);
        store (splat (0.03f) * amount * load (delay.delayDifference, i) * load (controls.microDelay, i), out.shimmer, i);
        store ((load (depth.presenceShifted, i) - load (bands.presence, i)) * (splat (0.028f) * amount) * load (controls.depth, i),
               out.depthTerm, i);
        const Vec bloomGain = load (gating.bloomGainBeforeCorrelation, i) * smoothstep (load (gains.correlationGate, i));
        const Vec bloomScale = gain * bloomGain * load (gating.transientDuck, i);
        store (load (bloom.matchedBloom, i) * bloomScale * load (controls.rainbowAmount, i), out.bloomTerm, i);
    });
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
