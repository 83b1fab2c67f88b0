// jalv's console on a JACK server with its dummy driver: a click on the left input only, the
// output recorded by jack_rec, and a control set by typing at jalv's prompt while it plays.
#include "HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace quorvane::lv2hosts;
using quorvane::lv2test::ChildProcess;
using quorvane::lv2test::runToEnd;
using quorvane::lv2test::TemporaryFolder;

void pause (double seconds) { std::this_thread::sleep_for (std::chrono::duration<double> (seconds)); }

bool waitFor (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pause (0.1);
    }
    return true;
}

double energy (const std::vector<float>& channel, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < std::min (to, channel.size()); ++i)
        sum += static_cast<double> (channel[i]) * static_cast<double> (channel[i]);
    return sum;
}
} // namespace

TEST (JalvConsole, SetAtThePromptChangesTheOutputWhilePlaying)
{
    for (const auto& [program, package] : { std::pair { "jalv", "jalv" }, { "jackd", "jackd2" }, { "jack_rec", "jackd2" } })
        ASSERT_TRUE (installed (program, package));

    const TemporaryFolder work;
    const auto server = "quorvane-hosts-" + std::to_string (getpid());
    const auto client = "quorvane" + std::to_string (getpid());
    std::vector<std::string> environment { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1" };
    ChildProcess jack { { "jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" }, environment, work.path() + "/jackd.log" };
    const auto ports = [&] { return runToEnd ({ "jack_lsp" }, environment, 10.0); };
    ASSERT_TRUE (waitFor ([&] { return ports().exitCode == 0; }, 10.0)) << jack.output();

    // jalv reads its commands from standard input: a pipe the test keeps open for writing.
    const auto prompt = work.path() + "/prompt";
    ASSERT_EQ (mkfifo (prompt.c_str(), 0600), 0);
    const int typing = open (prompt.c_str(), O_RDWR);
    ASSERT_GE (typing, 0);
    environment.push_back (lv2PathSetting());
    ChildProcess jalv { { "sh", "-c", "exec jalv -n \"$1\" -x \"$2\" < \"$0\"", prompt, client, pluginUri() }, environment, work.path() + "/jalv.log" };
    ASSERT_TRUE (waitFor ([&] { return ports().output.find (client + ":out_right") != std::string::npos; }, 15.0))
        << "jalv did not show its ports:\n"
        << jalv.output();

    // Clicks five times a second on the left only: at the defaults the plug-in is transparent,
    // so the right output stays silent.
    ChildProcess metronome { { "jack_metro", "-n", client + "-metro", "-b", "300", "-D", "30", "-f", "440" }, environment, work.path() + "/metro.log" };
    const auto clicks = client + "-metro:300_bpm";
    ASSERT_TRUE (waitFor ([&] { return ports().output.find (clicks) != std::string::npos; }, 10.0)) << metronome.output();
    ASSERT_EQ (runToEnd ({ "jack_connect", clicks, client + ":in_left" }, environment, 10.0).exitCode, 0);

    const auto recording = work.path() + "/recorded.wav";
    constexpr double recordedSeconds = 4.0;
    ChildProcess recorder { { "jack_rec", "-f", recording, "-d", number (static_cast<float> (recordedSeconds)), client + ":out_left",
                              client + ":out_right" },
                            environment,
                            work.path() + "/jack_rec.log" };
    pause (2.0);
    const std::string command = "set orvalume 70\n";
    ASSERT_EQ (write (typing, command.data(), command.size()), static_cast<ssize_t> (command.size()));
    const auto recorded = recorder.wait (recordedSeconds + 10.0);
    close (typing);
    jalv.stop (SIGTERM, 10.0);
    metronome.stop (SIGTERM, 5.0);
    jack.stop (SIGTERM, 10.0);
    ASSERT_TRUE (recorded.exited && recorded.exitCode == 0) << "jack_rec: " << describe (recorded);

    std::string problem;
    const auto output = readWave (recording, problem);
    ASSERT_TRUE (problem.empty()) << problem;
    ASSERT_GE (output.size(), static_cast<std::size_t> (3.5 * sampleRate));
    // The first and the last half second: before the command and well after it, whenever
    // jack_rec began.
    const auto half = static_cast<std::size_t> (0.5 * sampleRate);
    const auto end = output.size();
    EXPECT_GT (energy (output.left, 0, half), 0.0) << "no clicks reached the plug-in";
    EXPECT_EQ (energy (output.right, 0, half), 0.0) << "not transparent at the defaults";
    EXPECT_GT (energy (output.right, end - half, end), 0.01 * energy (output.left, end - half, end))
        << "the macro set at jalv's prompt did not reach the sound:\n"
        << jalv.output();
}
