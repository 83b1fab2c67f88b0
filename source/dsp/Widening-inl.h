// The side's bands, the effect amount, the band weights, the harmonic residue and the micro
// delay, in vectors of consecutive samples. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_WIDENING_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_WIDENING_INL_H_
  #undef QUORVANE_DSP_WIDENING_INL_H_
 #else
  #define QUORVANE_DSP_WIDENING_INL_H_
 #endif

 #include "FilterSteps-inl.h"
 #include "SoundstageChain.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// drive = 0.12 D + 0.33 D^2 + 0.55 D^3 of the macro D. The coefficients add up to 1, so the
// full macro is full drive. The curve starts at a slope of 0.12 and ends at 2.43: the first half
// of the knob's travel stays gentle (drive 0.21 at 50 %) and the effect grows fastest toward the
// end. The macro's ease is its smoothstep.
HWY_INLINE void macroCurves (ChainSignals& signals)
{
    forEachVector (0, chunkSize, [&] (size_t i) HWY_ATTR
    {
        const Vec macro = load (signals.controls.macro, i);
        store (splat (0.12f) * macro + splat (0.33f) * macro * macro + splat (0.55f) * macro * macro * macro, signals.drive, i);
        store (smoothstep (macro), signals.macroEase, i);
    });
}

// Bands from the lowpassed side; the lowest is pulled toward mono by the macro alone, before
// the effect amount is known.
HWY_INLINE void splitSide (ChainSignals& signals, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec below120 = load (signals.sideLowpassed[0], i);
        const Vec below350 = load (signals.sideLowpassed[1], i);
        const Vec below2k = load (signals.sideLowpassed[2], i);
        const Vec below8k = load (signals.sideLowpassed[3], i);
        store (below120 * (splat (1.0f) - splat (0.985f) * load (signals.macroEase, i)), signals.sideBands[0], i);
        store (below350 - below120, signals.sideBands[1], i);
        store (below2k - below350, signals.sideBands[2], i);
        store (below8k - below2k, signals.sideBands[3], i);
        store (load (signals.side, i) - below8k, signals.sideBands[4], i);
    });
}

// The effect amount before the phase-safety gain: the drive, backed off by up to 0.1 on loud
// programme (from -34 dBFS to -7 dBFS), where the same widening would sound larger. The level
// detector hears 0.35 of the side and 0.65 of the mid.
HWY_INLINE Vec levelDetectorInput (Vec mid, Vec side) { return splat (0.35f) * hn::Abs (side) + splat (0.65f) * hn::Abs (mid); }

HWY_INLINE void levelCompensation (ChainSignals& signals, size_t count)
{
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec loudness = clampToUnit (
            (splat (20.0f) * log10 (load (signals.envelopes.level, i) + splat (1e-7f)) + splat (34.0f)) / splat (27.0f));
        const Vec compensation = splat (1.04f) - splat (0.1f) * smoothstep (loudness);
        store (compensation * load (signals.drive, i), signals.levelTimesDrive, i);
    });
}

// Reads the micro delay's history `delay` samples behind each sample, as the ring it stands for
// does: from the ring position write index - delay, wrapped into the ring, between the two
// slots around it.
HWY_INLINE Vec readDelayed (const MicroDelay& line, size_t i, Vec delay)
{
    const hn::RebindToSigned<Samples> indices;
    const auto ringMask = hn::Set (indices, static_cast<int32_t> (MicroDelay::ringSize - 1));
    const auto sampleIndex = hn::Iota (indices, static_cast<int32_t> (i));
    const auto writeIndex = hn::And (sampleIndex + hn::Set (indices, static_cast<int32_t> (line.getWriteIndex())), ringMask);

    // The ring adds its length until the position is no longer negative. All but the last of
    // those additions are exact, so whole multiples can go in one step.
    const Vec ringLength = splat (static_cast<float> (MicroDelay::ringSize));
    Vec position = hn::ConvertTo (Samples(), writeIndex) - delay;
    position = hn::IfThenElse (hn::Lt (position, hn::Neg (ringLength)),
                               position + ringLength * hn::Floor (hn::Neg (position) * splat (1.0f / MicroDelay::ringSize)), position);
    position = hn::IfThenElse (hn::Lt (position, splat (0.0f)), position + ringLength, position);

    const Vec whole = hn::Floor (position);
    const Vec fraction = position - whole;
    const auto slot = hn::And (hn::ConvertTo (indices, whole), ringMask);
    const auto nextSlot = hn::And (slot + hn::Set (indices, 1), ringMask);

    // A slot holds the latest sample written to it: the one (write index - slot) mod ring
    // samples before this one. The delay moves so slowly that across a vector that age hardly
    // ever changes, and then the samples lie side by side in the history.
    const auto ageOf = [&] (decltype (slot) ringSlot) HWY_ATTR { return hn::And (writeIndex - ringSlot, ringMask); };
    const auto readAt = [&] (decltype (slot) age) HWY_ATTR
    {
        const auto sameAge = hn::Set (indices, hn::GetLane (age));
        if (hn::AllTrue (indices, hn::Eq (age, sameAge)))
            return hn::LoadU (Samples(), line.history() + MicroDelay::ringSize + i - static_cast<size_t> (hn::GetLane (age)));
        return hn::GatherIndex (Samples(), line.history(), hn::Set (indices, static_cast<int32_t> (MicroDelay::ringSize)) + sampleIndex - age);
    };
    const Vec here = readAt (ageOf (slot));
    const Vec next = readAt (ageOf (nextSlot));
    return here + fraction * (next - here);
}

// The difference of two micro delays of the side above 2 kHz: a comb that drifts, heard as a
// shimmer rather than as a delay. Delay A moves from 20 to 46 us while B moves from 54 to 28 us;
// they cross where the LFO's sine is 4/13.
HWY_INLINE void microDelay (MicroDelay& line, ChainSignals& signals, size_t count)
{
    float* upperSide = line.chunkInput();
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    { hn::StoreU (load (signals.sideBands[3], i) + load (signals.sideBands[4], i), Samples(), upperSide + i); });

    const Vec sampleRate = splat (line.getSampleRate());
    forEachVector (0, count, [&] (size_t i) HWY_ATTR
    {
        const Vec sweep = splat (1.0f) + load (signals.delaySine, i);
        const Vec delayA = sampleRate * (splat (2e-5f) + splat (1.3e-5f) * sweep);
        const Vec delayB = sampleRate * (splat (5.4e-5f) - splat (1.3e-5f) * sweep);
        store (readDelayed (line, i, delayA) - readDelayed (line, i, delayB), signals.delayDifference, i);
    });
    line.finishChunk (count);
}

// The residue's curve is tanh (1.12 x + 0.075) less its value and slope at 0, taken from the
// same tanh, so that a silent side leaves no residue at all.
struct ResidueCurve
{
    Vec offset, slope;
};

HWY_INLINE ResidueCurve residueCurve()
{
    const Vec offset = tanh (splat (0.075f));
    return { offset, splat (1.12f) * (splat (1.0f) - offset * offset) };
}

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
