#pragma once

// The programme of testsignals::programme() played with parameters that move between blocks of
// varied length: every parameter moves, the bloom is switched both ways, and the crossover goes
// between "ORIGINAL" and frequencies, over noise, tones, a transient, silence, a loud passage and
// an anti-phase one.
#include "TestSignals.h"
#include "dsp/ParameterSnapshot.h"

#include <algorithm>
#include <array>

namespace scenes
{
using quorvane::dsp::ParameterSnapshot;

// Each row holds until `until` seconds into the programme.
struct Scene
{
    double until;
    ParameterSnapshot parameters; // width, harmonics, micro delay, depth, glue, rainbow amount, mono below, macro, rainbow
};

const std::array<Scene, 9> programme { {
    { 0.1, { 100, 100, 100, 100, 100, 100, 0, 0, 0 } },
    { 0.3, { 100, 100, 100, 100, 100, 100, 0, 70, 1 } },
    { 0.5, { 80, 60, 100, 45, 100, 100, 0, 100, 1 } },
    { 0.7, { 100, 100, 30, 100, 75, 40, 1000, 100, 1 } },
    { 0.85, { 25, 100, 100, 0, 100, 100, 412, 55, 0 } },
    { 1.0, { 100, 0, 100, 100, 0, 100, 0.4f, 85, 1 } },
    { 1.2, { 100, 100, 100, 100, 100, 100, 0, 0, 1 } },
    { 1.35, { 60, 100, 100, 100, 100, 100, 1, 100, 0 } },
    { 1.6, { 100, 100, 100, 100, 100, 100, 150, 40, 1 } },
} };

constexpr float seconds = 1.6f;

// Block lengths in turn, from a single sample to more than a host announces, and an empty one.
constexpr std::array<size_t, 10> blockSizes { 512, 1, 64, 480, 7, 1024, 0, 33, 8192, 256 };

// The macro exactly at 0 with the bloom on: the phase-safety gain then only reaches the output
// through the bloom, as the programme's anti-phase passage ends and the correlation climbs back.
const std::array<Scene, 1> bloomWithTheMacroOff { { { 1.6, { 100, 100, 100, 100, 100, 100, 0, 0, 1 } } } };

// Long enough for both LFOs to wrap (their periods are 28.6 s and 91 s).
const std::array<Scene, 1> pastBothLfoWraps { { { 92.0, { 100, 100, 100, 100, 100, 100, 0, 70, 1 } } } };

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
