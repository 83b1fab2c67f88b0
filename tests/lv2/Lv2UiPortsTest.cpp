// The LV2 editor's binary as a host drives it: instantiated in a parent window of the host's,
// kept alive by the host's idle calls, fed by port events, answering through the host's write
// function. No JUCE in this program, as in a host: only the plug-in's copy runs.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <numeric>
#include <thread>
#include <string>
#include <vector>

namespace
{
using namespace quorvane::lv2test;

constexpr std::uint32_t widthPort = 6, inputPeakPort = 13, outputCorrelationPort = 14;

struct Write
{
    std::uint32_t port;
    float value;
};

// The host's side of one editor.
class UiHost
{
public:
    UiHost()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 800, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);
        if (void* library = dlopen (QUORVANE_TEST_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL))
            if (const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")))
                descriptor = entry (0);
    }

    ~UiHost()
    {
        close();
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    bool open (const char* pluginUri = QUORVANE_LV2_URI, bool withParent = true)
    {
        resizeFeature = { this, [] (LV2UI_Feature_Handle self, int width, int height) {
                             static_cast<UiHost*> (self)->requestedSize = { width, height };
                             return 0;
                         } };
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        const LV2_Feature resize { LV2_UI__resize, &resizeFeature };
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* withAll[] { &parentFeature, &resize, &idleFeature, nullptr };
        const LV2_Feature* withoutParent[] { &resize, &idleFeature, nullptr };
        ui = descriptor->instantiate (descriptor, pluginUri, "", record, this, &widget, withParent ? withAll : withoutParent);
        if (ui != nullptr)
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        return ui != nullptr;
    }

    void close()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        ui = nullptr;
    }

    // The host's idle calls for a while, as a host's UI loop makes them.
    void idleFor (double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            idle->idle (ui);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void portEvent (std::uint32_t port, float value) { descriptor->port_event (ui, port, sizeof value, 0, &value); }

    // The pixels of the editor's window where its eight level lamps are.
    std::vector<unsigned long> lampPixels() const
    {
        constexpr int x = 106, y = 285, width = 232, height = 57;
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage (display, reinterpret_cast<Window> (widget), x, y, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back (XGetPixel (image, column, row));
        XDestroyImage (image);
        return pixels;
    }

    Display* display = nullptr;
    Window parent = 0;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Resize resizeFeature {};
    std::pair<int, int> requestedSize { 0, 0 };
    std::vector<Write> writes;

private:
    static void record (LV2UI_Controller self, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer)
    {
        float value = 0.0f;
        if (protocol == 0 && size == sizeof value)
            std::memcpy (&value, buffer, sizeof value);
        static_cast<UiHost*> (self)->writes.push_back ({ port, value });
    }
};
} // namespace

TEST (Lv2UiPorts, HostValuesReachTheEditorWithoutEchoAndTheEditorsChangesGoOut)
{
    UiHost host;
    if (host.display == nullptr)
        GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";
    ASSERT_NE (host.descriptor, nullptr) << dlerror();
    ASSERT_TRUE (host.open());
    ASSERT_NE (host.widget, nullptr);
    ASSERT_NE (host.idle, nullptr);
    host.idleFor (0.5);
    EXPECT_EQ (host.requestedSize, (std::pair<int, int> { 750, 730 }));

    // What the host says is the plug-in's already: nothing goes back.
    host.portEvent (widthPort, 30.0f);
    host.portEvent (inputPeakPort, 1.0f);
    host.portEvent (outputCorrelationPort, -0.5f);
    host.portEvent (99, 1.0f);
    host.idleFor (0.5);
    EXPECT_TRUE (host.writes.empty()) << host.writes.size() << " writes, the first to port " << host.writes.front().port;

    // A double-click on the WIDTH knob returns it to 100 %, and the host hears of it. The pointer
    // goes back where it was, so that no later window on the shared display opens under it and
    // shows a tooltip.
    const auto pointer = runToEnd ({ "xdotool", "getmouselocation", "--shell" }, {}, 10.0).output;
    const auto coordinate = [&pointer] (const char* name) {
        const auto at = pointer.find (name);
        return at == std::string::npos ? std::string ("0") : std::to_string (std::atoi (pointer.c_str() + at + std::strlen (name)));
    };
    const auto window = std::to_string (reinterpret_cast<std::uintptr_t> (host.widget));
    ChildProcess click { { "xdotool", "mousemove", "--window", window, "90", "595", "click", "--repeat", "2", "--delay", "80", "1" },
                         {},
                         "/dev/null" };
    ASSERT_TRUE (click.started()) << "xdotool is missing";
    for (int i = 0; i < 100 && click.running(); ++i)
        host.idleFor (0.02);
    runToEnd ({ "xdotool", "mousemove", coordinate ("X="), coordinate ("Y=") }, {}, 10.0);
    host.idleFor (0.5);
    ASSERT_FALSE (host.writes.empty()) << "the editor's change did not reach the host";
    EXPECT_EQ (host.writes.back().port, widthPort);
    EXPECT_EQ (host.writes.back().value, 100.0f);
    for (const auto& write : host.writes)
        EXPECT_EQ (write.port, widthPort);

    // Closed and opened again, as hosts do when the user closes and reopens the window.
    host.close();
    ASSERT_TRUE (host.open());
    host.idleFor (0.3);
    host.close();
}

TEST (Lv2UiPorts, RefusesAnotherPluginOrNoParentWindow)
{
    UiHost host;
    if (host.display == nullptr)
        GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";
    ASSERT_NE (host.descriptor, nullptr) << dlerror();
    EXPECT_FALSE (host.open ("urn:someone-else:plugin"));
    EXPECT_FALSE (host.open (QUORVANE_LV2_URI, false));
}

// Some hosts send an output port to the editor only when its value changes, so a steady tone
// arrives as one input-peak event: the lamps must stay lit long past the editor's hold and
// release, and go dark once the level falls to nothing.
TEST (Lv2UiPorts, OneInputPeakEventKeepsTheLampsLitUntilTheLevelFalls)
{
    UiHost host;
    if (host.display == nullptr)
        GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";
    ASSERT_NE (host.descriptor, nullptr) << dlerror();
    ASSERT_TRUE (host.open());
    host.idleFor (0.5);
    const auto dark = host.lampPixels();
    ASSERT_FALSE (dark.empty());
    const auto differingFromDark = [&dark] (const std::vector<unsigned long>& pixels) {
        if (pixels.size() != dark.size())
            return dark.size();
        return std::inner_product (dark.begin(), dark.end(), pixels.begin(), std::size_t { 0 }, std::plus<>(), std::not_equal_to<>());
    };

    // The meter falls from -6 dB past the lowest lamp in about a second and a half.
    host.portEvent (inputPeakPort, 0.5f);
    host.idleFor (2.0);
    EXPECT_GT (differingFromDark (host.lampPixels()), 500u) << "the lamps went dark while the level stood";

    host.portEvent (inputPeakPort, 0.0f);
    host.idleFor (2.0);
    EXPECT_EQ (differingFromDark (host.lampPixels()), 0u) << "the lamps stayed lit after the level fell";
    host.close();
}
