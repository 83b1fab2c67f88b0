// The gates of the rainbow bloom, in vectors of consecutive samples. Per instruction set, see
// VectorMath-inl.h.
#if defined(QUORVANE_DSP_BLOOM_GATES_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_BLOOM_GATES_INL_H_
  #undef QUORVANE_DSP_BLOOM_GATES_INL_H_
 #else
  #define QUORVANE_DSP_BLOOM_GATES_INL_H_
 #endif

 #include "BloomGates.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The gates that depend only on the input. The side-to-mid ratio opens from 0 while the side
// is at most 0.06 of the mid to 1 from 0.52 up, and the bloom fades out as it opens: material
// that wide needs no more width. A transient in the mid (the fast envelope above 1.08 times the
// slow one) ducks the bloom to 42 %, so that attacks stay focused. At the vector i, from the
// gates' four envelopes there.
struct GateEnvelopes
{
    Vec midPower, sidePower, fastMid, slowMid;
};

HWY_INLINE void gatesAt (const GateEnvelopes& envelopes, const ChunkSignal& rainbow, const ChunkSignal& drive, GateSignals& out, size_t i)
{
    const Vec ratio = hn::Sqrt (envelopes.sidePower + splat (1e-12f)) / (hn::Sqrt (envelopes.midPower + splat (1e-12f)) + splat (1e-6f));
    const Vec wide = clampToUnit ((ratio - splat (0.06f)) / splat (0.46f));
    const Vec onset = clampToUnit ((envelopes.fastMid - splat (1.08f) * envelopes.slowMid) / (envelopes.slowMid + splat (0.018f)));

    // 0.12 of the mid with the macro off, 0.3 at full macro.
    const Vec switched = load (rainbow, i) * (splat (0.12f) + splat (0.18f) * load (drive, i));
    store (switched * (splat (1.0f) - smoothstep (wide)), out.bloomGainBeforeCorrelation, i);
    store (splat (1.0f) - splat (0.58f) * smoothstep (onset), out.transientDuck, i);
}

// The third gate: 0 from a correlation of -0.1 down, 1 from 0.45 up.
HWY_INLINE Vec correlationGate (Vec correlation)
{
    return clampToUnit ((correlation + splat (0.1f)) / splat (0.55f));
}

} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
