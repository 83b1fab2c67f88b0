// Closing the feedback loop over a chunk: the output's correlation sets the phase-safety gain
// and the bloom's correlation gate of the next sample. The loop runs the output pass
// (Widening-inl.h, OutputStage-inl.h) with the gains it guesses, averages the output's
// correlation (OutputCorrelation.h) and compares the gains that correlation implies
// (PhaseSafetyGain-inl.h, BloomGates-inl.h) with the guess. Per instruction set, see
// VectorMath-inl.h.
#if defined(QUORVANE_DSP_FEEDBACK_LOOP_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_FEEDBACK_LOOP_INL_H_
  #undef QUORVANE_DSP_FEEDBACK_LOOP_INL_H_
 #else
  #define QUORVANE_DSP_FEEDBACK_LOOP_INL_H_
 #endif

 #include "BloomGates-inl.h"
 #include "OutputStage-inl.h"
 #include "PhaseSafetyGain-inl.h"
 #include "SoundstageChain.h"
 #include "VectorMath-inl.h"
 #include "Widening-inl.h"

 #include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The correlation before each sample of a chunk: [0] is where the chunk starts from, [i + 1] is
// the correlation after sample i.
struct CorrelationBefore
{
    alignas (64) float samples[chunkSize + 16] {};
};

class FeedbackLoop
{
public:
    FeedbackLoop (ChainStages& stagesToUse, ChainSignals& signalsToUse, size_t chunkLength)
        : stages (stagesToUse), signals (signalsToUse), count (chunkLength)
    {
        correlationBefore.samples[0] = stages.correlation.correlation;
    }

    // Runs the loop until the gains it was run with are the ones its output implies. Returns the
    // first sample whose output was not finite, or the chunk's length when there is none; the
    // samples before it are done.
    size_t close()
    {
        guessFromCorrelationSoFar();
        for (size_t start = 0;;)
        {
            runFrom (start);
            // Sample `start` is worked out from the state as it stands, so its gains are the
            // implied ones: every turn gets at least one sample further.
            const size_t firstWrong = std::max (firstWrongGuess (start), start + 1);
            const size_t firstBroken = correlationFinite ? count : firstNonFinite (start);
            if (firstBroken < firstWrong)
                return firstBroken;

            keepStateAfter (firstWrong - 1);
            if (firstWrong == count)
                return count;

            // Everything before firstWrong was worked out with the right gains, so the gains
            // its correlation implies from there on are right at firstWrong and close after it.
            for (size_t i = firstWrong; i < count; ++i)
            {
                signals.gains.phaseSafetyTarget[i] = signals.impliedTarget[i];
                signals.gains.phaseSafetyGain[i] = signals.impliedGain[i];
                signals.gains.correlationGate[i] = signals.impliedGate[i];
            }
            start = firstWrong;
        }
    }

private:
    // The first guess: the gains stay where the correlation so far puts them.
    void guessFromCorrelationSoFar()
    {
        const Vec correlation = splat (correlationBefore.samples[0]);
        const float target = hn::GetLane (phaseSafetyTarget (correlation));
        const float gate = hn::GetLane (correlationGate (correlation));
        std::fill_n (signals.gains.phaseSafetyTarget.data(), count, target);
        std::fill_n (signals.gains.correlationGate.data(), count, gate);

        // Usually the gain has long come to rest at its target: then it stays there.
        traceGain (stages.phaseSafety, signals.gains.phaseSafetyTarget, signals.gains.phaseSafetyGain, 0, 1);
        if (signals.gains.phaseSafetyGain[0] == stages.phaseSafety.gain)
            std::fill_n (signals.gains.phaseSafetyGain.data(), count, stages.phaseSafety.gain);
        else
            traceGain (stages.phaseSafety, signals.gains.phaseSafetyTarget, signals.gains.phaseSafetyGain, 0, count);
    }

    // The output and its correlation from `start` on, with the gains as guessed.
    void runFrom (size_t start)
    {
        // Each step is handed what it reads and the struct it writes; `signals` passed whole
        // binds to the input pass's struct its signature names.
        weighSide (signals.controls, signals, signals, signals, signals, signals, signals, signals.gains, signals.sideTerms, start, count);
        finishSide (stages.residue, stages.bassMono, signals.sideTerms, signals.controls, signals.shaping.sideTrim, signals.finishedSide, start, count);
        returnToLeftAndRight (signals.mid, signals.finishedSide, signals.shaping.monoMix, signals.returnedSide, start, count);
        // The output's powers are averaged a vector at a time as the glue finishes each, so that
        // their three running sums step beside the glue's work on the next vector.
        OutputCorrelation averages = stages.correlation;
        glueAndSaturate (stages.glue, signals.mid, signals.returnedSide, signals.drive, signals.controls.glue, signals.shaping.saturationBlend,
                         stages.correlation.take, signals.output, start, count, [&] (size_t vector) HWY_ATTR {
                             for (size_t i = std::max (vector, start); i < std::min (vector + lanes(), count); ++i)
                             {
                                 averages.leftPower = averages.keep * averages.leftPower + signals.output.leftPowerTerm[i];
                                 averages.rightPower = averages.keep * averages.rightPower + signals.output.rightPowerTerm[i];
                                 averages.crossPower = averages.keep * averages.crossPower + signals.output.crossPowerTerm[i];
                                 signals.leftPower[i] = averages.leftPower;
                                 signals.rightPower[i] = averages.rightPower;
                                 signals.crossPower[i] = averages.crossPower;
                             }
                         });

        // An output that is not finite adds a power that is infinite or NaN, and the ratio of
        // infinite or NaN powers is NaN: while every correlation of the chunk is finite, so is
        // every output, and the search for a broken sample can be left out.
        Mask finite = hn::FirstN (Samples(), lanes());
        forEachVector (start, count, [&] (size_t i) HWY_ATTR {
            const Vec correlation = stdClamp (load (signals.crossPower, i) / (hn::Sqrt (load (signals.leftPower, i) * load (signals.rightPower, i)) + splat (1e-12f)),
                                              splat (-1.0f), splat (1.0f));
            hn::StoreU (correlation, Samples(), correlationBefore.samples + i + 1);
            finite = hn::And (finite, hn::Or (hn::IsFinite (correlation), hn::Not (hn::FirstN (Samples(), count - i))));
        });
        correlationFinite = hn::AllTrue (Samples(), finite);
    }

    // The gains the new correlation implies, and the first sample where a guess that mattered
    // differs from them. A gain matters where the effect amount is not 0 or the bloom is open;
    // the gate only where the bloom is open (switched on and the material not already wide).
    size_t firstWrongGuess (size_t start)
    {
        forEachVector (start, count, [&] (size_t i) HWY_ATTR {
            const Vec correlation = hn::LoadU (Samples(), correlationBefore.samples + i);
            store (phaseSafetyTarget (correlation), signals.impliedTarget, i);
            store (correlationGate (correlation), signals.impliedGate, i);
        });

        // Up to the first target that differs the gains are the guessed ones; from there on
        // they are traced.
        const size_t firstOtherTarget = firstWhere (start, count, [&] (size_t i) HWY_ATTR { return hn::Ne (load (signals.gains.phaseSafetyTarget, i), load (signals.impliedTarget, i)); });
        std::copy (signals.gains.phaseSafetyGain.data() + start, signals.gains.phaseSafetyGain.data() + firstOtherTarget, signals.impliedGain.data() + start);
        if (firstOtherTarget < count)
        {
            PhaseSafetyGain from = stages.phaseSafety;
            if (firstOtherTarget > start)
                from.gain = signals.gains.phaseSafetyGain[firstOtherTarget - 1];
            traceGain (from, signals.impliedTarget, signals.impliedGain, firstOtherTarget, count);
        }

        const Vec zero = splat (0.0f);
        return firstWhere (start, count, [&] (size_t i) HWY_ATTR {
            const Mask bloomOpen = hn::Ne (load (signals.bloomGainBeforeCorrelation, i), zero);
            const Mask gainMatters = hn::Or (hn::Ne (load (signals.levelTimesDrive, i), zero), bloomOpen);
            const Mask wrongGain = hn::Ne (load (signals.gains.phaseSafetyGain, i), load (signals.impliedGain, i));
            const Mask wrongGate = hn::Ne (load (signals.gains.correlationGate, i), load (signals.impliedGate, i));
            return hn::Or (hn::And (gainMatters, wrongGain), hn::And (bloomOpen, wrongGate));
        });
    }

    // Only finite input that is so large that a sum or a square overflows gets here.
    size_t firstNonFinite (size_t start)
    {
        return firstWhere (start, count, [&] (size_t i) HWY_ATTR {
            const Vec correlation = hn::LoadU (Samples(), correlationBefore.samples + i + 1);
            return hn::Not (hn::And (hn::And (hn::IsFinite (load (signals.output.outLeft, i)), hn::IsFinite (load (signals.output.outRight, i))),
                                     hn::IsFinite (correlation)));
        });
    }

    // The loop's state as it stood right after sample `last`.
    void keepStateAfter (size_t last)
    {
        stages.residue.rewind (signals.sideTerms.residueCurve[last], signals.finishedSide.residue[last]);
        stages.bassMono.rewind ({ signals.finishedSide.bassMonoFirst[last], signals.finishedSide.bassMonoSecond[last] });
        stages.glue.peak.envelope = signals.output.glueEnvelope[last];
        stages.correlation.leftPower = signals.leftPower[last];
        stages.correlation.rightPower = signals.rightPower[last];
        stages.correlation.crossPower = signals.crossPower[last];
        stages.correlation.correlation = correlationBefore.samples[last + 1];
        stages.phaseSafety.gain = signals.impliedGain[last];
    }

    ChainStages& stages;
    ChainSignals& signals;
    const size_t count;
    CorrelationBefore correlationBefore;
    bool correlationFinite = true;
};
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
