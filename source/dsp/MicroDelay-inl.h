// The micro delay's LFO wave and its two reads of the upper side, in vectors of consecutive
// samples. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_MICRO_DELAY_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_MICRO_DELAY_INL_H_
  #undef QUORVANE_DSP_MICRO_DELAY_INL_H_
 #else
  #define QUORVANE_DSP_MICRO_DELAY_INL_H_
 #endif

 #include "MicroDelay.h"
 #include "SideBands.h"
 #include "VectorMath-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The sine of the LFO's phase at the vector i.
HWY_INLINE void delayWaveAt (MicroDelaySignals& delay, size_t i) { store (sinOfPhase (load (delay.delayPhase, i)), delay.delaySine, i); }

// Reads the micro delay's history `delay` samples behind each sample, as the ring it stands for
// does: from the ring position write index - delay, wrapped into the ring, between the two
// slots around it. `withinOneRing` says that no delay is longer than the ring.
HWY_INLINE Vec readDelayed (const MicroDelay& line, size_t i, Vec delay, bool withinOneRing)
{
    const hn::RebindToSigned<Samples> indices;
    const auto ringMask = hn::Set (indices, static_cast<int32_t> (MicroDelay::ringSize - 1));
    const auto sampleIndex = hn::Iota (indices, static_cast<int32_t> (i));
    const auto writeIndex = hn::And (sampleIndex + hn::Set (indices, static_cast<int32_t> (line.getWriteIndex())), ringMask);

    // The ring adds its length until the position is no longer negative. All but the last of
    // those additions are exact, so whole multiples can go in one step; a delay no longer than
    // the ring needs at most the last.
    const Vec ringLength = splat (static_cast<float> (MicroDelay::ringSize));
    Vec position = hn::ConvertTo (Samples(), writeIndex) - delay;
    if (! withinOneRing)
        position = hn::IfThenElse (hn::Lt (position, hn::Neg (ringLength)),
                                   position + ringLength * hn::Floor (hn::Neg (position) * splat (1.0f / MicroDelay::ringSize)), position);
    position = hn::IfThenElse (hn::Lt (position, splat (0.0f)), position + ringLength, position);

    const Vec whole = hn::Floor (position);
    const Vec fraction = position - whole;
    const auto slot = hn::And (hn::ConvertTo (indices, whole), ringMask);
    const auto nextSlot = hn::And (slot + hn::Set (indices, 1), ringMask);

    // A slot holds the latest sample written to it: the one (write index - slot) mod ring
    // samples before this one. The delay moves so slowly that across a vector that age hardly
    // ever changes, and then the samples lie side by side in the history; so do those of the
    // next slot, one sample younger.
    const auto age = hn::And (writeIndex - slot, ringMask);
    const int32_t firstAge = hn::GetLane (age);
    Vec here, next;
    if (hn::AllTrue (indices, hn::Eq (age, hn::Set (indices, firstAge))))
    {
        const float* const newest = line.history() + MicroDelay::ringSize + i;
        here = hn::LoadU (Samples(), newest - firstAge);
        next = hn::LoadU (Samples(), newest - ((firstAge - 1) & static_cast<int32_t> (MicroDelay::ringSize - 1)));
    }
    else
    {
        const auto newest = hn::Set (indices, static_cast<int32_t> (MicroDelay::ringSize)) + sampleIndex;
        here = hn::GatherIndex (Samples(), line.history(), newest - age);
        next = hn::GatherIndex (Samples(), line.history(), newest - hn::And (writeIndex - nextSlot, ringMask));
    }
    return here + fraction * (next - here);
}

// The difference of two micro delays of the side above 2 kHz: a comb that drifts, heard as a
// shimmer rather than as a delay. Delay A moves from 20 to 46 us while B moves from 54 to 28 us;
// they cross where the LFO's sine is 4/13.
HWY_INLINE void microDelay (MicroDelay& line, const SideBandSignals& bands, MicroDelaySignals& out, size_t count)
{
    float* upperSide = line.chunkInput();
    forEachVector (0, count, [&] (size_t i) HWY_ATTR { hn::StoreU (load (bands.sideBands[3], i) + load (bands.sideBands[4], i), Samples(), upperSide + i); });

    // A loop of its own rather than forEachVector's: the compiler would not take a body this
    // long in line and would call it for every vector.
    const Vec sampleRate = splat (line.getSampleRate());
    const bool withinOneRing = line.delaysWithinOneRing();
    for (size_t i = 0; i < count; i += lanes())
    {
        const Vec sweep = splat (1.0f) + load (out.delaySine, i);
        const Vec delayA = sampleRate * (splat (2e-5f) + splat (1.3e-5f) * sweep);
        const Vec delayB = sampleRate * (splat (5.4e-5f) - splat (1.3e-5f) * sweep);
        store (readDelayed (line, i, delayA, withinOneRing) - readDelayed (line, i, delayB, withinOneRing), out.delayDifference, i);
    }
    line.finishChunk (count);
}

} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
