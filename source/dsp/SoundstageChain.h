#pragma once

// The whole signal chain: one stereo pair in mid/side form, with no latency.
//
// The chain has one feedback loop that spans samples: the output's correlation sets the
// phase-safety gain and the bloom's correlation gate, which shape the next output. Everything
// else depends only on the input, so it runs first over a chunk of samples, in vectors across
// time where it is a formula and sample after sample where it is a filter. The loop is then
// closed for the whole chunk at once: the gains are guessed from the correlation so far, the
// chunk's output and correlation are worked out with them, and the gains that correlation
// implies are compared with the guess, to the bit. Where they differ, the work is redone from
// that sample with the implied gains. The result is what a sample-by-sample loop computes; while
// the output is well correlated (the usual case) the first guess is already right.
//
// The vector code is compiled for several instruction sets and picked at run time (see
// VectorTargets.h). Lifecycle: prepare() outside processing, then per block setParameters()
// once and process().
#include "BassMono.h"
#include "BloomGates.h"
#include "ChunkSignal.h"
#include "ControlSmoothing.h"
#include "Depth.h"
#include "FollowerEnvelopes.h"
#include "Glue.h"
#include "HarmonicResidue.h"
#include "LevelCompensation.h"
#include "MicroDelay.h"
#include "MidBands.h"
#include "OutputCorrelation.h"
#include "OutputPassSignals.h"
#include "ParameterSnapshot.h"
#include "Parameters.h"
#include "PhaseSafetyGain.h"
#include "PublishedPeak.h"
#include "RainbowBloom.h"
#include "SampleRates.h"
#include "SideBands.h"

#include <atomic>

namespace quorvane::dsp
{
// Every stage with its own coefficients and history, and the one list of them for prepare and
// reset.
struct ChainStages
{
    ControlSmoothing controls;
    SideBandSplit sideBands;
    LevelCompensation levelCompensation;
    HarmonicResidue residue;
    MicroDelay microDelay;
    BloomGates gates;
    MidBandSplit midBands;
    Depth depth;
    RainbowBloom bloom;
    BassMono bassMono;
    Glue glue;
    OutputCorrelation correlation;
    PhaseSafetyGain phaseSafety;

    // Coefficients from the sample rate.
    void prepare (float sampleRate) noexcept
    {
        forEachStage ([sampleRate] (auto& stage) { stage.prepare (sampleRate); });
    }

    // All audio history and analysis cleared, every control at its target.
    void reset() noexcept
    {
        forEachStage ([] (auto& stage) { stage.reset(); });
    }

private:
    template <typename Visit>
    void forEachStage (Visit&& visit)
    {
        visit (controls);
        visit (sideBands);
        visit (levelCompensation);
        visit (residue);
        visit (microDelay);
        visit (gates);
        visit (midBands);
        visit (depth);
        visit (bloom);
        visit (bassMono);
        visit (glue);
        visit (correlation);
        visit (phaseSafety);
    }
};

// The input of one chunk, and its mid and side.
struct InputSignals
{
    ChunkSignal inLeft, inRight, mid, side;
};

// The signals between the stages over one chunk. Each stage before the feedback loop writes
// only its own (the bases) and is handed the others it reads; so is each step of the output
// pass (OutputPassSignals.h). The loop itself sees them all.
struct ChainSignals : InputSignals,
                      MacroSignals,
                      SideBandSignals,
                      MidBandSignals,
                      LevelSignals,
                      MicroDelaySignals,
                      DepthSignals,
                      BloomSignals,
                      GateSignals
{
    ControlSignals controls;
    FollowerEnvelopes envelopes;

    OutputShapingSignals shaping;
    LoopGainSignals gains;
    SideTermSignals sideTerms;
    FinishedSideSignals finishedSide;
    ReturnedSideSignals returnedSide;
    OutputSignals output;

    // The feedback loop's own: the correlation's averages and the gains they imply.
    ChunkSignal leftPower, rightPower, crossPower;
    ChunkSignal impliedTarget, impliedGain, impliedGate;
};

class SoundstageChain
{
public:
    // Any rate is taken, as the nearest supported one (SampleRates.h).
    void prepare (double newSampleRate) noexcept;
    // Fields that are not finite numbers are left at their last finite values.
    void setParameters (const ParameterSnapshot& values) noexcept;

    // Processes one block in place and returns its input peak: the largest |sample| of either
    // channel over the samples whose two channels are both finite (0 for an empty block).
    float process (float* left, float* right, int numSamples) noexcept;

    const SmoothedControls& getSmoothedControls() const noexcept { return state.stages.controls.get(); }
    float getPhaseSafetyGain() const noexcept { return state.stages.phaseSafety.gain; }

    // Latest left/right correlation of the output, for the editor's mono-compatibility light.
    std::atomic<float> outputCorrelation { 1.0f };

    // What the vector code works on; public for it, not for callers.
    struct State
    {
        ChainStages stages;
        ChainSignals signals;
    };

private:
    State state;
    ParameterSnapshot lastFiniteValues = parameters::snapshotOf();
};
} // namespace quorvane::dsp
