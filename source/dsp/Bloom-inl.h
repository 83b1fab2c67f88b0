// The gates, the mid bands, the depth term and the rainbow bloom, in vectors of consecutive
// samples. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_BLOOM_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_BLOOM_INL_H_
  #undef QUORVANE_DSP_BLOOM_INL_H_
 #else
  #define QUORVANE_DSP_BLOOM_INL_H_
 #endif

 #include "SoundstageChain.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The gates that depend only on the input. The side-to-mid ratio opens from 0 while the side
// is at most 0.06 of the mid to 1 from 0.52 up, and the bloom fades out as it opens: material
// that wide needs no more width. A transient in the mid (the fast envelope above 1.08 times the
// slow one) ducks the bloom to 42 %, so that attacks stay focused.
HWY_INLINE void gates (ChainStages& stages, ChainSignals& s, size_t count)
{
    auto& envelopes = s.gateEnvelopes;
    stages.gates.run (s.mid, s.side, envelopes, count);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec ratio = hn::Sqrt (load (envelopes.sidePower, i) + splat (1e-12f))
                        / (hn::Sqrt (load (envelopes.midPower, i) + splat (1e-12f)) + splat (1e-6f));
        const Vec wide = clampToUnit ((ratio - splat (0.06f)) / splat (0.46f));
        const Vec slowMid = load (envelopes.slowMid, i);
        const Vec onset = clampToUnit ((load (envelopes.fastMid, i) - splat (1.08f) * slowMid) / (slowMid + splat (0.018f)));

        // 0.12 of the mid with the macro off, 0.3 at full macro.
        const Vec switched = load (s.controls.rainbow, i) * (splat (0.12f) + splat (0.18f) * load (s.drive, i));
        store (switched * (splat (1.0f) - smoothstep (wide)), s.bloomGainBeforeCorrelation, i);
        store (splat (1.0f) - splat (0.58f) * smoothstep (onset), s.transientDuck, i);
    });
}

// The third gate: 0 from a correlation of -0.1 down, 1 from 0.45 up.
HWY_INLINE Vec correlationGate (Vec correlation)
{
    return clampToUnit ((correlation + splat (0.1f)) / splat (0.55f));
}

// The side from 350 Hz to 2 kHz plus 0.65 of 2 to 8 kHz through a fixed allpass: the difference
// between the shifted and the plain signal is the depth term.
HWY_INLINE void depth (ChainStages& stages, ChainSignals& s, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    { store (load (s.sideBands[2], i) + splat (0.65f) * load (s.sideBands[3], i), s.presence, i); });
    stages.depth.run (s.presence, s.presenceShifted, count);
}

// The bloom: the mid's bands through the six allpass chains, the differences of each band's two
// chains weighted 0.34, 0.78 and 0.52, matched to the level of the mid above 180 Hz (at most
// eight times up). It runs whatever the switch says, so that switching it on fades in (with the
// 60 ms glide of the switch) filters that have already settled.
HWY_INLINE void bloom (ChainStages& stages, ChainSignals& s, size_t count)
{
    stages.midBands.run (s.mid, s.midHighpassed, s.midLowpassed, count);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec below750 = load (s.midLowpassed[0], i);
        const Vec below3k2 = load (s.midLowpassed[1], i);
        const Vec below9k = load (s.midLowpassed[2], i);
        store (below750, s.midBands[0], i);
        store (below3k2 - below750, s.midBands[1], i);
        store ((below9k - below3k2) + splat (0.28f) * (load (s.midHighpassed, i) - below9k), s.midBands[2], i);
    });

    RainbowBloom& bloom = stages.bloom;
    bloom.getLfo().advance (s.bloomPhase.data(), count);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec angle = splat (twoPi) * load (s.bloomPhase, i);
        store (sin (angle), s.bloomSine, i);
        store (cos (angle), s.bloomCosine, i);
    });

    bloom.runChains ({ &s.midBands[0], &s.midBands[0], &s.midBands[1], &s.midBands[1], &s.midBands[2], &s.midBands[2] },
                     s.bloomSine, s.bloomCosine, s.chainOutputs, count);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const auto copyOf = [&] (size_t band) HWY_ATTR
        { return splat (0.5f) * (load (s.chainOutputs[2 * band], i) - load (s.chainOutputs[2 * band + 1], i)); };
        store (splat (0.34f) * copyOf (0) + splat (0.78f) * copyOf (1) + splat (0.52f) * copyOf (2), s.bloom, i);
    });

    bloom.runPowers (s.midHighpassed, s.bloom, s.midBandPower, s.bloomPower, count);
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec levelMatch = stdMin (splat (8.0f), hn::Sqrt (load (s.midBandPower, i) + splat (1e-12f))
                                                         / (hn::Sqrt (load (s.bloomPower, i) + splat (1e-12f)) + splat (1e-6f)));
        store (levelMatch * load (s.bloom, i), s.matchedBloom, i);
    });
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
