#pragma once

// What the feedback loop's output pass writes over one chunk, one struct for each of its steps
// (Widening-inl.h, OutputStage-inl.h), and the gains the loop runs it with. Each step reads what
// it is handed and writes only its own struct.
#include "ChunkSignal.h"

namespace quorvane::dsp
{
// What the macro does to the last stages (outputShaping): the side trim, the bass mono's blend
// and the saturation's blend.
struct OutputShapingSignals
{
    ChunkSignal sideTrim, monoMix, saturationBlend;
};

// The gains the feedback loop runs the output pass with: its guess, then the implied ones.
struct LoopGainSignals
{
    ChunkSignal phaseSafetyTarget, phaseSafetyGain, correlationGate;
};

// The side weighted by the effect amount and the terms the effect amount adds to it (weighSide).
struct SideTermSignals
{
    ChunkSignal weightedSide, residueCurve, residueScale, shimmer, depthTerm, bloomTerm;
};

// The side summed and trimmed, and the bass mono's high-pass of it with its state after each
// sample (finishSide).
struct FinishedSideSignals
{
    ChunkSignal residue, trimmedSide, bassMonoFirst, bassMonoSecond, bassMonoHighpassed;
};

// The side with the bass mono blended in, and the louder channel's level (returnToLeftAndRight).
struct ReturnedSideSignals
{
    ChunkSignal finalSide, outputLevel;
};

// The glue's envelope, the output, and each sample's share of the correlation's averages
// (glueAndSaturate).
struct OutputSignals
{
    ChunkSignal glueEnvelope, outLeft, outRight;
    ChunkSignal leftPowerTerm, rightPowerTerm, crossPowerTerm;
};
} // namespace quorvane::dsp
