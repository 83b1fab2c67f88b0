// What the built LV2 bundle tells a host before anything runs: Debian's lv2ls and lv2info read
// it as a user's host would, and lilv reads the ports' finer points out of its Turtle files.
#include "ChildProcess.h"
#include "Lv2Host.h"
#include "PublishedParameters.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace
{
using namespace quorvane::lv2test;
namespace fs = std::filesystem;

// Set up before main() runs. privateLv2Path() creates its string on the first call, so this works
// whichever source file's globals are initialised first.
const fs::path builtBundle = fs::path { privateLv2Path() } / "Quorvane.lv2";

// lv2info's description of one port: the lines between its "Port N:" heading and the next.
std::vector<std::string> portDescriptions (const std::string& lv2info)
{
    // Text before the first heading is dropped, and the heading line itself is not kept. The last
    // port also collects whatever follows it up to the end of the output.
    std::vector<std::string> ports;
    std::istringstream lines { lv2info };
    for (std::string line; std::getline (lines, line);)
    {
        // rfind with position 0 can match only at the start of the line, so "Port " further in or
        // deeper indented does not begin a new entry.
        if (line.rfind ("\tPort ", 0) == 0)
            ports.emplace_back();
        else if (! ports.empty())
            ports.back() += line + "\n";
    }
    return ports;
}

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }

// Gives each test its own world with the plug-in's data files loaded, so the tests can query
// parameters and version as plain statements of subject, predicate and object.
class Lv2Turtle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // world.plugin() without checking it again.
        ASSERT_NE (world.plugin(), nullptr);
        // lilv reads a plug-in's data files only when asked for them.
        lilv_world_load_resource (world.get(), lilv_plugin_get_uri (world.plugin()));
    }

    // The node stays owned by the world's cache: callers must not free it, and it is valid as long
    // as the fixture.
    const LilvNode* uri (const std::string& text) { return world.uri (text); }

    // The single value of `predicate` on `subject`, or null.
    std::unique_ptr<LilvNode, void (*) (LilvNode*)> get (const LilvNode* subject, const std::string& predicate)
    {
        // lilv_world_get hands over a node that the caller must free, hence the deleter. For a
        // missing statement the pointer is null and the deleter is not called.
        return { lilv_world_get (world.get(), subject, uri (predicate), nullptr), lilv_node_free };
    }

    Lv2World world;
};
} // namespace

TEST (Lv2Description, Lv2lsFindsThePluginUnderItsUriWhereverTheBundleIsInstalled)
{
    // The URI is the identity saved sessions refer to: it must not follow the bundle's folder.
    const TemporaryFolder elsewhere;
    // The space and the apostrophe make the path one that needs care in file URIs and shell-like
    // parsing, as folders named by users do.
    const auto moved = fs::path { elsewhere.path() } / "some user's plug-ins";
    fs::create_directories (moved);
    fs::copy (builtBundle, moved / "Quorvane.lv2", fs::copy_options::recursive);

    for (const auto& folder : { fs::path { privateLv2Path() }, moved })
    {
        // LV2_PATH names just one folder, so the listing can be compared as a whole. Standard
        // error is part of the output too: a second plug-in or a warning would fail the comparison
        // as surely as a wrong URI.
        const auto listed = runToEnd ({ "lv2ls" }, { "LV2_PATH=" + folder.string() });
        EXPECT_TRUE (listed.exited && listed.exitCode == 0) << listed.output;
        EXPECT_EQ (listed.output, pluginUri() + "\n") << "LV2_PATH=" << folder;
    }
}

TEST (Lv2Description, Lv2infoShowsNameAuthorStereoPortsTheNineControlsAndTheX11Ui)
{
    const auto info = runToEnd ({ "lv2info", pluginUri() }, { "LV2_PATH=" + privateLv2Path() });
    ASSERT_TRUE (info.exited && info.exitCode == 0) << info.output;
    const auto& text = info.output;

    EXPECT_TRUE (contains (text, "\tName:              Quorvane\n")) << text;
    EXPECT_TRUE (contains (text, "\tAuthor:            Vorlen Plugins\n")) << text;
    // The maker has no web or e-mail address to show, and no file of the bundle stands in for one.
    EXPECT_FALSE (contains (text, "Author Email:") || contains (text, "Author Homepage:")) << text;
    EXPECT_TRUE (contains (text, "\tHas latency:       yes")) << text;
    EXPECT_TRUE (contains (text, "\tUIs:\n\t\t" + pluginUri() + "#ui\n\t\t\tClass:  http://lv2plug.in/ns/extensions/ui#X11UI\n")) << text;
    // Hosts that offer nothing but the audio and control ports can load it.
    EXPECT_FALSE (contains (text, "Required Features:")) << text;

    const auto ports = portDescriptions (text);
    ASSERT_EQ (ports.size(), 4 + publishedParameters.size() + 3) << text;
    const char* audio[] { "in_left", "in_right", "out_left", "out_right" };
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (contains (ports[i], "lv2core#AudioPort")) << ports[i];
        EXPECT_TRUE (contains (ports[i], i < 2 ? "lv2core#InputPort" : "lv2core#OutputPort")) << ports[i];
        EXPECT_TRUE (contains (ports[i], std::string ("Symbol:      ") + audio[i] + "\n")) << ports[i];
        // One stereo group each way, which GStreamer needs to make one stereo element of it.
        EXPECT_TRUE (contains (ports[i], i % 2 == 0 ? "port-groups#left" : "port-groups#right")) << ports[i];
    }

    const auto line = [] (const char* heading, float value) {
        char formatted[64];
        std::snprintf (formatted, sizeof formatted, "%s%f\n", heading, static_cast<double> (value));
        return std::string (formatted);
    };
    for (std::size_t i = 0; i < publishedParameters.size(); ++i)
    {
        const auto& p = publishedParameters[i];
        const auto& port = ports[4 + i];
        SCOPED_TRACE (p.id);
        EXPECT_TRUE (contains (port, "lv2core#ControlPort") && contains (port, "lv2core#InputPort")) << port;
        EXPECT_TRUE (contains (port, std::string ("Symbol:      ") + p.id + "\n")) << port;
        EXPECT_TRUE (contains (port, std::string ("Name:        ") + p.label + "\n")) << port;
        EXPECT_TRUE (contains (port, line ("Minimum:     ", p.minimum))) << port;
        EXPECT_TRUE (contains (port, line ("Maximum:     ", p.maximum))) << port;
        EXPECT_TRUE (contains (port, line ("Default:     ", p.defaultValue))) << port;
        EXPECT_EQ (contains (port, "lv2core#toggled"), p.toggled) << port;
    }

    const char* outputs[] { "input_peak", "output_correlation", "latency" };
    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto& port = ports[4 + publishedParameters.size() + i];
        EXPECT_TRUE (contains (port, "lv2core#ControlPort") && contains (port, "lv2core#OutputPort")) << port;
        EXPECT_TRUE (contains (port, std::string ("Symbol:      ") + outputs[i] + "\n")) << port;
    }
}

// The plug-in binary is the chain and a thin wrapper: nothing in it can start a thread, arm a
// timer, sleep, wait, lock or do input and output, so an idle instance costs nothing.
TEST (Lv2Description, ThePluginBinaryCallsNothingThatStartsAThreadOrWaits)
{
    const auto imports = runToEnd ({ "nm", "-D", "--undefined-only", (builtBundle / "Quorvane.so").string() }, {});
    ASSERT_TRUE (imports.exited && imports.exitCode == 0) << imports.output;
    ASSERT_TRUE (contains (imports.output, "memmove")) << "nm listed no imports:\n"
                                                       << imports.output;
    for (const auto* call : { "pthread_create", "_ZNSt6thread", "pthread_mutex_lock", "pthread_cond_", "sem_wait", "timer_create",
                              "timerfd_", "nanosleep", "usleep", "sleep@", "poll", "select", "epoll", "syscall", "fopen", "open@",
                              "read@", "write@", "dlopen" })
        EXPECT_FALSE (contains (imports.output, call)) << call << " in:\n"
                                                       << imports.output;
}

// Debian's validator of LV2 data (lv2-dev's lv2_validate on sordi's sord_validate) checks the
// bundle's Turtle against the LV2 vocabularies installed with the headers.
TEST (Lv2Description, TheTurtleValidatesAgainstTheLv2Vocabularies)
{
    const auto validated = runToEnd ({ "lv2_validate", (builtBundle / "manifest.ttl").string(), (builtBundle / "dsp.ttl").string(),
                                       (builtBundle / "ui.ttl").string() },
                                     {});
    ASSERT_TRUE (validated.exited) << validated.output;
    ASSERT_FALSE (contains (validated.output, "sord_validate: not found")) << "sord_validate is missing (package sordi)";
    // It reports errors in its output but exits with 0 either way.
    EXPECT_TRUE (contains (validated.output, "Found 0 errors")) << validated.output;
}

// What lv2info leaves out but hosts use to draw and step the controls.
TEST_F (Lv2Turtle, MarksUnitsAndStepsAndNoScalePoints)
{
    const auto* plugin = world.plugin();
    for (const auto& p : publishedParameters)
    {
        SCOPED_TRACE (p.id);
        auto* symbol = lilv_new_string (world.get(), p.id);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);

        EXPECT_EQ (lilv_port_has_property (plugin, port, uri (LV2_CORE__integer)), p.integer);
        auto* unit = lilv_port_get (plugin, port, uri ("http://lv2plug.in/ns/extensions/units#unit"));
        EXPECT_EQ (unit != nullptr && lilv_node_as_uri (unit) == std::string ("http://lv2plug.in/ns/extensions/units#pc"), p.percent);
        lilv_node_free (unit);

        auto* points = lilv_port_get_scale_points (plugin, port);
        std::map<float, std::string> labels;
        LILV_FOREACH (scale_points, i, points)
        {
            const auto* point = lilv_scale_points_get (points, i);
            labels[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
        }
        lilv_scale_points_free (points);
        // GStreamer makes a port with scale points an enumeration of just those values, and
        // the crossover could then be set to "ORIGINAL" alone.
        EXPECT_EQ (labels, (std::map<float, std::string> {}));
    }

    auto* latency = lilv_new_string (world.get(), "latency");
    const auto* latencyPort = lilv_plugin_get_port_by_symbol (plugin, latency);
    lilv_node_free (latency);
    ASSERT_NE (latencyPort, nullptr);
    EXPECT_TRUE (lilv_port_has_property (plugin, latencyPort, uri (LV2_CORE__reportsLatency)));
}

TEST_F (Lv2Turtle, CarriesTheProductVersion)
{
    const auto* plugin = lilv_plugin_get_uri (world.plugin());

    // Of two installed copies a host loads the one with the higher minor and micro version.
    const auto minor = get (plugin, LV2_CORE__minorVersion), micro = get (plugin, LV2_CORE__microVersion);
    ASSERT_TRUE (minor != nullptr && micro != nullptr);
    EXPECT_EQ (lilv_node_as_int (minor.get()), 0);
    EXPECT_EQ (lilv_node_as_int (micro.get()), 5);
}
