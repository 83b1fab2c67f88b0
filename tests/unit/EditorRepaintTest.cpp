// What the editor's animation asks to have repainted: nothing while nothing it shows changes, only
// the changed parts while something moves, and always enough that the window is never stale.
#include "EditorFixture.h"
#include "EditorRepaints.h"

#include <cmath>

namespace
{
bool contains (juce::Rectangle<int> outer, const juce::Array<juce::Rectangle<int>>& areas)
{
    for (const auto& area : areas)
        if (! outer.contains (area))
            return false;
    return true;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

// A correlated programme, then the transport stops: silence until the output's correlation,
// with nothing left to measure, has decayed toward 0.
void playThenStop (OrvalumeAudioProcessor& processor)
{
    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = 0.5f * std::sin (0.05f * static_cast<float> (block * blockSize + i));
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }
        processor.processBlock (buffer, midi);
    }
    ASSERT_GT (processor.outputCorrelation.load(), 0.9f);

    for (int block = 0; block < 48000 * 60 / blockSize && processor.outputCorrelation.load() >= 0.01f; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    ASSERT_LT (processor.outputCorrelation.load(), 0.01f) << "the correlation should decay in silence";
    processor.inputPeak.store (0.0f);
}
} // namespace

using EditorRepaints = EditorFixture;

TEST_F (EditorRepaints, OnAStoppedTransportTheLightSaysSafeAndNothingIsRepainted)
{
    playThenStop (processor);
    auto& repaints = RepaintRecorder::attachTo (openEditor());

    for (int n = 0; n < 30; ++n) // a second of ticks
    {
        juce::Thread::sleep (33);
        tick();
    }
    EXPECT_TRUE (repaints.take().isEmpty()) << "an idle editor repaints nothing";

    const auto window = render();
    EXPECT_EQ (window.getPixelAt (497, 450), juce::Colour (0xFF50C16D)) << "silence is no phase problem: SAFE";
    keepForInspection (window, "editor-stopped-transport");
    keepForInspection (render (OrvalumeAudioProcessorEditor::indicatorArea, 2.0f), "editor-stopped-transport-light@2x");

    processor.inputPeak.store (0.5f);
    tick();
    EXPECT_FALSE (repaints.take().isEmpty()) << "a peak is shown";
}

TEST_F (EditorRepaints, ATickRepaintsOnlyTheAreaOfWhatChanged)
{
    struct Case
    {
        const char* what;
        float peak, macro, correlation;
        juce::Rectangle<int> within;
        int areas;
    };
    // Each case starts from rest: silence, the eye closed, "SAFE".
    const Case cases[] = {
        { "nothing", 0.0f, 0.0f, 1.0f, {}, 0 },
        { "the eye", 0.0f, 50.0f, 1.0f, OrvalumeAudioProcessorEditor::eyeArea, 1 },
        { "lamps 0 to 5", 0.5f, 0.0f, 1.0f, OrvalumeAudioProcessorEditor::lampArea, 6 },
        { "all eight lamps", 1.0f, 0.0f, 1.0f, OrvalumeAudioProcessorEditor::lampArea, 8 },
    };
    for (const auto& c : cases)
    {
        setParameter ("orvalume", 0.0f);
        auto& repaints = RepaintRecorder::attachTo (openEditor());
        tick();
        ASSERT_TRUE (repaints.take().isEmpty()) << c.what;

        setParameter ("orvalume", c.macro);
        repaints.take(); // the macro knob showing its new value is not the animation's
        processor.inputPeak.store (c.peak);
        processor.outputCorrelation.store (c.correlation);
        tick();
        const auto areas = repaints.take();
        EXPECT_EQ (areas.size(), c.areas) << c.what;
        EXPECT_TRUE (contains (c.within, areas)) << c.what;
    }

    // A new status repaints the light and the word, and leaves the caption beside them alone.
    auto& repaints = RepaintRecorder::attachTo (openEditor());
    processor.inputPeak.store (0.5f);
    tick();
    repaints.take();
    processor.inputPeak.store (0.5f);
    processor.outputCorrelation.store (-0.5f);
    tick();
    const auto areas = repaints.take();
    ASSERT_EQ (areas.size(), 2);
    EXPECT_TRUE (contains (OrvalumeAudioProcessorEditor::indicatorArea, areas));
    for (const auto& area : areas)
        EXPECT_FALSE (area.intersects (juce::Rectangle<int> { 525, 410, 210, 22 })) << "MONO COMPATIBILITY does not change";
}

// A window that paints only what the editor asked for, tick after tick, ends up exactly as a
// fresh paint of the whole window: no change is ever left unpainted.
TEST_F (EditorRepaints, PaintingOnlyTheRepaintedAreasNeverLeavesTheWindowStale)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        setParameter ("orvalume", 0.0f);
        auto& repaints = RepaintRecorder::attachTo (openEditor());
        auto window = render (scale);

        const auto paintAsked = [&] {
            juce::Graphics g (window);
            g.addTransform (juce::AffineTransform::scale (scale));
            RepaintRecorder::paintInOneGo (*editor, g, repaints.take());
        };

        // The eye opens, closes, opens fully and half closes again, while the level and the
        // status jump about and the lamps fade.
        struct Step
        {
            float macro, peak, correlation;
            int ticks;
        };
        const Step steps[] = {
            { 60.0f, 1.0f, 1.0f, 4 },
            { 60.0f, 0.0f, -0.5f, 4 },
            { 60.0f, 0.05f, 0.1f, 4 },
            { 0.0f, 0.0f, 0.1f, 30 },
            { 0.0f, 0.9f, 0.9f, 2 },
            { 100.0f, 0.0f, -0.9f, 30 },
            { 30.0f, 0.01f, 0.3f, 4 },
            { 0.0f, 0.0f, 1.0f, 4 },
        };
        for (const auto& step : steps)
        {
            setParameter ("orvalume", step.macro);
            for (int n = 0; n < step.ticks; ++n)
            {
                processor.inputPeak.store (step.peak);
                processor.outputCorrelation.store (step.correlation);
                juce::Thread::sleep (25);
                tick();
                paintAsked();
            }
            EXPECT_EQ (differingPixels (window, render (scale)), 0) << "at " << scale << "x, macro " << step.macro;
        }
    }
}
