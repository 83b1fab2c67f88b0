// What the editor costs on the message thread: one animation tick with the painting of the
// three areas it repaints, and opening the window, the first time (decoding the artwork) and
// again after it was closed (the image cache still holds the decoded artwork).
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void setParameter (OrvalumeAudioProcessor& processor, const quorvane::parameters::Parameter& which, float plainValue)
{
    auto* parameter = processor.parameterState.getParameter (which.id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Opening as the user waits for it: construction and the first paint of the whole window.
void openAndPaint (OrvalumeAudioProcessor& processor, juce::Image& canvas)
{
    const auto editor = std::make_unique<OrvalumeAudioProcessorEditor> (processor);
    juce::Graphics g (canvas);
    editor->paintEntireComponent (g, false);
    benchmark::DoNotOptimize (canvas.getPixelAt (375, 365));
}
} // namespace

// Argument: the rainbow bloom off (0) or on (1), which adds its glow to every area.
static void BM_EditorTimerTickWithRepaint (benchmark::State& state)
{
    OrvalumeAudioProcessor processor;
    setParameter (processor, quorvane::parameters::orvalume, 50.0f); // the eye half open: the costliest eye
    setParameter (processor, quorvane::parameters::rainbow, static_cast<float> (state.range (0)));
    OrvalumeAudioProcessorEditor editor (processor);
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    float correlation = 1.0f;
    for (auto _ : state)
    {
        processor.inputPeak.store (1.0f); // all lamps lit and glowing
        processor.outputCorrelation.store (correlation);
        correlation = -correlation;
        static_cast<juce::Timer&> (editor).timerCallback();

        juce::Graphics g (canvas);
        for (const auto& area : { OrvalumeAudioProcessorEditor::eyeArea, OrvalumeAudioProcessorEditor::lampArea,
                                  OrvalumeAudioProcessorEditor::indicatorArea })
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (canvas.getPixelAt (100, 200));
    }
}
BENCHMARK (BM_EditorTimerTickWithRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

static void BM_EditorOpenFirstTime (benchmark::State& state)
{
    OrvalumeAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 750, 730, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages(); // as if no editor had been open for a while
        state.ResumeTiming();
        openAndPaint (processor, canvas);
    }
}
BENCHMARK (BM_EditorOpenFirstTime)->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_EditorReopen (benchmark::State& state)
{
    OrvalumeAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 750, 730, true);
    openAndPaint (processor, canvas);
    for (auto _ : state)
        openAndPaint (processor, canvas);
}
BENCHMARK (BM_EditorReopen)->Unit (benchmark::kMillisecond);
