/*
 * Puts counting versions in place of the allocation operators, the C allocation functions and two
 * mutex calls, and finds out whether a shared object's imports would reach them. A replacement
 * passes through a helper that does the real work in glibc and reports to count, which does
 * nothing until a CountingScope has set the thread's tally. With a tally set, count walks the
 * stack, compares the frames with the plug-in's address range, and adds to either the plug-in's or
 * the host's totals. The ELF reader lists undefined symbols by name, and importsThatEscapeTheCount
 * takes such a list and looks the allocator names up as the loader would.
 */
#include "CountedCalls.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

// glibc's own allocator under its public names, which this file takes over.
extern "C"
{
// The replacements below call these entry points and not malloc or free. Going through the public
// names would lead back into the replacements, so malloc would call itself without end and one
// operator new would be counted twice.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
}

namespace quorvane::audiothread
{
namespace
{
// Both pointers are borrowed from the open CountingScope. A null tally means that no scope is open
// on this thread, and plugIn is read only after that check.
struct ActiveScope
{
    Tally* tally = nullptr;
    const LoadedCode* plugIn = nullptr;
};
thread_local ActiveScope counting;
// Walking the stack may allocate in the unwinder; such calls are the count's own, not the thread's.
thread_local bool walkingTheStack = false;

// The unwinder loads itself on first use, which allocates: do that now, not while counting.
[[maybe_unused]] const int unwinderLoaded = [] {
    void* frame = nullptr;
    // One frame is enough to make the unwinder load. This runs as a static initialiser, and the
    // result is kept only so that there is a variable to initialise.
    return backtrace (&frame, 1);
}();

// The counter is a pointer to a member of Counts, so the same code serves all three totals and
// applies to whichever side, plug-in or host, the stack walk selects.
void count (long Counts::*counter, const char* what) noexcept
{
    auto* tally = counting.tally;
    if (tally == nullptr || walkingTheStack)
        return;

    // Set before backtrace, because an allocation or lock inside the walk re-enters this function
    // on the same thread and would otherwise walk again without end. The flag is thread-local, so
    // other threads go on counting meanwhile.
    walkingTheStack = true;
    // The trace lives on the stack with a fixed array of frames, so recording a call needs no heap
    // memory of its own.
    Tally::Trace trace;
    trace.what = what;
    trace.depth = backtrace (trace.frames.data(), Tally::Trace::maximumDepth);
    const auto* frames = trace.frames.data();
    // One matching frame is enough, however many library frames lie between it and the allocation.
    // Only the innermost 48 frames are captured, so the decision rests on those.
    const bool plugInOnTheStack = std::any_of (frames, frames + trace.depth,
                                               [] (void* frame) { return counting.plugIn->contains (frame); });
    // Not `++((a ? b : c).*counter)`: GCC 12 increments a temporary copy there.
    auto& counts = plugInOnTheStack ? tally->plugIn : tally->host;
    ++(counts.*counter);
    // Allocations and deallocations share one set of traces, while locks have their own, so a
    // burst of allocations cannot use up the room for lock traces.
    auto& traces = counter == &Counts::locks ? tally->lockTraces : tally->allocationTraces;
    // Host calls are counted but not traced. With room for four traces, the fifth plug-in call
    // finds count at 4, fails the test 4 < 4 and only raises the total.
    if (plugInOnTheStack && traces.count < static_cast<int> (traces.calls.size()))
        traces.calls[static_cast<size_t> (traces.count++)] = trace;
    walkingTheStack = false;
}

// The memory is an argument, so the glibc call has already finished when the count is taken. A
// failed request arrives here as null and is counted like any other.
void* counted (const char* what, void* memory) noexcept
{
    count (&Counts::allocations, what);
    return memory;
}

// Kept apart from the allocation helpers so that the throwing and nothrow operators can share
// them: the throwing forms add this step, and the nothrow forms return the null as it is.
void* orThrow (void* memory)
{
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

// operator new must return a distinct pointer for size 0 as well.
void* newMemory (std::size_t size, const char* what) noexcept
{
    return counted (what, __libc_malloc (size == 0 ? 1 : size));
}

void* newAlignedMemory (std::size_t size, std::align_val_t alignment, const char* what) noexcept
{
    return counted (what, __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size));
}

void release (void* memory, const char* what) noexcept
{
    // Deleting or freeing null is allowed and releases nothing, so it returns before the count.
    if (memory == nullptr)
        return;
    count (&Counts::deallocations, what);
    __libc_free (memory);
}

using MutexCall = int (*) (pthread_mutex_t*);

// glibc's lock functions, looked up on first use: the C++ runtime may lock a mutex before this
// file's static initialisation has run.
int lockWith (std::atomic<MutexCall>& glibcCall, const char* name, pthread_mutex_t* mutex) noexcept
{
    count (&Counts::locks, name);
    auto call = glibcCall.load (std::memory_order_acquire);
    if (call == nullptr)
    {
        // RTLD_NEXT searches the objects after this one, so it finds glibc's function and not the
        // replacement that is calling. Threads that race here look up the same name and store the
        // same pointer, so no lock is needed, and taking one would lead back here.
        call = reinterpret_cast<MutexCall> (dlsym (RTLD_NEXT, name));
        glibcCall.store (call, std::memory_order_release);
    }
    return call (mutex);
}

// Each function has its own cached pointer. The constructor is constexpr, so the null is in place
// before any dynamic initialiser can lock a mutex.
std::atomic<MutexCall> glibcLock { nullptr };
std::atomic<MutexCall> glibcTryLock { nullptr };

// Every name under which this file counts calls, as the dynamic loader sees them.
const char* const countedNames[] = {
    "_Znwm",
    "_Znam",
    "_ZnwmRKSt9nothrow_t",
    "_ZnamRKSt9nothrow_t",
    "_ZnwmSt11align_val_t",
    "_ZnamSt11align_val_t",
    "_ZnwmSt11align_val_tRKSt9nothrow_t",
    "_ZnamSt11align_val_tRKSt9nothrow_t",
    "_ZdlPv",
    "_ZdaPv",
    "_ZdlPvRKSt9nothrow_t",
    "_ZdaPvRKSt9nothrow_t",
    "_ZdlPvm",
    "_ZdaPvm",
    "_ZdlPvSt11align_val_t",
    "_ZdaPvSt11align_val_t",
    "_ZdlPvSt11align_val_tRKSt9nothrow_t",
    "_ZdaPvSt11align_val_tRKSt9nothrow_t",
    "_ZdlPvmSt11align_val_t",
    "_ZdaPvmSt11align_val_t",
    "malloc",
    "calloc",
    "realloc",
    "free",
    "aligned_alloc",
    "posix_memalign",
    "memalign",
    "valloc",
    "pvalloc",
    "pthread_mutex_lock",
    "pthread_mutex_trylock",
};

bool isCounted (const std::string& name)
{
    return std::any_of (std::begin (countedNames), std::end (countedNames), [&] (const char* counted) { return name == counted; });
}

// The global operators new and delete in any form, by their mangled names.
bool isGlobalNewOrDelete (const std::string& name)
{
    // A prefix match also takes in forms missing from countedNames. For example, "_Znwj" begins
    // with "_Znw" but is not in the table, so importsThatEscapeTheCount reports it instead of
    // passing over it.
    for (const char* prefix : { "_Znw", "_Zna", "_Zdl", "_Zda" })
        if (name.rfind (prefix, 0) == 0)
            return true;
    return false;
}
} // namespace

// If no loaded object holds the address, begin and end both stay 0, so isKnown is false and
// contains rejects every address.
LoadedCode::LoadedCode (const void* addressInside)
{
    // The object whose loaded segments hold the address, from the lowest to the highest of them.
    struct Search
    {
        std::uintptr_t address;
        LoadedCode& code;
    } search { reinterpret_cast<std::uintptr_t> (addressInside), *this };
    // The callback must be a plain function pointer, so the lambda captures nothing and receives
    // the search through the data pointer. Returning 0 moves on to the next object, and returning
    // 1 ends the iteration.
    dl_iterate_phdr ([] (dl_phdr_info* object, size_t, void* data) {
        auto& [address, code] = *static_cast<Search*> (data);
        std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
        for (int i = 0; i < object->dlpi_phnum; ++i)
        {
            const auto& segment = object->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD)
                continue;
            // Segment addresses are relative to the object's load address. With a base of 0x7000
            // and segments at 0 (size 0x1000) and 0x2000 (size 0x500), the range is 0x7000 up to
            // but not including 0x9500, gaps between segments included.
            lowest = std::min<std::uintptr_t> (lowest, object->dlpi_addr + segment.p_vaddr);
            highest = std::max<std::uintptr_t> (highest, object->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        }
        // An object without a PT_LOAD segment keeps lowest at its maximum and highest at 0, so no
        // address passes this test.
        if (address < lowest || address >= highest)
            return 0;
        code.begin = lowest;
        code.end = highest;
        return 1;
    },
                     &search);
}

bool LoadedCode::contains (const void* address) const noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t> (address);
    return at >= begin && at < end;
}

Counts& Counts::operator+= (const Counts& other) noexcept
{
    allocations += other.allocations;
    deallocations += other.deallocations;
    locks += other.locks;
    return *this;
}

// Only the addresses are stored, so the tally and the LoadedCode must both outlive the scope.
CountingScope::CountingScope (Tally& tally, const LoadedCode& plugIn) noexcept { counting = { &tally, &plugIn }; }
// Clears the state of the thread it runs on, so a scope must end on the thread that opened it. It
// does not restore an earlier scope, which is why an inner one would end the outer one's counting.
CountingScope::~CountingScope() { counting = {}; }

bool Tally::Trace::passesThrough (const char* exportedFunction) const
{
    return std::any_of (frames.begin(), frames.begin() + depth, [&] (void* frame) {
        // dladdr gives the nearest dynamic symbol at or below the frame's address. It can find the
        // object but no symbol, which leaves dli_sname null, so that is checked before strcmp.
        Dl_info info {};
        return dladdr (frame, &info) != 0 && info.dli_sname != nullptr && std::strcmp (info.dli_sname, exportedFunction) == 0;
    });
}

std::string Tally::describe() const
{
    std::ostringstream text;
    text << "the plug-in: " << plugIn.allocations << " allocations, " << plugIn.deallocations << " deallocations, "
         << plugIn.locks << " locks; the host: " << host.allocations << " allocations, " << host.deallocations
         << " deallocations, " << host.locks << " locks";
    for (const auto* traces : { &allocationTraces, &lockTraces })
        for (int i = 0; i < traces->count; ++i)
        {
            const auto& trace = traces->calls[static_cast<size_t> (i)];
            text << "\n  " << trace.what << " from:";
            // backtrace_symbols returns a single malloc'd block that holds both the pointers and
            // the strings, so one free releases it all. If it returns null, the trace keeps its
            // heading and has no frames listed.
            if (auto** names = backtrace_symbols (trace.frames.data(), trace.depth))
            {
                for (int frame = 0; frame < trace.depth; ++frame)
                    text << "\n    " << names[frame];
                std::free (names);
            }
        }
    return text.str();
}

std::vector<std::string> importsThatEscapeTheCount (const std::vector<std::string>& importedNames)
{
    static const char* const cAllocators[] = { "malloc", "calloc", "realloc", "reallocarray", "free", "aligned_alloc",
                                               "posix_memalign", "memalign", "valloc", "pvalloc",
                                               "pthread_mutex_lock", "pthread_mutex_trylock" };
    // The function's own address serves to find the range of the object this code was linked into.
    const LoadedCode thisExecutable { reinterpret_cast<const void*> (&importsThatEscapeTheCount) };
    std::vector<std::string> escaping;
    for (const auto& name : importedNames)
    {
        const auto isAllocator = isGlobalNewOrDelete (name)
                              || std::any_of (std::begin (cAllocators), std::end (cAllocators),
                                              [&] (const char* allocator) { return name == allocator; });
        if (! isAllocator)
            continue;
        // A name is caught only if it is in the table and the global lookup lands inside this
        // executable. reallocarray is not in the table, so it is reported whenever it is imported,
        // and a name that dlsym cannot find gives null, which lies outside the range.
        if (! isCounted (name) || ! thisExecutable.contains (dlsym (RTLD_DEFAULT, name.c_str())))
            escaping.push_back (name);
    }
    return escaping;
}

// A file that cannot be opened gives no bytes, so the header read fails and the result is empty,
// the same as for a file that is not 64-bit ELF.
std::vector<std::string> importedSymbols (const std::string& sharedObjectPath)
{
    std::ifstream file (sharedObjectPath, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    const auto readAt = [&] (auto& into, std::size_t offset) {
        // Compares by subtraction because offset + sizeof (into) could wrap round for a huge
        // offset taken from the file. In a file of 100 bytes, a 64-byte read at offset 60 is
        // refused, since only 40 bytes remain.
        if (offset > bytes.size() || bytes.size() - offset < sizeof (into))
            return false;
        std::memcpy (&into, bytes.data() + offset, sizeof (into));
        return true;
    };

    Elf64_Ehdr header {};
    if (! readAt (header, 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};

    // Headers lie at a fixed stride: with e_shoff 1000 and e_shentsize 64, section 3 is read at
    // 1192. One that lies outside the file stays zeroed, so its type is not SHT_DYNSYM and the
    // loop below skips it.
    const auto section = [&] (std::size_t index) {
        Elf64_Shdr found {};
        readAt (found, header.e_shoff + index * header.e_shentsize);
        return found;
    };

    std::vector<std::string> names;
    for (std::size_t index = 0; index < header.e_shnum; ++index)
    {
        const auto symbols = section (index);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the index of the string table that holds its names.
        const auto strings = section (symbols.sh_link);
        // Steps through whole entries only: at 24 bytes each, a size of 72 gives offsets 0, 24 and
        // 48, and a partial entry at the end is ignored.
        for (std::size_t offset = 0; offset + sizeof (Elf64_Sym) <= symbols.sh_size; offset += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol {};
            if (! readAt (symbol, symbols.sh_offset + offset))
                break;
            const auto nameAt = strings.sh_offset + symbol.st_name;
            // SHN_UNDEF marks a symbol that is used here but defined elsewhere. The table's first
            // entry is undefined too but has no name, and the st_name test drops it. The copy
            // stops at the first null byte, at the latest at the terminator c_str adds after the
            // file's contents.
            if (symbol.st_shndx == SHN_UNDEF && symbol.st_name != 0 && nameAt < bytes.size())
                names.emplace_back (bytes.c_str() + nameAt);
        }
    }
    return names;
}
} // namespace quorvane::audiothread

using quorvane::audiothread::counted;
using quorvane::audiothread::newAlignedMemory;
using quorvane::audiothread::newMemory;
using quorvane::audiothread::orThrow;
using quorvane::audiothread::release;

void* operator new (std::size_t size) { return orThrow (newMemory (size, "operator new")); }
void* operator new[] (std::size_t size) { return orThrow (newMemory (size, "operator new[]")); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return newMemory (size, "operator new (nothrow)"); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return newMemory (size, "operator new[] (nothrow)"); }
void* operator new (std::size_t size, std::align_val_t alignment) { return orThrow (newAlignedMemory (size, alignment, "operator new (aligned)")); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return orThrow (newAlignedMemory (size, alignment, "operator new[] (aligned)")); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return newAlignedMemory (size, alignment, "operator new (aligned, nothrow)"); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return newAlignedMemory (size, alignment, "operator new[] (aligned, nothrow)"); }

void operator delete (void* memory) noexcept { release (memory, "operator delete"); }
void operator delete[] (void* memory) noexcept { release (memory, "operator delete[]"); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory, "operator delete (nothrow)"); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory, "operator delete[] (nothrow)"); }
// The size is ignored here and in the other sized forms, because glibc finds the block's size from
// the pointer.
void operator delete (void* memory, std::size_t) noexcept { release (memory, "operator delete (sized)"); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory, "operator delete[] (sized)"); }
// Aligned blocks come from __libc_memalign, and __libc_free takes them like ordinary ones, so the
// alignment is not needed.
void operator delete (void* memory, std::align_val_t) noexcept { release (memory, "operator delete (aligned)"); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory, "operator delete[] (aligned)"); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory, "operator delete (aligned, nothrow)"); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory, "operator delete[] (aligned, nothrow)"); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory, "operator delete (sized, aligned)"); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory, "operator delete[] (sized, aligned)"); }

extern "C"
{
void* malloc (std::size_t size) noexcept { return counted ("malloc", __libc_malloc (size)); }
void* calloc (std::size_t count, std::size_t size) noexcept { return counted ("calloc", __libc_calloc (count, size)); }
// Counts as one allocation whether or not the block moves, and no deallocation is counted for the
// old block.
void* realloc (void* memory, std::size_t size) noexcept { return counted ("realloc", __libc_realloc (memory, size)); }
void* memalign (std::size_t alignment, std::size_t size) noexcept { return counted ("memalign", __libc_memalign (alignment, size)); }
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return counted ("aligned_alloc", __libc_memalign (alignment, size)); }
void* valloc (std::size_t size) noexcept { return counted ("valloc", __libc_valloc (size)); }
void* pvalloc (std::size_t size) noexcept { return counted ("pvalloc", __libc_pvalloc (size)); }
void free (void* memory) noexcept { release (memory, "free"); }

int posix_memalign (void** memory, std::size_t alignment, std::size_t size) noexcept
{
    // The alignment must be a power of two no smaller than a pointer. 16 & 15 is 0 and passes,
    // while 24 & 23 is 16 and is refused. A refused call is not counted and leaves *memory
    // untouched.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *memory = counted ("posix_memalign", __libc_memalign (alignment, size));
    // The outcome is given as the return value, as POSIX specifies for this function, not through
    // errno.
    return *memory != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    return quorvane::audiothread::lockWith (quorvane::audiothread::glibcLock, "pthread_mutex_lock", mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    // A trylock is counted as an attempt, before its result is known, so one that finds the mutex
    // busy adds to the locks as well.
    return quorvane::audiothread::lockWith (quorvane::audiothread::glibcTryLock, "pthread_mutex_trylock", mutex);
}
}
