#pragma once

// This executable replaces the C++ allocation operators in every form, the C allocation
// functions and the mutex lock calls, and exports them, so that a plug-in it loads binds its own
// calls to these replacements as well. They count what one thread does while a CountingScope is
// open on it, and forward everything to glibc.
//
// A call counts as the plug-in's when the plug-in's code is on the stack: the host had called
// into the plug-in, and the call happened on the way (in the plug-in's own code, the framework
// compiled into it, or a library it called). Every other call is the host's own.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::audiothread
{
// The address range of one loaded shared object.
class LoadedCode
{
public:
    explicit LoadedCode (const void* addressInside);
    bool contains (const void* address) const noexcept;
    bool isKnown() const noexcept { return end > begin; }

private:
    std::uintptr_t begin = 0, end = 0;
};

struct Counts
{
    long allocations = 0;   // operator new and new[] in every form, malloc, calloc, realloc, the aligned forms
    long deallocations = 0; // operator delete and delete[] in every form, free, of memory that exists
    long locks = 0;         // pthread_mutex_lock and pthread_mutex_trylock

    Counts& operator+= (const Counts&) noexcept;
};

struct Tally
{
    Counts plugIn;
    Counts host;

    // Call stacks of the plug-in's first calls of each sort, for the message of a failing test.
    struct Trace
    {
        static constexpr int maximumDepth = 48;
        const char* what = nullptr;
        std::array<void*, maximumDepth> frames {};
        int depth = 0;

        // Whether the call went through the exported function of that name on its way.
        bool passesThrough (const char* exportedFunction) const;
    };
    struct Traces
    {
        std::array<Trace, 4> calls {};
        int count = 0;
    };
    Traces allocationTraces; // allocations and deallocations
    Traces lockTraces;

    // The counts and the traced call stacks. Allocates: call it with no scope open.
    std::string describe() const;
};

// Counts this thread's calls into `tally` while it lives, telling the plug-in's from the host's
// by `plugIn`. Scopes do not nest.
class CountingScope
{
public:
    CountingScope (Tally&, const LoadedCode& plugIn) noexcept;
    ~CountingScope();

    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;
};

// The names among `importedNames` that belong to an allocation or mutex function of the C
// library or the C++ runtime but would not reach this executable's counting replacements through
// the dynamic loader's global lookup, the lookup that binds a loaded plug-in's references.
std::vector<std::string> importsThatEscapeTheCount (const std::vector<std::string>& importedNames);

// The undefined dynamic symbols of an ELF shared object: what it takes from other objects.
std::vector<std::string> importedSymbols (const std::string& sharedObjectPath);
} // namespace quorvane::audiothread
