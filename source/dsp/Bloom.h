#pragma once

// Side content the side did not have: the depth allpass, and the rainbow bloom with the gates
// that keep it out of material that does not want it. The recursive parts run here; the
// gains around them are in Bloom-inl.h.
#include "ChunkSignal.h"
#include "Filters.h"
#include "Lfo.h"

#include <array>

namespace quorvane::dsp
{
// The followers behind the gates: mid and side power for the side-to-mid ratio (is the
// material already wide?), a fast and a slow mid envelope for the transient detector.
class BloomGates
{
public:
    void prepare (float sampleRate) noexcept
    {
        midPower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        sidePower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        fastMid.prepare (1.5f * 0.001f, 65.0f * 0.001f, sampleRate);
        slowMid.prepare (32.0f * 0.001f, 310.0f * 0.001f, sampleRate);
    }

    void reset() noexcept
    {
        midPower.reset();
        sidePower.reset();
        fastMid.reset();
        slowMid.reset();
    }

    struct Envelopes
    {
        ChunkSignal midPower, sidePower, fastMid, slowMid;
    };

    void run (const ChunkSignal& mid, const ChunkSignal& side, Envelopes& out, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
        {
            out.midPower[i] = midPower.process (mid[i] * mid[i]);
            out.sidePower[i] = sidePower.process (side[i] * side[i]);
            out.fastMid[i] = fastMid.process (std::abs (mid[i]));
            out.slowMid[i] = slowMid.process (std::abs (mid[i]));
        }
    }

private:
    EnvelopeFollower midPower, sidePower, fastMid, slowMid;
};

// The side's presence range through a fixed first-order allpass: the difference between the
// phase-shifted and the plain signal reads as distance.
class Depth
{
public:
    static constexpr float coefficient = 0.61f;

    void reset() noexcept { allpass.reset(); }

    void run (const ChunkSignal& presence, ChunkSignal& shifted, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            shifted[i] = allpass.process (presence[i], coefficient);
    }

private:
    FirstOrderAllpass allpass;
};

// Six chains of three allpasses, two on each of three mid bands, slowly modulated by a 0.011 Hz
// LFO (period about 91 s). The two chains of a band differ in every coefficient, so their
// difference is a decorrelated copy of the band, which the bloom adds to the side.
class RainbowBloom
{
public:
    // Which of the LFO's two phases moves a coefficient.
    enum class Modulation
    {
        sine,
        cosine
    };

    struct ModulatedCoefficient
    {
        float centre, sweep;
        Modulation by;
    };

    struct ChainTuning
    {
        ModulatedCoefficient first;
        float second;
        ModulatedCoefficient third;
    };

    // Chains 0 and 1 take the 180-750 Hz band, 2 and 3 the 750 Hz-3.2 kHz band, 4 and 5 the
    // band from 3.2 kHz up (with 0.28 of what lies above 9 kHz).
    static constexpr std::array<ChainTuning, 6> chains { {
        { { 0.72f, 0.012f, Modulation::sine }, 0.55f, { 0.31f, 0.009f, Modulation::cosine } },
        { { -0.62f, -0.009f, Modulation::cosine }, -0.28f, { 0.18f, -0.012f, Modulation::sine } },
        { { 0.68f, -0.009f, Modulation::cosine }, 0.42f, { 0.15f, 0.012f, Modulation::sine } },
        { { -0.7f, 0.012f, Modulation::sine }, -0.36f, { 0.24f, 0.009f, Modulation::cosine } },
        { { 0.52f, 0.009f, Modulation::cosine }, 0.28f, { -0.12f, -0.012f, Modulation::sine } },
        { { -0.58f, -0.012f, Modulation::sine }, -0.22f, { 0.34f, 0.009f, Modulation::cosine } },
    } };

    void prepare (float sampleRate) noexcept
    {
        lfo.prepare (0.011f, sampleRate);
        midBandPower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        bloomPower.prepare (18.0f * 0.001f, 420.0f * 0.001f, sampleRate);
    }

    void reset() noexcept
    {
        lfo.reset();
        for (auto& chain : allpasses)
            for (auto& allpass : chain)
                allpass.reset();
        midBandPower.reset();
        bloomPower.reset();
    }

    // The six chain outputs, sample by sample, from the three bands each chain takes and the
    // LFO's sine and cosine.
    void runChains (const std::array<const ChunkSignal*, 6>& inputs, const ChunkSignal& sine, const ChunkSignal& cosine,
                    std::array<ChunkSignal, 6>& outputs, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < chains.size(); ++c)
            {
                const auto& tuning = chains[c];
                const auto modulated = [&] (const ModulatedCoefficient& m)
                { return m.centre + m.sweep * (m.by == Modulation::sine ? sine[i] : cosine[i]); };
                float x = allpasses[c][0].process ((*inputs[c])[i], modulated (tuning.first));
                x = allpasses[c][1].process (x, tuning.second);
                outputs[c][i] = allpasses[c][2].process (x, modulated (tuning.third));
            }
    }

    // The powers the bloom's level is matched with: the high-passed mid's and the bloom's own.
    void runPowers (const ChunkSignal& midHighpassed, const ChunkSignal& bloom, ChunkSignal& midOut,
                    ChunkSignal& bloomOut, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
        {
            midOut[i] = midBandPower.process (midHighpassed[i] * midHighpassed[i]);
            bloomOut[i] = bloomPower.process (bloom[i] * bloom[i]);
        }
    }

    LfoPhase& getLfo() noexcept { return lfo; }

private:
    LfoPhase lfo;
    std::array<std::array<FirstOrderAllpass, 3>, 6> allpasses;
    EnvelopeFollower midBandPower, bloomPower;
};
} // namespace quorvane::dsp
