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
#include "Bands.h"
#include "Bloom.h"
#include "ChunkSignal.h"
#include "ControlSmoothing.h"
#include "OutputStage.h"
#include "ParameterSnapshot.h"
#include "SampleRates.h"
#include "Parameters.h"
#include "PhaseSafety.h"
#include "Widening.h"

#include <array>
#include <atomic>
#include <type_traits>
#include <utility>

namespace quorvane::dsp
{
template <typename Stage, typename = void>
constexpr bool hasCoefficientsOf = false;
template <typename Stage>
constexpr bool hasCoefficientsOf<Stage, std::void_t<decltype (std::declval<Stage&>().prepare (1.0f))>> = true;
template <typename Stage>
constexpr bool hasCoefficients = hasCoefficientsOf<std::remove_reference_t<Stage>>;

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

    // Stages on coefficients of their own take them from the sample rate; the depth allpass
    // and the bass mono have none.
    void prepare (float sampleRate) noexcept
    {
        forEachStage ([sampleRate] (auto& stage)
        {
            if constexpr (hasCoefficients<decltype (stage)>)
                stage.prepare (sampleRate);
        });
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

// The envelopes of the followers that hear only the input, in the order of their lanes in the
// follower bank.
struct FollowerEnvelopes
{
    ChunkSignal level, midPower, sidePower, fastMid, slowMid, midBandPower, bloomPower, idle;
};

// The signals between the stages over one chunk.
struct ChainSignals
{
    // Input and controls.
    ChunkSignal inLeft, inRight, mid, side;
    ControlSignals controls;
    ChunkSignal drive, macroEase;

    // What the input's filters make of it, sample after sample.
    std::array<ChunkSignal, 4> sideLowpassed;
    ChunkSignal levelDetectorInput, presence, presenceShifted;
    ChunkSignal delayPhase, bloomPhase, delaySine, bloomSine, bloomCosine;
    ChunkSignal midHighpassed, bloom;
    std::array<ChunkSignal, 3> midLowpassed, midBands; // 180-750 Hz, 750 Hz-3.2 kHz, above 3.2 kHz (0.28 of it above 9 kHz)
    FollowerEnvelopes envelopes;

    // The formulas around them, in vectors.
    std::array<ChunkSignal, 5> sideBands; // the lowest already pulled toward mono by the macro
    ChunkSignal levelTimesDrive, delayDifference;
    ChunkSignal bloomGainBeforeCorrelation, transientDuck, matchedBloom;
    ChunkSignal sideTrim, monoMix, saturationBlend;

    // The feedback loop: the gains it was run with, what they made, and the gains that implies.
    ChunkSignal phaseSafetyTarget, phaseSafetyGain, correlationGate;
    ChunkSignal weightedSide, residueCurve, residueScale, shimmer, depthTerm, bloomTerm;
    ChunkSignal residue, trimmedSide, bassMonoFirst, bassMonoSecond, bassMonoHighpassed, finalSide, outputLevel, glueEnvelope;
    ChunkSignal outLeft, outRight;
    ChunkSignal leftPowerTerm, rightPowerTerm, crossPowerTerm, leftPower, rightPower, crossPower;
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
