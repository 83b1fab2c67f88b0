// The LV2 editor in a real LV2 host: Debian's jalv.gtk3 loads the bundle with its X11 UI on the
// virtual display, with a JACK server on its dummy driver standing in for an audio device.
// The editor it shows must be the one a VST3 host shows, also after the host set controls: the
// editor hears of them only through the plug-in's ports.
#include "ChildProcess.h"
#include "Lv2Host.h"
#include "PluginHost.h"
#include "PublishedParameters.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
using namespace quorvane::lv2test;
using quorvane::testing::captureXWindow;
using quorvane::testing::screenshotFolder;

constexpr int editorWidth = 750, editorHeight = 730;

void pause (double seconds) { std::this_thread::sleep_for (std::chrono::duration<double> (seconds)); }

// The ids of the windows `xwininfo` lists in `listing`, in its order.
std::vector<juce::uint64> windowIds (const std::string& listing)
{
    std::vector<juce::uint64> ids;
    std::istringstream lines { listing };
    for (std::string line; std::getline (lines, line);)
        if (const auto start = line.find ("0x"); start != std::string::npos)
            ids.push_back (std::stoull (line.substr (start), nullptr, 16));
    return ids;
}

// The editor window that process `owner` shows: the newest unnamed window of the editor's size
// inside a top-level window whose _NET_WM_PID is the owner's; 0 when there is none. Other tests
// may have windows of the same size on the display at the same time.
juce::uint64 findEditorWindow (pid_t owner)
{
    const auto size = " " + std::to_string (editorWidth) + "x" + std::to_string (editorHeight) + "+";
    for (const auto topLevel : windowIds (runToEnd ({ "xwininfo", "-root", "-children" }, {}, 10.0).output))
    {
        const auto id = std::to_string (topLevel);
        // xprop answers "_NET_WM_PID(CARDINAL) = 1234", or that the window has no such property.
        const auto property = runToEnd ({ "xprop", "-id", id, "_NET_WM_PID" }, {}, 10.0).output;
        const auto equals = property.find ("= ");
        if (equals == std::string::npos || std::atol (property.c_str() + equals + 2) != owner)
            continue;

        juce::uint64 found = 0;
        std::istringstream lines { runToEnd ({ "xwininfo", "-id", id, "-tree" }, {}, 10.0).output };
        for (std::string line; std::getline (lines, line);)
            if (line.find (size) != std::string::npos && line.find ("(has no name)") != std::string::npos)
                found = windowIds (line).front();
        if (found != 0)
            return found;
    }
    return 0;
}

struct Control
{
    const char* symbol;
    float value;
};

// The VST3 bundle's editor after the same settings and a second of silence, as a VST3 host shows it.
juce::Image vst3EditorAfterSilence (const std::vector<Control>& controls, const juce::String& name, juce::String& problem)
{
    constexpr int blockSize = 256;
    auto plugin = quorvane::hosting::loadVst3 (juce::File { QUORVANE_TEST_BUNDLE }, 48000.0, blockSize, problem);
    if (plugin == nullptr)
        return {};
    for (const auto& control : controls)
    {
        const auto& published = *std::find_if (publishedParameters.begin(), publishedParameters.end(),
                                               [&] (const auto& p) { return std::string_view { p.id } == control.symbol; });
        quorvane::hosting::findParameter (*plugin, control.symbol)
            ->setValueNotifyingHost ((control.value - published.minimum) / (published.maximum - published.minimum));
    }
    juce::AudioBuffer<float> silence { 2, blockSize };
    juce::MidiBuffer midi;
    for (int block = 0; block < 48000 / blockSize; ++block)
    {
        silence.clear();
        plugin->processBlock (silence, midi);
    }
    // The eye eases toward the macro for about 0.7 s.
    return quorvane::testing::captureHostedEditor (*plugin, screenshotFolder().getChildFile ("lv2-vst3-" + name + ".png"), problem, 13);
}

void showsTheVst3sEditor (const std::vector<Control>& controls, const std::string& name)
{
    const TemporaryFolder work;
    const auto server = "quorvane-lv2-test-" + std::to_string (getpid());
    const std::vector<std::string> jackEnvironment { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1",
                                                     "JACK_NO_AUDIO_RESERVATION=1" };
    ChildProcess jack { { "jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" },
                        jackEnvironment,
                        work.path() + "/jackd.log" };
    ASSERT_TRUE (jack.started()) << "jackd is missing (package jackd2)";
    bool serverUp = false;
    for (int attempt = 0; attempt < 50 && ! serverUp; ++attempt, pause (0.2))
        serverUp = runToEnd ({ "jack_lsp" }, jackEnvironment, 10.0).exitCode == 0;
    ASSERT_TRUE (serverUp) << jack.output();

    auto jalvEnvironment = jackEnvironment;
    jalvEnvironment.insert (jalvEnvironment.end(), { "LV2_PATH=" + privateLv2Path(), "NO_AT_BRIDGE=1", "GDK_BACKEND=x11" });
    std::vector<std::string> arguments { "jalv.gtk3" };
    for (const auto& control : controls)
        arguments.insert (arguments.end(), { "-c", std::string (control.symbol) + "=" + std::to_string (control.value) });
    arguments.push_back (pluginUri());
    ChildProcess jalv { arguments, jalvEnvironment, work.path() + "/jalv.log" };
    ASSERT_TRUE (jalv.started()) << "jalv.gtk3 is missing (package jalv)";

    juce::uint64 window = 0;
    for (int attempt = 0; attempt < 100 && window == 0 && jalv.running(); ++attempt, pause (0.2))
        window = findEditorWindow (jalv.processId());
    ASSERT_NE (window, 0u) << "jalv showed no editor:\n"
                           << jalv.output();

    // A few seconds with the UI open and the plug-in running on JACK's clock.
    pause (3.0);
    ASSERT_TRUE (jalv.running()) << jalv.output();
    juce::String problem;
    const auto shown = captureXWindow (window, screenshotFolder().getChildFile ("lv2-jalv-" + name + ".png"), problem,
                                       [] { pause (0.2); });
    runToEnd ({ "sh", "-c", "xwd -silent -root | xwdtopnm | pnmtopng > " + screenshotFolder().getChildFile ("lv2-jalv-screen-" + name + ".png").getFullPathName().quoted().toStdString() },
              {});

    const auto closed = jalv.stop (SIGTERM, 15.0);
    EXPECT_TRUE (closed.exited && closed.exitCode == 0) << "signal " << closed.signal << ":\n"
                                                        << closed.output;
    jack.stop (SIGTERM, 10.0);

    ASSERT_TRUE (shown.isValid()) << problem;
    ASSERT_EQ (shown.getWidth(), editorWidth);
    ASSERT_EQ (shown.getHeight(), editorHeight);
    const auto reference = vst3EditorAfterSilence (controls, name, problem);
    ASSERT_TRUE (reference.isValid()) << problem;
    ASSERT_EQ (reference.getBounds(), shown.getBounds());

    EXPECT_TRUE (quorvane::testing::showsTheSamePicture (shown, reference)) << "the editor in jalv differs from the VST3's";
}
} // namespace

TEST (Lv2Ui, JalvShowsTheEditorOfTheVst3AndClosesCleanly)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";

    // The knobs, the eye and the rainbow follow what jalv set; the macro opens the eye.
    const std::pair<std::vector<Control>, const char*> rows[] {
        { {}, "editor" },
        { { { "orvalume", 70.0f }, { "width", 30.0f }, { "mono_below", 501.0f } }, "editor-set" },
    };
    for (const auto& [controls, name] : rows)
    {
        SCOPED_TRACE (name);
        showsTheVst3sEditor (controls, name);
    }
}
