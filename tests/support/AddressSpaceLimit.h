#pragma once

// Caps the test process's address space a little above what it already uses, for as long as it
// lives. A hostile state that talks the framework into asking for gigabytes then fails at once
// in the test, as it would in a host with less memory than this machine, instead of running the
// shared machine out of memory. Linux only (it reads /proc); elsewhere it does nothing.
#if defined(__linux__)
 #include <cstdio>
 #include <sys/resource.h>
 #include <unistd.h>
#endif

namespace quorvane::testing
{
#if defined(__linux__)
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit (rlim_t headroomBytes = rlim_t { 1 } << 30)
    {
        getrlimit (RLIMIT_AS, &previous);
        unsigned long pages = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        if (pages == 0)
            return;
        auto limited = previous;
        limited.rlim_cur = static_cast<rlim_t> (pages) * static_cast<rlim_t> (sysconf (_SC_PAGESIZE)) + headroomBytes;
        if (previous.rlim_cur != RLIM_INFINITY && previous.rlim_cur <= limited.rlim_cur)
            return;
        active = setrlimit (RLIMIT_AS, &limited) == 0;
    }

    ~AddressSpaceLimit()
    {
        if (active)
            setrlimit (RLIMIT_AS, &previous);
    }

    AddressSpaceLimit (const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator= (const AddressSpaceLimit&) = delete;

private:
    rlimit previous {};
    bool active = false;
};
#else
class AddressSpaceLimit
{
public:
    AddressSpaceLimit() {}
    AddressSpaceLimit (const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator= (const AddressSpaceLimit&) = delete;
};
#endif
} // namespace quorvane::testing
