/*
 * Starts a program with posix_spawnp, sends its output to a file and collects its exit status by
 * polling. Only running() calls waitpid, and it keeps the status in the object; wait() and stop()
 * go through it and then build an Outcome from that status and the file's contents. runToEnd()
 * combines the steps for a single run, with a TemporaryFolder to hold the output file.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvane::lv2test
{
namespace
{
// Drops inherited entries whose name is overridden before appending the overrides, so no name
// appears twice: A=1 and B=2 with the override A=3 gives B=2, A=3.
std::vector<std::string> mergedEnvironment (const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string existing { *entry };
        bool replaced = false;
        for (const auto& o : overrides)
            replaced = replaced || nameOf (o) == nameOf (existing);
        if (! replaced)
            merged.push_back (existing);
    }
    merged.insert (merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers lead into `strings`, which must outlive them unchanged. The closing null marks the
// end of the list for the spawn call.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

ChildProcess::ChildProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                            const std::string& file)
    : outputFile (file)
{
    auto argumentStrings = arguments;
    auto environmentStrings = mergedEnvironment (environment);
    auto argv = pointersTo (argumentStrings);
    auto envp = pointersTo (environmentStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so standard output is already the file here.
    // Sharing one open file also shares its write position, so neither stream overwrites the
    // other.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

ChildProcess::~ChildProcess()
{
    if (running())
        stop (SIGKILL, 5.0);
}

bool ChildProcess::running()
{
    // A child can be reaped only once, and its pid may then be reused; this check keeps later
    // calls from waiting for or signalling another process.
    if (pid <= 0 || reaped)
        return false;
    if (waitpid (pid, &status, WNOHANG) == pid)
        reaped = true;
    return ! reaped;
}

Outcome ChildProcess::wait (double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    Outcome outcome;
    outcome.output = output();
    if (reaped)
    {
        outcome.exited = WIFEXITED (status);
        outcome.exitCode = outcome.exited ? WEXITSTATUS (status) : -1;
        outcome.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    }
    return outcome;
}

Outcome ChildProcess::stop (int signal, double seconds)
{
    if (running())
        kill (pid, signal);
    return wait (seconds);
}

std::string ChildProcess::output() const
{
    std::ifstream file { outputFile };
    return { std::istreambuf_iterator<char> { file }, std::istreambuf_iterator<char> {} };
}

Outcome runToEnd (const std::vector<std::string>& arguments, const std::vector<std::string>& environment, double seconds)
{
    // Declared before the child so that it is destroyed after it: the output file's folder
    // outlasts the process.
    const TemporaryFolder folder;
    ChildProcess child { arguments, environment, folder.path() + "/output" };
    if (! child.started())
        return {};
    auto outcome = child.wait (seconds);
    // Neither exited nor signalled means the deadline passed. The outcome was taken before this
    // kill, so a timeout is reported with signal 0, not SIGKILL.
    if (! outcome.exited && outcome.signal == 0)
        child.stop (SIGKILL, 5.0);
    return outcome;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards. On failure
    // `folder` stays empty and the destructor removes nothing.
    auto pattern = (std::filesystem::temp_directory_path() / "quorvane-lv2-XXXXXX").string();
    if (mkdtemp (pattern.data()) != nullptr)
        folder = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    if (! folder.empty())
        std::filesystem::remove_all (folder, ignored);
}
} // namespace quorvane::lv2test
