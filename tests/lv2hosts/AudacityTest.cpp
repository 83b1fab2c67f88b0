// Audacity 3.2 driven through its scripting pipe (mod-script-pipe) on the virtual display: a
// fresh configuration with the module enabled and 32-bit float WAV export, the programme
// imported, the effect applied by its command, the result exported and held against the VST3's
// render. Audacity 3.2 ignores the parameters a command gives an LV2 effect and applies the
// effect's current settings (its issue 3821), so the settings go into the configuration, as
// the effect's dialog would leave them.
#include "HostRun.h"
#include "PublishedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace quorvane::lv2hosts;
using quorvane::lv2test::ChildProcess;
using quorvane::lv2test::TemporaryFolder;
using Clock = std::chrono::steady_clock;

// Where Debian's audacity package puts the module.
const std::string scriptModule = "/usr/lib/audacity/modules/mod-script-pipe.so";

// Audacity loads a module only when its configuration names the module's file with the file's
// time of change as Audacity itself reads it (local time, to the second); on any difference it
// takes the module for a new one and leaves it out without a word, and the pipe never opens.
struct ModuleRecord
{
    std::string path, time;
};

ModuleRecord installedModule()
{
    struct stat info
    {};
    if (stat (scriptModule.c_str(), &info) != 0)
        return {};
    std::tm local {};
    localtime_r (&info.st_mtime, &local);
    char text[32] {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return { scriptModule, text };
}

// What a start of Audacity recorded of the module, when it wrote its configuration: the path
// and time it will compare with at the next start, whatever our reading of them.
ModuleRecord recordedModule (const std::string& home, ModuleRecord fallback)
{
    std::ifstream file { home + "/.config/audacity/audacity.cfg" };
    std::string section;
    for (std::string line; std::getline (file, line);)
    {
        if (line.rfind ("[", 0) == 0)
            section = line;
        else if (line.rfind ("mod-script-pipe=", 0) == 0 && section == "[ModulePath]")
            fallback.path = line.substr (16);
        else if (line.rfind ("mod-script-pipe=", 0) == 0 && section == "[ModuleDateTime]")
            fallback.time = line.substr (16);
    }
    return fallback;
}

void writeConfiguration (const std::string& home, const std::string& temporary, const ModuleRecord& module)
{
    const auto folder = home + "/.config/audacity";
    std::filesystem::create_directories (folder);
    std::filesystem::create_directories (temporary);
    // Without PrefsVersion Audacity takes the file for an old one and resets it. WAV_10000 is
    // the WAV export's sample format: 6, 32-bit float.
    std::ofstream { folder + "/audacity.cfg" } << "PrefsVersion=1.1.1r1\n"
                                                  "[GUI]\nShowSplashScreen=0\n"
                                                  "[Version]\nMajor=3\nMinor=2\nMicro=4\n"
                                                  "[Module]\nmod-script-pipe=1\n"
                                                  "[ModulePath]\nmod-script-pipe="
                                               << module.path << "\n[ModuleDateTime]\nmod-script-pipe=" << module.time
                                               << "\n[Directories]\nTempDir=" << temporary
                                               << "\n[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n";
}

std::string base64 (const std::string& bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = (group << 8) | (i + j < bytes.size() ? static_cast<unsigned char> (bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j)
            text += i + j <= bytes.size() ? digits[(group >> (18 - 6 * j)) & 63] : '=';
    }
    return text;
}

// The effect's settings as Audacity keeps them: under its family, maker and name, each control
// port under its name with '_' for spaces; "Initialized" or it starts again from the defaults.
void writeEffectSettings (const std::string& home, const Settings& settings)
{
    std::string values;
    for (const auto& parameter : quorvane::lv2test::publishedParameters)
    {
        auto value = parameter.defaultValue;
        for (const auto& s : settings.values)
            if (std::string_view { s.id } == parameter.id)
                value = s.plainValue;
        std::string name = parameter.label;
        std::replace (name.begin(), name.end(), ' ', '_');
        values += (values.empty() ? "" : " ") + name + "=\"" + number (value) + "\"";
    }
    auto group = "pluginsettings/base64\\:" + base64 ("Effect_LV2_" QUORVANE_COMPANY_NAME "_" QUORVANE_PRODUCT_NAME);
    for (std::size_t at = group.find ('='); at != std::string::npos; at = group.find ('=', at + 2))
        group.insert (at, "\\");
    std::ofstream { home + "/.config/audacity/pluginsettings.cfg" } << "pluginsettingsversion=1.0\n[pluginsettings]\n["
                                                                    << group << "/private/CurrentSettings]\nParameters=" << values << "\n["
                                                                    << group << "/private/FactoryDefaults]\nInitialized=1\n";
}

std::string pipeName (const char* direction) { return "/tmp/audacity_script_pipe." + std::string { direction } + "." + std::to_string (getuid()); }

bool fileMentions (const std::string& path, const std::string& text)
{
    std::ifstream file { path };
    const std::string content { std::istreambuf_iterator<char> { file }, std::istreambuf_iterator<char> {} };
    return content.find (text) != std::string::npos;
}

// The client end of the scripting pipe. Every wait has a deadline, so an Audacity that stops
// answering fails the test instead of stalling it.
class ScriptPipe
{
public:
    ~ScriptPipe()
    {
        for (const int fd : { toAudacity, fromAudacity })
            if (fd >= 0)
                close (fd);
    }

    bool connect (double seconds)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double> (seconds);
        // Audacity opens its reading end first and then its writing end, each waiting for the
        // other side: our reading end goes first, without waiting, so both opens pair up.
        while (Clock::now() < deadline && (fromAudacity < 0 || toAudacity < 0))
        {
            if (fromAudacity < 0)
                fromAudacity = open (pipeName ("from").c_str(), O_RDONLY | O_NONBLOCK);
            if (fromAudacity >= 0 && toAudacity < 0)
                toAudacity = open (pipeName ("to").c_str(), O_WRONLY | O_NONBLOCK);
            if (toAudacity < 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return toAudacity >= 0 && fromAudacity >= 0;
    }

    // Sends one command and returns Audacity's answer, which ends with "BatchCommand finished:
    // OK" (or Failed) and an empty line; empty when none came in time.
    std::string send (const std::string& command, double seconds)
    {
        const auto line = command + "\n";
        if (write (toAudacity, line.data(), line.size()) != static_cast<ssize_t> (line.size()))
            return {};
        const auto deadline = Clock::now() + std::chrono::duration<double> (seconds);
        std::string answer;
        while (Clock::now() < deadline)
        {
            if (const auto end = answer.find ("BatchCommand finished: "); end != std::string::npos
                                                                          && answer.find ("\n\n", end) != std::string::npos)
                return answer;
            pollfd readable { fromAudacity, POLLIN, 0 };
            if (poll (&readable, 1, 100) <= 0 || (readable.revents & POLLIN) == 0)
                continue;
            char buffer[4096];
            const auto got = read (fromAudacity, buffer, sizeof (buffer));
            if (got > 0)
                answer.append (buffer, static_cast<std::size_t> (got));
        }
        return {};
    }

private:
    int toAudacity = -1, fromAudacity = -1;
};

// xwininfo lists a top-level window as: 0x200119 "Audacity": ("audacity" "Audacity") ...
bool projectWindowShown()
{
    return quorvane::lv2test::runToEnd ({ "xwininfo", "-root", "-children" }, {}, 10.0).output.find ("\"Audacity\": (\"audacity\" \"Audacity\")")
        != std::string::npos;
}

// Audacity on the virtual display with the test's own home. An Audacity that was killed leaves
// its unsaved project listed in the configuration and its files in the temporary folder, and
// the next start would open the crash-recovery dialog over the project window, where it waits
// for a click while the pipe stays silent: every start begins from the fresh configuration and
// an empty temporary folder (the plug-in registry and the effect's settings are files of their
// own and stay).
std::unique_ptr<ChildProcess> startAudacity (const TemporaryFolder& work, const ModuleRecord& module, const std::string& log)
{
    std::filesystem::remove_all (work.path() + "/temporary");
    writeConfiguration (work.path() + "/home", work.path() + "/temporary", module);
    for (const auto* direction : { "to", "from" })
        unlink (pipeName (direction).c_str()); // left by an Audacity that was killed
    return std::make_unique<ChildProcess> (std::vector<std::string> { "audacity" },
                                           std::vector<std::string> { lv2PathSetting(), "HOME=" + work.path() + "/home", "NO_AT_BRIDGE=1",
                                                                      "GDK_BACKEND=x11" },
                                           work.path() + "/" + log);
}

// With nothing changed Audacity ends on SIGTERM and writes its configuration; a changed
// project would make it ask whether to save it, and nothing here needs saving.
void stopAudacity (ChildProcess& audacity, int signal)
{
    audacity.stop (signal, 10.0);
    audacity.stop (SIGKILL, 10.0);
    for (const auto* direction : { "to", "from" })
        unlink (pipeName (direction).c_str());
}
} // namespace

TEST (Audacity, AppliesTheEffectLikeTheVst3)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (scripts/test.sh starts a virtual one)";
    ASSERT_TRUE (installed ("audacity", "audacity"));
    auto module = installedModule();
    ASSERT_FALSE (module.time.empty()) << scriptModule << " is missing (Debian package audacity)";

    const TemporaryFolder work;
    const auto registry = work.path() + "/home/.config/audacity/pluginregistry.cfg";

    // A first start finds the new plug-ins and registers them. The scripting pipe of that first
    // start does not answer its first client (Audacity 3.2.4), so the commands go to a second.
    {
        const auto audacity = startAudacity (work, module, "first-start.log");
        const auto deadline = Clock::now() + std::chrono::seconds (30);
        while (Clock::now() < deadline && audacity->running() && ! fileMentions (registry, pluginUri()))
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        stopAudacity (*audacity, SIGTERM);
        ASSERT_TRUE (fileMentions (registry, pluginUri())) << "Audacity did not register the plug-in:\n"
                                                           << audacity->output();
        module = recordedModule (work.path() + "/home", module);
    }

    const auto& settings = settingsTable().front();
    writeEffectSettings (work.path() + "/home", settings);
    const auto input = programmeFile (work.path());
    const auto output = work.path() + "/audacity.wav";
    const std::string import = "Import2: Filename=\"" + input + "\"";

    // A command that arrives before the project window is up gets half an answer and stalls
    // the pipe for good, so the first one waits for the window and a while more. Even then the
    // first command stalled in about one start of fifteen: such a start is ended and made again.
    std::unique_ptr<ChildProcess> audacity;
    std::unique_ptr<ScriptPipe> pipe;
    std::string starts; // what each start that failed showed
    for (int start = 0; start < 3 && pipe == nullptr; ++start)
    {
        if (audacity != nullptr)
            stopAudacity (*audacity, SIGKILL);
        audacity = startAudacity (work, module, "audacity-" + std::to_string (start) + ".log");
        const auto deadline = Clock::now() + std::chrono::seconds (30);
        while (Clock::now() < deadline && audacity->running() && ! projectWindowShown())
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        ASSERT_TRUE (projectWindowShown()) << "Audacity showed no project window:\n"
                                           << audacity->output();
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        // Under load the pipe now and then stays shut altogether: that start is made again too.
        auto connected = std::make_unique<ScriptPipe>();
        if (! connected->connect (20.0))
            starts += "start " + std::to_string (start + 1) + ": the pipe did not open ("
                    + (std::filesystem::exists (pipeName ("to")) ? "it exists" : "the module made none, with " + module.path + " at " + module.time)
                    + ")\n";
        else if (connected->send (import, 10.0).find ("BatchCommand finished: OK") == std::string::npos)
            starts += "start " + std::to_string (start + 1) + ": no answer to the import\n";
        else
            pipe = std::move (connected);
        if (pipe == nullptr)
            starts += quorvane::lv2test::runToEnd ({ "xwininfo", "-root", "-children" }, {}, 10.0).output;
    }
    ASSERT_NE (pipe, nullptr) << import << ": in three starts\n"
                              << starts << audacity->output();

    for (const auto& command : { std::string { "SelectAll:" }, std::string { QUORVANE_PRODUCT_NAME ":" },
                                 "Export2: Filename=\"" + output + "\" NumChannels=2" })
    {
        const auto answer = pipe->send (command, 30.0);
        ASSERT_NE (answer.find ("BatchCommand finished: OK"), std::string::npos)
            << command << ": " << (answer.empty() ? "no answer in time" : answer) << "\n"
            << audacity->output();
    }
    stopAudacity (*audacity, SIGKILL);

    const auto reference = renderReference (settings);
    ASSERT_FALSE (reference.left.empty()) << "the VST3 bundle gave no reference";
    float largest = 0.0f;
    EXPECT_TRUE (matches (output, reference, largest)) << "Audacity's export";
    std::printf ("Audacity, %s: largest difference %g\n", settings.what, static_cast<double> (largest));
}
