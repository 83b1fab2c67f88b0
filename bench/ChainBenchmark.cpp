// The shipped chain against the exact chain it was made from, compiled with the same flags
// and run in turns on the same blocks, so that whatever else loads the machine weighs on both
// alike. 48 kHz, macro at 70 %, rainbow bloom on, every other parameter at its default; one row
// per input, block size and instruction set the shipped chain can be made to run here.
//
// Counters: fast_over_exact (the ratio of the two chains' times), the ns per stereo frame of
// each, and budget_share, the shipped chain's share of the real-time budget (20 833 ns per
// frame at 48 kHz).
#include "Parameters.h"
#include "TestSignals.h"
#include "VectorTargetScope.h"
#include "dsp/SoundstageChain.h"
#include "dsp/VectorTargets.h"
#include "exact/ExactChain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace parameters = quorvane::parameters;
using quorvane::parameters::snapshotOf;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double realtimeBudgetNs = 1e9 / sampleRate;
constexpr size_t inputLength = 48000; // a second, cycled, so that no two blocks in a row repeat

// Today's benchmark input: unrelated noise on the two channels, at half scale.
testsignals::Stereo stereoNoise()
{
    testsignals::Stereo s = testsignals::silence (inputLength);
    testsignals::Noise left { 1 }, right { 2 };
    for (size_t i = 0; i < inputLength; ++i)
    {
        s.left[i] = 0.5f * left.next();
        s.right[i] = 0.5f * right.next();
    }
    return s;
}

// Mostly shared, pink-ish noise: a sum of lowpassed noises, as in a mix with a wide top.
testsignals::Stereo correlatedProgramme()
{
    testsignals::Stereo s = testsignals::silence (inputLength);
    struct Pinkish
    {
        testsignals::Noise noise;
        float slow = 0.0f, middle = 0.0f, fast = 0.0f;
        float next()
        {
            const float white = noise.next();
            slow = 0.997f * slow + 0.029f * white;
            middle = 0.96f * middle + 0.12f * white;
            fast = 0.6f * fast + 0.35f * white;
            return slow + middle + fast + 0.1f * white;
        }
    };
    Pinkish shared { testsignals::Noise { 3 } }, left { testsignals::Noise { 4 } }, right { testsignals::Noise { 5 } };
    for (size_t i = 0; i < inputLength; ++i)
    {
        const float common = shared.next();
        s.left[i] = 0.3f * common + 0.06f * left.next();
        s.right[i] = 0.3f * common + 0.06f * right.next();
    }
    return s;
}

// The right channel the left inverted: the phase-safety gain at work all the time.
testsignals::Stereo antiPhaseNoise()
{
    auto s = stereoNoise();
    for (size_t i = 0; i < inputLength; ++i)
        s.right[i] = -s.left[i];
    return s;
}

const quorvane::dsp::ParameterSnapshot& benchmarkParameters()
{
    static const auto values = snapshotOf ({ { parameters::orvalume, 70 }, { parameters::rainbow, 1 } });
    return values;
}

template <typename Chain>
void prepareChain (Chain& chain)
{
    chain.setParameters (benchmarkParameters());
    chain.prepare (sampleRate);
}

// Runs `blocks` blocks through a chain from the cycled input and returns the seconds it took.
// Each block starts with the parameters handed over, as the processor does, so that what a
// chain does per block is counted.
template <typename Chain>
double timeBlocks (Chain& chain, const testsignals::Stereo& input, size_t& position, size_t blockSize, size_t blocks,
                   testsignals::Stereo& buffer)
{
    const auto& values = benchmarkParameters();
    double seconds = 0.0;
    for (size_t b = 0; b < blocks; ++b)
    {
        std::copy_n (input.left.begin() + static_cast<std::ptrdiff_t> (position), blockSize, buffer.left.begin());
        std::copy_n (input.right.begin() + static_cast<std::ptrdiff_t> (position), blockSize, buffer.right.begin());
        position = (position + blockSize) % (inputLength - blockSize);

        const auto start = std::chrono::steady_clock::now();
        chain.setParameters (values);
        chain.process (buffer.left.data(), buffer.right.data(), static_cast<int> (blockSize));
        benchmark::DoNotOptimize (buffer.left.data());
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    return seconds;
}

void fastOverExact (benchmark::State& state, testsignals::Stereo (*makeInput)(), size_t blockSize, std::int64_t target)
{
    const testsignals::ScopedFlushDenormals flushDenormals;
    const VectorTargetScope path { target };
    if (quorvane::dsp::vectorTargets::active() != target)
    {
        state.SkipWithError ("this processor cannot run that instruction set");
        return;
    }

    const auto input = makeInput();
    auto buffer = testsignals::silence (blockSize);
    quorvane::dsp::SoundstageChain fast;
    quorvane::exact::ExactChain exact;
    prepareChain (fast);
    prepareChain (exact);

    // Turns of at least 512 frames, so that reading the clock costs next to nothing.
    const size_t blocksPerTurn = std::max<size_t> (1, 512 / blockSize);
    size_t fastPosition = 0, exactPosition = 0;
    double fastSeconds = 0.0, exactSeconds = 0.0;
    for (auto _ : state)
    {
        const double fastTurn = timeBlocks (fast, input, fastPosition, blockSize, blocksPerTurn, buffer);
        exactSeconds += timeBlocks (exact, input, exactPosition, blockSize, blocksPerTurn, buffer);
        fastSeconds += fastTurn;
        state.SetIterationTime (fastTurn);
    }

    const double frames = static_cast<double> (state.iterations()) * static_cast<double> (blocksPerTurn * blockSize);
    const double fastNs = 1e9 * fastSeconds / frames;
    state.counters["fast_over_exact"] = fastSeconds / exactSeconds;
    state.counters["fast_ns_per_frame"] = fastNs;
    state.counters["exact_ns_per_frame"] = 1e9 * exactSeconds / frames;
    state.counters["budget_share"] = fastNs / realtimeBudgetNs;
}

bool registerEveryRow()
{
    struct Input
    {
        const char* name;
        testsignals::Stereo (*make)();
    };
    const Input inputs[] { { "noise", stereoNoise }, { "programme", correlatedProgramme }, { "antiphase", antiPhaseNoise } };
    for (const auto target : VectorTargetScope::runnableHere())
    {
        for (const auto& input : inputs)
            for (const size_t blockSize : { size_t { 512 }, size_t { 32 } })
            {
                const auto name = std::string ("fastOverExact/") + input.name + "/block:" + std::to_string (blockSize) + "/"
                                + quorvane::dsp::vectorTargets::name (target);
                benchmark::RegisterBenchmark (name.c_str(), fastOverExact, input.make, blockSize, target)
                    ->UseManualTime()
                    ->Unit (benchmark::kMicrosecond);
            }
    }
    return true;
}

const bool registered = registerEveryRow();
} // namespace
