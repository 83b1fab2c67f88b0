#pragma once

// The hidden "RAINBOW BLOOM": decorrelated copies of the mid's bands added to the side. The
// chains' tuning and history are here; their vector step and the level match are in
// RainbowBloom-inl.h.
#include "ChunkSignal.h"
#include "Filters.h"
#include "Lfo.h"

#include <array>
#include <cstddef>

namespace quorvane::dsp
{
// Six chains of three allpasses, two on each of three mid bands, slowly modulated by a 0.011 Hz
// LFO (period about 91 s). The two chains of a band differ in every coefficient, so their
// difference is a decorrelated copy of the band, which the bloom adds to the side.
struct RainbowBloom
{
    enum class Modulation
    {
        none,
        sine,
        cosine
    };

    struct Coefficient
    {
        float centre, sweep;
        Modulation by;
    };

    // Chains 0 and 1 take the 180-750 Hz band, 2 and 3 the 750 Hz-3.2 kHz band, 4 and 5 the
    // band from 3.2 kHz up (with 0.28 of what lies above 9 kHz).
    static constexpr size_t chainCount = 6;
    static constexpr std::array<std::array<Coefficient, 3>, chainCount> chains { {
        { { { 0.72f, 0.012f, Modulation::sine }, { 0.55f, 0.0f, Modulation::none }, { 0.31f, 0.009f, Modulation::cosine } } },
        { { { -0.62f, -0.009f, Modulation::cosine }, { -0.28f, 0.0f, Modulation::none }, { 0.18f, -0.012f, Modulation::sine } } },
        { { { 0.68f, -0.009f, Modulation::cosine }, { 0.42f, 0.0f, Modulation::none }, { 0.15f, 0.012f, Modulation::sine } } },
        { { { -0.7f, 0.012f, Modulation::sine }, { -0.36f, 0.0f, Modulation::none }, { 0.24f, 0.009f, Modulation::cosine } } },
        { { { 0.52f, 0.009f, Modulation::cosine }, { 0.28f, 0.0f, Modulation::none }, { -0.12f, -0.012f, Modulation::sine } } },
        { { { -0.58f, -0.012f, Modulation::sine }, { -0.22f, 0.0f, Modulation::none }, { 0.34f, 0.009f, Modulation::cosine } } },
    } };

    // The bloom is 0.34 of the lowest band's decorrelated copy, 0.78 of the middle one's and 0.52
    // of the upper one's.
    static constexpr std::array<float, 3> bandWeights { 0.34f, 0.78f, 0.52f };

    // The chains run side by side, one per vector lane: the first chain of each band in lanes
    // 0 to 2, its partner in lanes 4 to 6, so that the copies are one half of the vector less the
    // other. Lanes 3 and 7 stay idle.
    static constexpr size_t lanes = 8;
    static constexpr size_t laneOf (size_t chain) noexcept { return chain % 2 == 0 ? chain / 2 : 4 + chain / 2; }

    // One allpass position of all chains, lane by lane.
    struct Position
    {
        std::array<float, lanes> centre {}, sweep {}, bySine {};
        bool modulated = false;
    };

    static constexpr Position position (size_t allpass) noexcept
    {
        Position p;
        for (size_t chain = 0; chain < chainCount; ++chain)
        {
            const auto& coefficient = chains[chain][allpass];
            const size_t lane = laneOf (chain);
            p.centre[lane] = coefficient.centre;
            p.sweep[lane] = coefficient.sweep;
            p.bySine[lane] = coefficient.by == Modulation::sine ? 1.0f : 0.0f;
            p.modulated = p.modulated || coefficient.by != Modulation::none;
        }
        return p;
    }

    void prepare (float sampleRate) noexcept
    {
        lfo.prepare (0.011f, sampleRate);
        midBandPower.prepare (70.0f * 0.001f, 850.0f * 0.001f, sampleRate);
        bloomPower.prepare (18.0f * 0.001f, 420.0f * 0.001f, sampleRate);
    }

    void reset() noexcept
    {
        lfo.reset();
        for (auto& states : allpassStates)
            states.fill (0.0f);
        midBandPower.reset();
        bloomPower.reset();
    }

    LfoPhase lfo;
    std::array<std::array<float, lanes>, 3> allpassStates {};
    EnvelopeFollower midBandPower, bloomPower;
};
struct BloomSignals
{
    ChunkSignal bloomPhase, bloomSine, bloomCosine;
    ChunkSignal bloom;        // the copies, weighted and summed
    ChunkSignal matchedBloom; // matched to the level of the mid above 180 Hz
};
} // namespace quorvane::dsp
