// What the editor costs on the message thread: animation ticks with the painting they ask for,
// and opening the window, the first time (decoding the artwork) and again after it was closed.
// Read the figures as ratios to BM_EditorReferenceSceneDraw of the same run: JUCE drawing the
// scene artwork once, shrunk to the window, which no change of the editor changes.
#include "EditorRepaints.h"
#include "editor/PluginEditor.h"

#include <BinaryData.h>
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

// An open window on a processor with the eye half open (the costliest eye), the rainbow bloom
// off or on (its glow adds to every area).
struct OpenWindow
{
    explicit OpenWindow (bool rainbowBloom) : bloom (rainbowBloom) { editor.setVisible (true); }

    void tick() { editor.stepAnimation(); }

    // Set before the editor opens, so that it opens on them and the eye is at rest.
    static OrvalumeAudioProcessor& withSettings (OrvalumeAudioProcessor& processor, bool rainbowBloom)
    {
        setParameter (processor, quorvane::parameters::orvalume, 50.0f);
        setParameter (processor, quorvane::parameters::rainbow, rainbowBloom ? 1.0f : 0.0f);
        return processor;
    }

    const bool bloom;
    OrvalumeAudioProcessor processor;
    OrvalumeAudioProcessorEditor editor { withSettings (processor, bloom) };
    juce::Image canvas { juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true };
    RepaintRecorder& repaints = RepaintRecorder::attachTo (editor);
};
} // namespace

// The worst case: a tick followed by painting all three animated areas (the eye, the lamps,
// the mono-compatibility light), each on its own, whatever the tick asked for.
static void BM_EditorTimerTickWithRepaint (benchmark::State& state)
{
    OpenWindow window (state.range (0) != 0);
    float correlation = 1.0f;
    for (auto _ : state)
    {
        window.processor.inputPeak.store (1.0f); // all lamps lit and glowing
        window.processor.outputCorrelation.store (correlation);
        correlation = -correlation;
        window.tick();

        juce::Graphics g (window.canvas);
        for (const auto& area : { OrvalumeAudioProcessorEditor::eyeArea, OrvalumeAudioProcessorEditor::lampArea,
                                  OrvalumeAudioProcessorEditor::indicatorArea })
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (area);
            window.editor.paintEntireComponent (g, false);
        }
        window.repaints.take();
        benchmark::DoNotOptimize (window.canvas.getPixelAt (100, 200));
    }
}
BENCHMARK (BM_EditorTimerTickWithRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// Programme playing and the macro being turned: every tick the eye moves, the status changes,
// and the lamps fade from a peak that comes twice a second; painted as a window paints what
// the tick asked for, in one go.
static void BM_EditorTimerTickMoving (benchmark::State& state)
{
    OpenWindow window (state.range (0) != 0);
    auto* macro = window.processor.parameterState.getRawParameterValue (quorvane::parameters::orvalume.id);
    float correlation = 1.0f;
    auto lastPeakMs = 0.0;
    for (auto _ : state)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastPeakMs > 500.0)
        {
            window.processor.inputPeak.store (1.0f);
            macro->store (macro->load() < 50.0f ? 80.0f : 20.0f);
            lastPeakMs = now;
        }
        window.processor.inputPeak.store (0.5f);
        window.processor.outputCorrelation.store (correlation);
        correlation = -correlation;
        window.tick();

        juce::Graphics g (window.canvas);
        RepaintRecorder::paintInOneGo (window.editor, g, window.repaints.take());
        benchmark::DoNotOptimize (window.canvas.getPixelAt (100, 200));
    }
}
BENCHMARK (BM_EditorTimerTickMoving)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// A stopped transport with the eye at rest: the tick and whatever it asks to have painted.
static void BM_EditorTimerTickAtRest (benchmark::State& state)
{
    OpenWindow window (state.range (0) != 0);
    window.tick();
    for (auto _ : state)
    {
        window.tick();
        juce::Graphics g (window.canvas);
        RepaintRecorder::paintInOneGo (window.editor, g, window.repaints.take());
        benchmark::DoNotOptimize (window.canvas.getPixelAt (100, 200));
    }
}
BENCHMARK (BM_EditorTimerTickAtRest)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The first editor of the process: nothing decoded yet.
static void BM_EditorOpenFirstTime (benchmark::State& state)
{
    juce::Image canvas (juce::Image::ARGB, 750, 730, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        auto processor = std::make_unique<OrvalumeAudioProcessor>();
        state.ResumeTiming();
        openAndPaint (*processor, canvas);
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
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

static void BM_EditorReferenceSceneDraw (benchmark::State& state)
{
    const auto scene = juce::ImageCache::getFromMemory (BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize);
    juce::Image canvas (juce::Image::ARGB, 750, 500, true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.drawImage (scene, 0, 0, 750, 500, 0, 0, scene.getWidth(), scene.getHeight());
        benchmark::DoNotOptimize (canvas.getPixelAt (375, 250));
    }
}
BENCHMARK (BM_EditorReferenceSceneDraw)->Unit (benchmark::kMicrosecond);
