// How much faster than real time quorvane-render gets through a file: the built bundle through
// JUCE's VST3 hosting per block size, and the tool's analysis of both sides.
#include "Parameters.h"
#include "PluginHost.h"
#include "StereoAnalysis.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

// The fixed seed gives the same noise on every run. Samples lie between -0.5 and 0.5, and the
// channels take successive stretches of the sequence, so they differ and the side signal is not
// silent.
juce::AudioBuffer<float> noiseBlock (int numSamples)
{
    juce::Random random { 11 };
    juce::AudioBuffer<float> buffer { 2, numSamples };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

// Seconds of audio per second of work: the "x real time" of the render.
void countAudio (benchmark::State& state, int framesPerIteration)
{
    // kIsRate divides by the measured time. 1000 iterations of 512 frames are about 10.7 s of
    // audio; done in 0.1 s, they count as about 107.
    state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration / rate,
                                                       benchmark::Counter::kIsRate);
}

void hostedRender (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    juce::String error;
    // Loading stays outside the timed loop, so only copying, processing and analysis are measured.
    auto plugin = quorvane::hosting::loadVst3 (juce::File (QUORVANE_BENCH_BUNDLE), rate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    plugin->setNonRealtime (true);
    if (auto* macro = quorvane::hosting::findParameter (*plugin, quorvane::parameters::orvalume.id))
        macro->setValueNotifyingHost (0.7f);

    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    quorvane::render::StereoAnalyser before { rate }, after { rate };
    for (auto _ : state)
    {
        // processBlock works in place, so each iteration starts from the source again; otherwise
        // the plug-in would be fed its own output. Passing true reuses the buffer's memory.
        buffer.makeCopyOf (source, true);
        before.add (buffer.getReadPointer (0), buffer.getReadPointer (1), blockSize);
        plugin->processBlock (buffer, midi);
        after.add (buffer.getReadPointer (0), buffer.getReadPointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    countAudio (state, blockSize);
}
// At 48 kHz these blocks last about 1.3, 10.7 and 85.3 ms.
BENCHMARK (hostedRender)->Arg (64)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);

// Times one analyser alone, whereas hostedRender runs two. Its state carries over between
// iterations, and its list of points stays bounded however many there are.
void stereoAnalysis (benchmark::State& state)
{
    constexpr int blockSize = 4096;
    const auto source = noiseBlock (blockSize);
    quorvane::render::StereoAnalyser analyser { rate };
    for (auto _ : state)
        analyser.add (source.getReadPointer (0), source.getReadPointer (1), blockSize);
    countAudio (state, blockSize);
}
BENCHMARK (stereoAnalysis)->Unit (benchmark::kMicrosecond);
} // namespace
