// The built bundle's editor opened by a host in a real window on the X display, with audio
// running on another thread: it paints the artwork and the live meter, and survives being
// opened and closed again and again. The screenshot is kept for a look by eye.
#include "PluginHost.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using quorvane::testing::screenshotFolder;

const juce::File bundle { QUORVANE_TEST_BUNDLE };

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Feeds the plug-in a full-scale 1 kHz sine, the same on both channels, in real time.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = static_cast<float> (0.99 * std::sin (phase));
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
                phase += juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
            }
            plugin.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (static_cast<int> (1.0e6 * blockSize / sampleRate)));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A host's window: the hosted editor on the desktop, as a top-level X window. The tests run
// side by side on one display, so each keeps to its own part of the screen.
std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor { plugin.createEditorIfNeeded() };
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (topLeft);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    return editor;
}

// Captures one X window, children included, into a PNG and decodes it; on failure the image
// is invalid and the capture's messages are in `problem`.
juce::Image captureWindow (juce::Component& window, const juce::File& png, juce::String& problem)
{
    window.toFront (false); // what covers the window would be captured instead
    const auto id = reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle());
    return quorvane::testing::captureXWindow (id, png, problem, [] { runMessageLoop (200); });
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if JUCE_LINUX || JUCE_BSD
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";
#else
        GTEST_SKIP() << "the window tests run under X only";
#endif
        juce::String error;
        plugin = quorvane::hosting::loadVst3 (bundle, sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override { plugin.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (HostedEditor, PaintsTheSceneAndLightsTheLampsWhileAudioRuns)
{
    auto window = openWindow (*plugin, { 0, 0 });
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 750);
    EXPECT_EQ (window->getHeight(), 730);
    runMessageLoop (400);
    juce::String problem;
    const auto quiet = captureWindow (*window, screenshotFolder().getChildFile ("hosted-editor-quiet.png"), problem);
    ASSERT_TRUE (quiet.isValid()) << "no screenshot (are xwd and netpbm installed?): " << problem;

    int blocksWhileOpen = 0;
    juce::Image playing;
    {
        const AudioThread audio { *plugin };
        runMessageLoop (600);
        playing = captureWindow (*window, screenshotFolder().getChildFile ("hosted-editor.png"), problem);
        blocksWhileOpen = audio.blocksProcessed();
    }
    window.reset();

    EXPECT_GT (blocksWhileOpen, 10);
    ASSERT_TRUE (playing.isValid()) << problem;
    ASSERT_EQ (playing.getWidth(), 750);
    ASSERT_EQ (playing.getHeight(), 730);

    // Identical channels correlate perfectly: the light stays green (a pixel clear of its highlight).
    EXPECT_EQ (playing.getPixelAt (497, 450).withAlpha (juce::uint8 (255)), juce::Colour (0xFF50C16D));
    // Eight lamp centres (window pixels): dark while quiet, glowing at full scale.
    const juce::Point<int> lamps[] = { { 118, 328 }, { 138, 324 }, { 158, 322 }, { 178, 318 }, { 260, 308 }, { 281, 304 }, { 301, 302 }, { 322, 298 } };
    for (const auto p : lamps)
        EXPECT_GT (distance (playing.getPixelAt (p.x, p.y), quiet.getPixelAt (p.x, p.y)), 60) << p.toString();
    // Away from the animated areas nothing changes.
    EXPECT_LE (distance (playing.getPixelAt (60, 600), quiet.getPixelAt (60, 600)), 3);
}

TEST_F (HostedEditor, OpensAndClosesAgainAndAgainWhileAudioRuns)
{
    const AudioThread audio { *plugin };
    for (int round = 0; round < 20; ++round)
    {
        auto window = openWindow (*plugin, { 760, 0 });
        ASSERT_NE (window, nullptr) << "round " << round;
        runMessageLoop (round % 4 == 0 ? 80 : 15);
        window.reset();
        runMessageLoop (5);
    }
    const auto before = audio.blocksProcessed();
    runMessageLoop (100);
    EXPECT_GT (audio.blocksProcessed(), before) << "audio keeps running after the last window closed";
}

// Two instances' editors on one host run loop, as JUCE's hosting has it: closing one leaves the
// other's messages running, so its lamps still light when audio comes.
TEST_F (HostedEditor, AnEditorLivesOnWhenAnotherInstancesEditorCloses)
{
    juce::String error;
    auto other = quorvane::hosting::loadVst3 (bundle, sampleRate, blockSize, error);
    ASSERT_NE (other, nullptr) << error;
    auto window = openWindow (*plugin, { 0, 0 });
    auto otherWindow = openWindow (*other, { 760, 0 });
    ASSERT_TRUE (window != nullptr && otherWindow != nullptr);
    runMessageLoop (400);
    otherWindow.reset();
    runMessageLoop (200);

    juce::String problem;
    const auto quiet = captureWindow (*window, screenshotFolder().getChildFile ("hosted-editor-other-closed-quiet.png"), problem);
    juce::Image playing;
    {
        const AudioThread audio { *plugin };
        runMessageLoop (600);
        playing = captureWindow (*window, screenshotFolder().getChildFile ("hosted-editor-other-closed.png"), problem);
    }
    window.reset();
    ASSERT_TRUE (quiet.isValid() && playing.isValid()) << problem;
    // The first lamp (window pixels) glows.
    EXPECT_GT (distance (playing.getPixelAt (118, 328), quiet.getPixelAt (118, 328)), 60);
}

// A host's transport that plays.
struct PlayingTransport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        return position;
    }
};

// Automation while the transport plays reaches the processor on the audio thread alone (the
// framework's controller leaves the processor to the audio stream then); the knob shows it by the
// editor's own look at the parameters, at the display's refresh.
TEST_F (HostedEditor, AutomationWhileTheTransportPlaysTurnsItsKnob)
{
    PlayingTransport transport;
    plugin->setPlayHead (&transport);
    auto window = openWindow (*plugin, { 0, 0 });
    ASSERT_NE (window, nullptr);
    juce::AudioProcessorParameter* width = nullptr;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (32).equalsIgnoreCase ("Width"))
            width = parameter;
    ASSERT_NE (width, nullptr);

    juce::String problem;
    juce::Image before, after;
    {
        const AudioThread audio { *plugin };
        runMessageLoop (400);
        before = captureWindow (*window, screenshotFolder().getChildFile ("hosted-editor-automation-before.png"), problem);
        width->setValue (0.1f);
        runMessageLoop (400);
        after = captureWindow (*window, screenshotFolder().getChildFile ("hosted-editor-automation.png"), problem);
    }
    window.reset();
    plugin->setPlayHead (nullptr);
    ASSERT_TRUE (before.isValid() && after.isValid()) << problem;

    // The WIDTH knob and its value box (window pixels) changed; the HARMONICS knob beside it did not.
    const auto changedPixels = [&] (juce::Rectangle<int> area) {
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += distance (after.getPixelAt (x, y), before.getPixelAt (x, y)) > 60 ? 1 : 0;
        return changed;
    };
    EXPECT_GT (changedPixels ({ 34, 539, 112, 112 }), 100);
    EXPECT_EQ (changedPixels ({ 179, 539, 112, 112 }), 0);
}
