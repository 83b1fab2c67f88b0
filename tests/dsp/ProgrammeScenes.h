#pragma once

// The programme of testsignals::programme() played with parameters that move between blocks of
// varied length: every parameter moves, the bloom is switched both ways, and the crossover goes
// between "ORIGINAL" and frequencies, over noise, tones, a transient, silence, a loud passage and
// an anti-phase one.
#include "Parameters.h"
#include "TestSignals.h"
#include "dsp/ParameterSnapshot.h"

#include <algorithm>
#include <array>

namespace scenes
{
namespace parameters = quorvane::parameters;
using quorvane::dsp::ParameterSnapshot;
using quorvane::parameters::snapshotOf;

// Each row holds until `until` seconds into the programme.
struct Scene
{
    double until;
    ParameterSnapshot parameters;
};

const std::array<Scene, 9> programme { {
    { 0.1, snapshotOf() },
    { 0.3, snapshotOf ({ { parameters::orvalume, 70 }, { parameters::rainbow, 1 } }) },
    { 0.5, snapshotOf ({ { parameters::width, 80 }, { parameters::harmonics, 60 }, { parameters::depth, 45 }, { parameters::orvalume, 100 }, { parameters::rainbow, 1 } }) },
    { 0.7, snapshotOf ({ { parameters::microDelay, 30 }, { parameters::glue, 75 }, { parameters::rainbowAmount, 40 }, { parameters::monoBelow, 1000 }, { parameters::orvalume, 100 }, { parameters::rainbow, 1 } }) },
    { 0.85, snapshotOf ({ { parameters::width, 25 }, { parameters::depth, 0 }, { parameters::monoBelow, 412 }, { parameters::orvalume, 55 } }) },
    { 1.0, snapshotOf ({ { parameters::harmonics, 0 }, { parameters::glue, 0 }, { parameters::monoBelow, 0.4f }, { parameters::orvalume, 85 }, { parameters::rainbow, 1 } }) },
    { 1.2, snapshotOf ({ { parameters::rainbow, 1 } }) },
    { 1.35, snapshotOf ({ { parameters::width, 60 }, { parameters::monoBelow, 1 }, { parameters::orvalume, 100 } }) },
    { 1.6, snapshotOf ({ { parameters::monoBelow, 150 }, { parameters::orvalume, 40 }, { parameters::rainbow, 1 } }) },
} };

constexpr float seconds = 1.6f;

// Block lengths in turn, from a single sample to more than a host announces, and an empty one.
constexpr std::array<size_t, 10> blockSizes { 512, 1, 64, 480, 7, 1024, 0, 33, 8192, 256 };

// The macro exactly at 0 with the bloom on: the phase-safety gain then only reaches the output
// through the bloom, as the programme's anti-phase passage ends and the correlation climbs back.
const std::array<Scene, 1> bloomWithTheMacroOff { { { 1.6, snapshotOf ({ { parameters::rainbow, 1 } }) } } };

// Long enough for both LFOs to wrap (their periods are 28.6 s and 91 s).
const std::array<Scene, 1> pastBothLfoWraps { { { 92.0, snapshotOf ({ { parameters::orvalume, 70 }, { parameters::rainbow, 1 } }) } } };

// Calls `block (parameters, start, length)` for each block of a programme of `length` samples.
template <typename Scenes, typename Block>
void play (const Scenes& list, double sampleRate, size_t length, Block&& block)
{
    size_t start = 0, blockIndex = 0;
    for (const auto& scene : list)
    {
        const auto sceneEnd = std::min (length, static_cast<size_t> (scene.until * sampleRate));
        while (start < sceneEnd)
        {
            const auto blockLength = std::min (sceneEnd - start, blockSizes[blockIndex++ % blockSizes.size()]);
            block (scene.parameters, start, blockLength);
            start += blockLength;
        }
    }
}

template <typename Block>
void play (double sampleRate, size_t length, Block&& block)
{
    play (programme, sampleRate, length, block);
}
} // namespace scenes
