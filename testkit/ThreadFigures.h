#pragma once

// What each thread of this process has spent so far, from /proc/self/task (Linux): its name, its
// CPU time and its wake-ups (voluntary and involuntary context switches). Two readings apart give
// what each thread did in between, which is how an idle host is measured.
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace quorvane::testkit
{
struct ThreadFigures
{
    std::string name;
    double cpuSeconds = 0.0;
    long long wakeUps = 0;
};

// Every thread of this process by its ID. A thread that ends while it is read is left out.
inline std::map<int, ThreadFigures> threadsNow()
{
    std::map<int, ThreadFigures> threads;
    DIR* tasks = opendir ("/proc/self/task");
    if (tasks == nullptr)
        return threads;
    const double ticks = static_cast<double> (sysconf (_SC_CLK_TCK));
    while (const auto* entry = readdir (tasks))
    {
        const std::string id = entry->d_name;
        if (id.find_first_not_of ("0123456789") != std::string::npos)
            continue;
        const std::string folder = "/proc/self/task/" + id + "/";
        ThreadFigures figures;
        std::ifstream comm (folder + "comm");
        std::getline (comm, figures.name);
        // utime and stime are the 14th and 15th fields, the 12th and 13th after the name in
        // parentheses (which may hold spaces).
        std::ifstream statFile (folder + "stat");
        std::string stat;
        std::getline (statFile, stat);
        const auto nameEnd = stat.rfind (')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields (stat.substr (nameEnd + 1));
        std::string field;
        double userTicks = 0.0, systemTicks = 0.0;
        for (int index = 0; index < 13 && fields >> field; ++index)
        {
            if (index == 11)
                userTicks = std::stod (field);
            if (index == 12)
                systemTicks = std::stod (field);
        }
        figures.cpuSeconds = (userTicks + systemTicks) / ticks;
        std::ifstream status (folder + "status");
        for (std::string line; std::getline (status, line);)
            for (const char* key : { "voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:" })
                if (line.rfind (key, 0) == 0)
                    figures.wakeUps += std::stoll (line.substr (std::string (key).size()));
        threads[std::stoi (id)] = figures;
    }
    closedir (tasks);
    return threads;
}
} // namespace quorvane::testkit
