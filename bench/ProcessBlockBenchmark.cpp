// Cost of the whole processBlock on stereo noise: 48 kHz, 512-sample blocks, macro at 70 %,
// rainbow bloom on, every stage working, on the instruction set the chain picks here. The
// budget_share counter is the share of the real-time budget (20 833 ns per frame at 48 kHz).
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void processBlockOnNoise (benchmark::State& state)
{
    constexpr int blockSize = 512;
    OrvalumeAudioProcessor processor;
    processor.parameterState.getParameter (quorvane::parameters::orvalume.id)->setValueNotifyingHost (0.7f);
    processor.parameterState.getParameter (quorvane::parameters::rainbow.id)->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, blockSize);

    // A second of noise, cycled, so the chain never sees a repeating block.
    juce::Random random { 1 };
    juce::AudioBuffer<float> noise { 2, 48000 };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, noise, ch, position, blockSize);
        position = (position + blockSize) % (noise.getNumSamples() - blockSize);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["budget_share"] = benchmark::Counter (frames / 48000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processBlockOnNoise)->Unit (benchmark::kMicrosecond);
