// The gates, the level match of the rainbow bloom, in vectors of consecutive samples. Per
// instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_BLOOM_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_BLOOM_INL_H_
  #undef QUORVANE_DSP_BLOOM_INL_H_
 #else
  #define QUORVANE_DSP_BLOOM_INL_H_
 #endif

 #include "FilterSteps-inl.h"
 #include "SoundstageChain.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The gates that depend only on the input. The side-to-mid ratio opens from 0 while the side
// is at most 0.06 of the mid to 1 from 0.52 up, and the bloom fades out as it opens: material
// that wide needs no more width. A transient in the mid (the fast envelope above 1.08 times the
// slow one) ducks the bloom to 42 %, so that attacks stay focused.
HWY_INLINE void gates (ChainSignals& signals, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec ratio = hn::Sqrt (load (signals.envelopes.sidePower, i) + splat (1e-12f))
                        / (hn::Sqrt (load (signals.envelopes.midPower, i) + splat (1e-12f)) + splat (1e-6f));
        const Vec wide = clampToUnit ((ratio - splat (0.06f)) / splat (0.46f));
        const Vec slowMid = load (signals.envelopes.slowMid, i);
        const Vec onset = clampToUnit ((load (signals.envelopes.fastMid, i) - splat (1.08f) * slowMid) / (slowMid + splat (0.018f)));

        // 0.12 of the mid with the macro off, 0.3 at full macro.
        const Vec switched = load (signals.controls.rainbow, i) * (splat (0.12f) + splat (0.18f) * load (signals.drive, i));
        store (switched * (splat (1.0f) - smoothstep (wide)), signals.bloomGainBeforeCorrelation, i);
        store (splat (1.0f) - splat (0.58f) * smoothstep (onset), signals.transientDuck, i);
    });
}

// The third gate: 0 from a correlation of -0.1 down, 1 from 0.45 up.
HWY_INLINE Vec correlationGate (Vec correlation)
{
    return clampToUnit ((correlation + splat (0.1f)) / splat (0.55f));
}

// The bloom matched to the level of the mid above 180 Hz, at most eight times up.
HWY_INLINE void matchBloom (ChainSignals& signals, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec levelMatch = stdMin (splat (8.0f), hn::Sqrt (load (signals.envelopes.midBandPower, i) + splat (1e-12f))
                                                         / (hn::Sqrt (load (signals.envelopes.bloomPower, i) + splat (1e-12f)) + splat (1e-6f)));
        store (levelMatch * load (signals.bloom, i), signals.matchedBloom, i);
    });
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
