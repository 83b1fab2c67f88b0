// The CLAP's editor through clap.gui, in a window of the host's own on the virtual display, its
// event loop run on the host's timers as a CLAP host on Linux runs it: at its fixed size, and
// showing what the VST3's editor shows.
#include "ClapHost.h"
#include "PluginHost.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace quorvane::claptest;
using quorvane::testing::captureXWindow;
using quorvane::testing::screenshotFolder;

constexpr int editorWidth = 750, editorHeight = 730;

// The peer exists only once the component is on the desktop, so addToDesktop must come first. On
// X11 the native handle is the window's ID carried in a pointer.
juce::uint64 windowOf (juce::Component& component)
{
    return reinterpret_cast<juce::pointer_sized_uint> (component.getPeer()->getNativeHandle());
}

// The VST3's editor, fresh, as a VST3 host shows it.
juce::Image vst3Editor (juce::String& problem)
{
    // On failure the caller gets an invalid image and finds the reason in problem.
    auto plugin = quorvane::hosting::loadVst3 (juce::File { QUORVANE_TEST_BUNDLE }, 48000.0, 256, problem);
    if (plugin == nullptr)
        return {};
    return quorvane::testing::captureHostedEditor (*plugin, screenshotFolder().getChildFile ("clap-vst3-editor.png"), problem, 3);
}
} // namespace

TEST (ClapEditor, OpensInTheHostsWindowAtItsSizeAndShowsWhatTheVst3Shows)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";
    const ClapBinary binary;
    Host host;
    // Declared last, so it is destroyed first, while the host it calls and the loaded binary are
    // still there.
    const ClapInstance plugin { binary, host };
    ASSERT_TRUE (plugin.ready());
    const auto& gui = *plugin.extension<clap_plugin_gui> (CLAP_EXT_GUI);

    juce::Component parent;
    parent.setOpaque (true);
    parent.setSize (editorWidth, editorHeight);
    parent.addToDesktop (0);
    parent.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // The final false asks for an embedded editor rather than a floating one, so it needs
    // set_parent before show.
    ASSERT_TRUE (gui.create (plugin.plugin, CLAP_WINDOW_API_X11, false));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui.get_size (plugin.plugin, &width, &height));
    EXPECT_EQ (width, static_cast<std::uint32_t> (editorWidth));
    EXPECT_EQ (height, static_cast<std::uint32_t> (editorHeight));
    EXPECT_FALSE (gui.can_resize (plugin.plugin));
    // A fixed-size editor has to refuse a size other than its own, here 1000 by 700.
    EXPECT_FALSE (gui.set_size (plugin.plugin, 1000, 700));

    clap_window window { CLAP_WINDOW_API_X11, {} };
    window.x11 = static_cast<clap_xwnd> (windowOf (parent));
    ASSERT_TRUE (gui.set_parent (plugin.plugin, &window));
    ASSERT_TRUE (gui.show (plugin.plugin));
    // Alternates the plug-in's timers with the host's own messages, as both must run for the
    // editor to paint. Ten rounds of 20 ms make about 200 ms, so the three calls below give it
    // about 600 ms.
    const auto pump = [&] {
        for (int i = 0; i < 10; ++i)
        {
            host.runTimers (plugin.plugin);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    };
    for (int i = 0; i < 3; ++i)
        pump();
    ASSERT_FALSE (host.timers.empty()) << "the editor's event loop asked for no timer";

    juce::String problem;
    // The picture is taken while the editor is still shown. Its checks wait until after hide and
    // destroy, so a bad picture still leaves the editor closed.
    const auto shown = captureXWindow (windowOf (parent), screenshotFolder().getChildFile ("clap-editor.png"), problem, pump);
    gui.hide (plugin.plugin);
    gui.destroy (plugin.plugin);
    ASSERT_TRUE (shown.isValid()) << problem;
    ASSERT_EQ (shown.getWidth(), editorWidth);
    ASSERT_EQ (shown.getHeight(), editorHeight);

    const auto reference = vst3Editor (problem);
    ASSERT_TRUE (reference.isValid()) << problem;
    // Equal bounds are required before the pictures are compared.
    ASSERT_EQ (reference.getBounds(), shown.getBounds());
    EXPECT_TRUE (quorvane::testing::showsTheSamePicture (shown, reference)) << "the CLAP's editor differs from the VST3's";
}
