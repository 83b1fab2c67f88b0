// The hosts that render a file through an LV2 plug-in from the command line: lv2file, GStreamer's
// lv2 element in gst-launch-1.0 and ffmpeg's lv2 filter. Each renders the programme with the
// settings table on the plug-in's control ports, and each output must be the VST3's render.
#include "HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>

namespace
{
using namespace quorvane::lv2hosts;
using quorvane::lv2test::runToEnd;
using quorvane::lv2test::TemporaryFolder;

struct FileHost
{
    const char* name;
    const char* program;
    const char* package;
    std::function<std::vector<std::string> (const std::string& in, const std::string& out, const Settings&)> command;
    std::vector<std::string> environment; // beside LV2_PATH
};

// GStreamer names the element after the URI without its scheme, everything but letters, digits,
// '-' and '+' turned into '-'; a property after the port symbol with '_' as '-'.
std::string gstreamerName (std::string text)
{
    if (const auto scheme = text.find ("://"); scheme != std::string::npos)
        text.erase (0, scheme + 3);
    for (auto& c : text)
        if (! std::isalnum (static_cast<unsigned char> (c)) && c != '-' && c != '+')
            c = '-';
    return text;
}

std::vector<std::string> lv2file (const std::string& in, const std::string& out, const Settings& settings)
{
    // Without --ignore-clipping lv2file clips its output to ±1, which a float file need not be.
    std::vector<std::string> command { "lv2file", "--ignore-clipping", "-i", in, "-o", out };
    for (const auto& s : settings.values)
        command.insert (command.end(), { "-p", std::string { s.id } + ":" + number (s.plainValue) });
    command.push_back (pluginUri());
    return command;
}

std::vector<std::string> gstLaunch (const std::string& in, const std::string& out, const Settings& settings)
{
    std::vector<std::string> command { "gst-launch-1.0", "-q", "filesrc", "location=" + in, "!", "wavparse", "!", "audioconvert",
                                       "!", gstreamerName (pluginUri()) };
    for (const auto& s : settings.values)
    {
        std::string property = s.id;
        std::replace (property.begin(), property.end(), '_', '-');
        command.push_back (property + "=" + (property == "rainbow" ? (s.plainValue >= 0.5f ? "true" : "false") : number (s.plainValue)));
    }
    command.insert (command.end(), { "!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink", "location=" + out });
    return command;
}

std::vector<std::string> ffmpeg (const std::string& in, const std::string& out, const Settings& settings)
{
    // The filter's options are separated by ':', so the URI's colon is escaped for the graph's
    // parser and once more for the option's.
    auto uri = pluginUri();
    uri.replace (uri.find (':'), 1, "\\\\:");
    std::string controls;
    for (const auto& s : settings.values)
        controls += (controls.empty() ? "" : "|") + std::string { s.id } + "=" + number (s.plainValue);
    return { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in, "-af", "lv2=p=" + uri + ":c=" + controls, "-c:a", "pcm_f32le", out };
}

void PrintTo (const FileHost& host, std::ostream* out) { *out << host.name; }

class FileHosts : public ::testing::TestWithParam<FileHost>
{
};

TEST_P (FileHosts, RenderLikeTheVst3)
{
    const auto& host = GetParam();
    ASSERT_TRUE (installed (host.program, host.package));
    const TemporaryFolder work;
    ASSERT_FALSE (work.path().empty());
    const auto input = programmeFile (work.path());

    auto environment = host.environment;
    for (auto& entry : environment)
        if (const auto at = entry.find ("{work}"); at != std::string::npos)
            entry.replace (at, 6, work.path());
    environment.push_back (lv2PathSetting());

    for (std::size_t row = 0; row < settingsTable().size(); ++row)
    {
        const auto& settings = settingsTable()[row];
        SCOPED_TRACE (settings.what);
        const auto reference = renderReference (settings);
        ASSERT_FALSE (reference.left.empty()) << "the VST3 bundle gave no reference";

        const auto output = work.path() + "/" + host.name + "-" + std::to_string (row) + ".wav";
        const auto started = std::chrono::steady_clock::now();
        const auto ran = runToEnd (host.command (input, output, settings), environment, 60.0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE (ran.exited && ran.exitCode == 0) << host.name << ": " << describe (ran);

        float largest = 0.0f;
        EXPECT_TRUE (matches (output, reference, largest)) << host.name << "'s output";
        RecordProperty (std::string { "largest_difference_" } + std::to_string (row), number (largest));
        std::printf ("%s, %s: largest difference %g, %.2f s\n", host.name, settings.what, static_cast<double> (largest), took.count());
    }
}

// GStreamer keeps what it learnt of its plug-ins in a registry; one of the test's own makes it
// look at this LV2_PATH afresh.
INSTANTIATE_TEST_SUITE_P (Debian, FileHosts,
                          ::testing::Values (FileHost { "lv2file", "lv2file", "lv2file", lv2file, {} },
                                             FileHost { "gstreamer", "gst-launch-1.0", "gstreamer1.0-tools, gstreamer1.0-plugins-bad", gstLaunch, { "GST_REGISTRY={work}/gstreamer-registry.bin" } },
                                             FileHost { "ffmpeg", "ffmpeg", "ffmpeg", ffmpeg, {} }),
                          [] (const auto& row) { return std::string { row.param.name }; });
} // namespace
