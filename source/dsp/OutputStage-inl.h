// Everything the effect amount adds to the side, the side trim and the bass mono blend, the
// return to left and right, the glue and the saturation, in vectors of consecutive samples. Per
// instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_OUTPUT_STAGE_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_OUTPUT_STAGE_INL_H_
  #undef QUORVANE_DSP_OUTPUT_STAGE_INL_H_
 #else
  #define QUORVANE_DSP_OUTPUT_STAGE_INL_H_
 #endif

 #include "BassMono.h"
 #include "ChunkSignal.h"
 #include "ControlSmoothing.h"
 #include "FilterSteps-inl.h"
 #include "Glue.h"
 #include "HarmonicResidue.h"
 #include "OutputPassSignals.h"
 #include "VectorMath-inl.h"

 #include <algorithm>
 #include <cmath>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// What the macro does to the last stages, before the effect amount is known. The side loses up
// to 1 % (0.09 dB) at full macro. In "ORIGINAL" mode the 120 Hz high-pass of the side comes in
// with the macro's ease, on top of the macro's own pull of the lowest band toward mono; with a
// crossover set it is always fully in. The saturation blend is 5.5 % of the drive: at full
// macro it lifts quiet material by 0.16 dB (the curve's slope at 0 is 1.035 / tanh 1.035 =
// 1.334) and pulls 2.0 in to 1.959, a density rather than a level change.
HWY_INLINE void outputShaping (const MacroSignals& macro, const ChunkSignal& monoFlag, OutputShapingSignals& out)
{
    forEachVector (0, chunkSize, [&] (size_t i) HWY_ATTR {
        const Vec drive = load (macro.drive, i);
        const Vec ease = load (macro.macroEase, i);
        store (splat (1.0f) - splat (0.01f) * drive, out.sideTrim, i);
        store (ease + (splat (1.0f) - ease) * load (monoFlag, i), out.monoMix, i);
        store (splat (saturationBlendPerDrive) * drive, out.saturationBlend, i);
    });
}

// The side's last steps, from `from` on: the residue's DC blocker, the sums of everything the
// effect amount adds, the side trim and the bass mono's high-pass, in the order the side has
// always been rounded in. The two filters look back in time and run sample after sample, in one
// loop with their states in registers (the arrays could alias them otherwise): the processor
// then overlaps their three feedback paths instead of waiting for each in turn.
HWY_INLINE void finishSide (HarmonicResidue& residueStage, BassMono& bassMonoStage, const SideTermSignals& terms, const ControlSignals& controls,
                            const ChunkSignal& sideTrim, FinishedSideSignals& out, size_t from, size_t to)
{
    HarmonicResidue residue = residueStage;
    BassMono bassMono = bassMonoStage;
    for (size_t i = from; i < to; ++i)
    {
        const float blocked = residue.process (terms.residueCurve[i]);
        out.residue[i] = blocked;
        const float withResidue = terms.weightedSide[i] + terms.residueScale[i] * blocked * controls.harmonics[i];
        const float side = (withResidue + terms.shimmer[i] + terms.depthTerm[i] + terms.bloomTerm[i]) * sideTrim[i];
        out.trimmedSide[i] = side;
        out.bassMonoHighpassed[i] = bassMono.process (side, controls.monoCoefficient[i]);
        const auto bassState = bassMono.getState();
        out.bassMonoFirst[i] = bassState.first;
        out.bassMonoSecond[i] = bassState.second;
    }
    residueStage = residue;
    bassMonoStage = bassMono;
}

// The bass mono blended in, back to left and right, and the level the glue's detector sees: the
// louder channel.
HWY_INLINE void returnToLeftAndRight (const ChunkSignal& midSignal, const FinishedSideSignals& finished, const ChunkSignal& monoMix,
                                      ReturnedSideSignals& out, size_t from, size_t to)
{
    forEachVector (from, to, [&] (size_t i) HWY_ATTR {
        const Vec side = load (finished.trimmedSide, i);
        const Vec finalSide = side + load (monoMix, i) * (load (finished.bassMonoHighpassed, i) - side);
        store (finalSide, out.finalSide, i);
        const Vec mid = load (midSignal, i);
        store (stdMax (hn::Abs (mid + finalSide), hn::Abs (mid - finalSide)), out.outputLevel, i);
    });
}

// The glue's detector over the samples of [from, to) in the vector at i, from `level`, its
// envelope so far.
HWY_INLINE void followOutputLevel (const EnvelopeFollower& peak, OneLaneVec& level, const ChunkSignal& outputLevel, ChunkSignal& envelope,
                                   size_t i, size_t from, size_t to)
{
    for (size_t j = std::max (i, from); j < std::min (i + lanes(), to); ++j)
    {
        level = follow (peak, level, outputLevel[j]);
        envelope[j] = hn::GetLane (level);
    }
}

// The glue takes 0.065 dB per dB above -11 dBFS (a ratio of about 1.07 to 1), never more than
// 0.85 dB, scaled by the drive and the glue control, with no make-up gain. The saturation blends
// in tanh (1.035 x) / tanh (1.035), which keeps -1, 0 and 1 in place. The loop is staggered: the
// glue's detector runs a vector ahead of the gains and the saturation a vector behind them. The
// processor then overlaps the detector's loop and each vector's long path through the gain, the
// two tanh and their divisions with the work of the neighbouring vectors, and the envelopes the
// detector writes one by one are read as a vector only once they have reached the cache (read at
// once, the vector would wait for the single writes to get there).
template <class AfterEachVector>
HWY_INLINE void glueAndSaturate (Glue& glue, const ChunkSignal& midSignal, const ReturnedSideSignals& returned, const ChunkSignal& driveSignal,
                                 const ChunkSignal& glueControlSignal, const ChunkSignal& saturationBlend, float correlationShare,
                                 OutputSignals& out, size_t from, size_t to, AfterEachVector&& afterEachVector)
{
    // -11 dBFS is 0.2818: an envelope below 0.28 is below it whatever the logarithm rounds to.
    constexpr float belowThreshold = 0.28f;
    const Vec curveScale = tanh (splat (1.035f));
    const auto saturate = [&] (Vec x, Vec blend) HWY_ATTR { return x + blend * (tanh (splat (1.035f) * x) / curveScale - x); };
    const Vec share = splat (correlationShare);
    const auto saturateAt = [&] (size_t i, Vec gain) HWY_ATTR {
        const Vec mid = load (midSignal, i);
        const Vec side = load (returned.finalSide, i);
        const Vec blend = load (saturationBlend, i);
        const Vec left = saturate (gain * (mid + side), blend);
        const Vec right = saturate (gain * (mid - side), blend);
        store (left, out.outLeft, i);
        store (right, out.outRight, i);
        store (share * left * left, out.leftPowerTerm, i);
        store (share * right * right, out.rightPowerTerm, i);
        store (share * left * right, out.crossPowerTerm, i);
    };

    // The detector's coefficients copied, so that the stores of the envelopes cannot alias them.
    const EnvelopeFollower peak = glue.peak;
    OneLaneVec level = hn::Set (OneLane(), peak.envelope);
    const size_t first = from - from % lanes();
    followOutputLevel (peak, level, returned.outputLevel, out.glueEnvelope, first, from, to);
    Vec pendingGain = splat (1.0f);
    forEachVector (from, to, [&] (size_t i) HWY_ATTR {
        followOutputLevel (peak, level, returned.outputLevel, out.glueEnvelope, i + lanes(), from, to);

        // Below the threshold, or with the glue or the drive at 0, the gain is 1 exactly: the
        // logarithm and the power are then left out.
        const Vec envelope = load (out.glueEnvelope, i);
        const Vec drive = load (driveSignal, i), glueControl = load (glueControlSignal, i);
        Vec gain = splat (1.0f);
        if (! hn::AllTrue (Samples(), hn::Or (hn::Lt (envelope, splat (belowThreshold)), hn::Eq (drive * glueControl, splat (0.0f)))))
        {
            const Vec over = splat (0.065f) * stdMax (splat (0.0f), splat (20.0f) * log10 (envelope + splat (1e-7f)) + splat (11.0f));
            const Vec reductionDb = stdMin (over, splat (0.85f));
            gain = pow10OfSmall (hn::Neg (reductionDb) * drive * glueControl / splat (20.0f));
        }
        if (i > first)
        {
            saturateAt (i - lanes(), pendingGain);
            afterEachVector (i - lanes());
        }
        pendingGain = gain;
    });
    const size_t last = (to - 1) - (to - 1) % lanes();
    saturateAt (last, pendingGain);
    afterEachVector (last);
    glue.peak.envelope = hn::GetLane (level);
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
