// processBlock must never allocate or take a lock. Every operator new in this test binary is
// counted, and so is every pthread mutex lock, while a block is being processed.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__linux__)
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
// Per thread, so that whatever other threads allocate or lock during a block is not held against
// processBlock.
thread_local bool watching = false;
// Both counters are shared by the tests below, so each test sets them to zero before it starts
// watching.
std::atomic<int> allocationsWhileWatching { 0 };
std::atomic<int> locksWhileWatching { 0 };

// Uses malloc because a new in here would call itself. A request for 0 bytes becomes 1, since
// malloc (0) may return null while operator new has to return a real pointer or throw.
void* countedAllocation (std::size_t size)
{
    if (watching)
        allocationsWhileWatching.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Counting lasts as long as this object lives. Watches must not be nested: the inner one would
// switch counting off for the rest of the outer scope.
struct Watch
{
    Watch() { watching = true; }
    ~Watch() { watching = false; }
};
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
// The nothrow form reports failure by returning null, so it cannot share the throwing helper.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (watching)
        allocationsWhileWatching.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
// The replaced forms of new take their memory from malloc, so these must hand it back with free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

#if defined(__linux__)
// Defined in the executable, this takes the place of the library's function for calls bound at
// load time, and passes them on after counting.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // RTLD_NEXT looks for the next definition after this one; a plain lookup could find this
    // function again and recurse. The result is kept after the first call.
    static const auto realLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        locksWhileWatching.fetch_add (1);
    return realLock (mutex);
}
#endif

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    OrvalumeAudioProcessor processor;
    // 2048 is also the largest block below, so no block exceeds what was announced here.
    processor.prepareToPlay (48000.0, 2048);
    juce::AudioBuffer<float> buffer { 2, 2048 };
    juce::MidiBuffer midi;
    juce::Random random { 3 };

    // Every parameter away from its default, so every stage has work to do.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.3f + 0.4f * random.nextFloat());

    allocationsWhileWatching = 0;
    locksWhileWatching = 0;
    // The sizes jump up and down and include an empty block, so work done on a change of size
    // would be counted too.
    for (const int blockSize : { 1, 17, 64, 512, 2048, 0, 333 })
    {
        buffer.setSize (2, blockSize, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // Starts after the buffer has been resized and filled and ends with the pass, leaving
        // processBlock as the one call being watched.
        const Watch watch;
        processor.processBlock (buffer, midi);
    }

    // Checked with the watch off, so that the test framework's own allocations do not count.
    EXPECT_EQ (allocationsWhileWatching.load(), 0);
    EXPECT_EQ (locksWhileWatching.load(), 0);
}

TEST (RealtimeSafety, TheWatchSeesAllocationsAndLocks)
{
    // Guards the test above against a watch that silently counts nothing.
    allocationsWhileWatching = 0;
    locksWhileWatching = 0;
    {
        const Watch watch;
        auto* leakCheck = new int (3);
        delete leakCheck;
        // On Linux JUCE's CriticalSection is a pthread mutex, so taking it goes through the
        // counting function above.
        const juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    EXPECT_GT (allocationsWhileWatching.load(), 0);
#if defined(__linux__)
    EXPECT_GT (locksWhileWatching.load(), 0);
#endif
}
