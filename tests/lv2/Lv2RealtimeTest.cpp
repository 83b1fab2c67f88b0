// The plug-in's run() in a host's audio thread must neither allocate nor lock. This program replaces the C allocator,
// the C++ allocation operators and pthread_mutex_lock, and exports them, so calls from inside
// the loaded plug-in binary land here too; they are counted while run() is on the stack of the
// thread that calls it. The first counted call keeps its call stack for the report.
#include "Lv2Host.h"
#include "PublishedParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool watching = false;

struct Counter
{
    std::atomic<int> calls { 0 };
    std::array<void*, 48> firstStack {};
    std::atomic<int> firstDepth { 0 };

    void count()
    {
        if (! watching)
            return;
        if (calls.fetch_add (1) == 0)
        {
            // backtrace() only walks the stack here: it was warmed up before any watch began.
            watching = false;
            firstDepth = backtrace (firstStack.data(), static_cast<int> (firstStack.size()));
            watching = true;
        }
    }

    void reset()
    {
        calls = 0;
        firstDepth = 0;
    }

    std::string where() const
    {
        std::ostringstream text;
        char** names = backtrace_symbols (firstStack.data(), firstDepth);
        for (int i = 0; names != nullptr && i < firstDepth; ++i)
            text << "  " << names[i] << "\n";
        std::free (names);
        return text.str();
    }
};

Counter allocations, frees, locks;

struct Watch
{
    Watch() { watching = true; }
    ~Watch() { watching = false; }
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;
};
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    allocations.count();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    allocations.count();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    allocations.count();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    allocations.count();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) { return memalign (alignment, size); }

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    *result = memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

void free (void* p)
{
    if (p != nullptr)
        frees.count();
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto realLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    locks.count();
    return realLock (mutex);
}
}

void* operator new (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (void* p = memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
using namespace quorvane::lv2test;

constexpr double sampleRate = 48000.0;
constexpr std::uint32_t maximumBlock = 1024;

class Lv2Realtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        void* warmUp[4];
        backtrace (warmUp, 4);
        for (auto* counter : { &allocations, &frees, &locks })
            counter->reset();
    }
};
} // namespace

TEST_F (Lv2Realtime, RunNeitherAllocatesNorLocksWhileParametersChange)
{
    Lv2World world;
    Lv2Instance plugin { world, sampleRate, maximumBlock };
    ASSERT_TRUE (plugin.loaded());

    struct Block
    {
        std::uint32_t length = 0;
        int parameterChanges = 0, allocations = 0, frees = 0, locks = 0;
        std::string firstAllocation, firstRelease, firstLock; // call stacks
    };
    std::vector<Block> blocks (400);

    // A host's audio thread: mostly whole blocks, now and then one split in two (at an
    // automation point or a loop end, as DAWs split them), a few parameters changed before
    // most blocks, every one of the nine now and then, the switch toggled.
    std::thread audioThread ([&plugin, &blocks] {
        std::vector<float> left (maximumBlock), right (maximumBlock);
        std::uint32_t noise = 12345;
        for (std::uint32_t index = 0; index < blocks.size(); ++index)
        {
            auto& block = blocks[index];
            for (std::size_t i = 0; i < publishedParameters.size(); ++i)
                if ((index + i) % 3 == 0 && index % 5 != 4)
                {
                    const auto& p = publishedParameters[i];
                    const auto position = static_cast<float> ((index * 7 + i * 13) % 101) / 100.0f;
                    plugin.set (p.id, p.toggled ? static_cast<float> ((index / 10) % 2) : p.minimum + position * (p.maximum - p.minimum));
                    ++block.parameterChanges;
                }
            const auto split = index % 6;
            block.length = split == 2 ? 1 + (index * 37) % (maximumBlock - 1)
                         : split == 3 ? maximumBlock - blocks[index - 1].length
                                      : maximumBlock;
            for (std::uint32_t i = 0; i < block.length; ++i)
            {
                noise = noise * 1664525u + 1013904223u;
                left[i] = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
                right[i] = 0.7f * left[i] + 0.1f;
            }
            for (auto* counter : { &allocations, &frees, &locks })
                counter->reset();
            plugin.run (left.data(), right.data(), block.length, [] (auto&& runPlugin) {
                const Watch watch;
                runPlugin();
            });
            block.allocations = allocations.calls;
            block.frees = frees.calls;
            block.locks = locks.calls;
            block.firstAllocation = allocations.where();
            block.firstRelease = frees.where();
            block.firstLock = locks.where();
        }
    });
    audioThread.join();

    for (std::size_t index = 1; index < blocks.size(); ++index)
    {
        const auto& block = blocks[index];
        // A block longer than the one before is where a buffer sized to each block would grow.
        SCOPED_TRACE ("block " + std::to_string (index) + ", " + std::to_string (block.length) + " samples after "
                      + std::to_string (blocks[index - 1].length) + ", " + std::to_string (block.parameterChanges)
                      + " parameter changes");
        EXPECT_EQ (block.allocations, 0) << "first allocation:\n"
                                         << block.firstAllocation;
        EXPECT_EQ (block.frees, 0) << "first release:\n"
                                   << block.firstRelease;
        EXPECT_EQ (block.locks, 0) << "first lock:\n"
                                   << block.firstLock;
    }
}

TEST_F (Lv2Realtime, TheWatchSeesAllocationsAndLocksInsideThePluginBinary)
{
    // Guards the test above against a watch that silently misses the plug-in's own calls:
    // instantiate straight through the plug-in's descriptor, which must allocate its instance.
    // Locks are caught by the same exported replacement.
    Lv2World world;
    Lv2Instance plugin { world, sampleRate, maximumBlock };
    ASSERT_TRUE (plugin.loaded());
    const auto* descriptor = plugin.descriptor();
    void* second = nullptr;
    {
        const Watch watch;
        second = descriptor->instantiate (descriptor, sampleRate, plugin.bundlePath(), plugin.instantiationFeatures());
    }
    ASSERT_NE (second, nullptr);
    descriptor->cleanup (second);

    EXPECT_GT (allocations.calls.load(), 0);
}
