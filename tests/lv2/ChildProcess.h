#pragma once

// Programs the LV2 tests run beside themselves (lv2ls, lv2info, jalv, a JACK server), with
// their own environment and their output in a file.
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvane::lv2test
{
struct Outcome
{
    bool exited = false; // false: killed by a signal, or still running at the deadline
    int exitCode = -1;
    int signal = 0;
    std::string output; // standard output and standard error together
};

class ChildProcess
{
public:
    // Starts `arguments` (the program is looked up in PATH) with `environment` ("NAME=value"
    // entries) replacing or adding to the test's own.
    ChildProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const std::string& outputFile);
    ~ChildProcess(); // kills what still runs
    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool started() const { return pid > 0; }
    pid_t processId() const { return pid; }
    bool running();
    // Waits up to `seconds` for the program to end by itself.
    Outcome wait (double seconds);
    // Sends `signal` and waits up to `seconds` for the program to end.
    Outcome stop (int signal, double seconds);
    std::string output() const;

private:
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    std::string outputFile;
};

// Runs a program to its end (at most `seconds`) and returns what it did.
Outcome runToEnd (const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  double seconds = 30.0);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const std::string& path() const { return folder; }

private:
    std::string folder;
};
} // namespace quorvane::lv2test
