/*
 * Implements the tool's operating system calls with POSIX ones: renames and links, reading by
 * position, and child processes that can be stopped together. Starting threads and the signal
 * handler share a table of child numbers, a count of starts in progress and a stop flag, all
 * atomics because a handler may not lock. A child is spawned, recorded, read until its standard
 * error closes, waited for, unlisted and only then reaped.
 */
#include "Platform.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvane::render::platform
{
namespace
{
// Points into the string that `file` holds, so it is good only while that object lives unchanged.
const char* pathOf (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

// Call right after the failing function, before anything else can overwrite errno.
std::error_code lastError()
{
    return { errno, std::generic_category() };
}

FileKind kindOf (mode_t mode)
{
    if (S_ISREG (mode))
        return FileKind::regular;
    if (S_ISDIR (mode))
        return FileKind::folder;
    if (S_ISFIFO (mode))
        return FileKind::namedPipe;
    if (S_ISSOCK (mode))
        return FileKind::socket;
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return FileKind::device;
    return FileKind::other;
}
} // namespace

std::error_code replaceFile (const juce::File& from, const juce::File& to)
{
    return std::rename (pathOf (from), pathOf (to)) == 0 ? std::error_code {} : lastError();
}

bool nameExists (const juce::File& file)
{
    struct stat status
    {};
    return ::lstat (pathOf (file), &status) == 0;
}

bool addHardLink (const juce::File& existing, const juce::File& newName)
{
    return ::link (pathOf (existing), pathOf (newName)) == 0;
}

void removeFileFromHandler (const char* utf8Path) noexcept
{
    ::unlink (utf8Path);
}

std::vector<int> stopSignals()
{
    return { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
}

// A terminal stops the process with signals only.
void callOnConsoleStop (void (*)())
{
}

namespace
{
// The children running now, for the signal handler: plain atomics in fixed slots, one per job.
constexpr size_t maxChildren = 1024;
std::array<std::atomic<pid_t>, maxChildren> runningChildren {};
// Threads between starting a child and putting it in a slot, whom the handler waits for.
std::atomic<int> childrenStarting { 0 };
std::atomic<bool> stopping { false };

// Signals sent to the process (not raised by a fault in one thread).
constexpr std::array<int, 6> stopRequests { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ };

// The compare-exchange claims a slot in one step, so two threads cannot take the same one. The
// caller keeps the pointer to clear its slot later; null means the table is full.
std::atomic<pid_t>* recordChild (pid_t child)
{
    for (auto& slot : runningChildren)
        if (pid_t free = 0; slot.compare_exchange_strong (free, child))
            return &slot;
    return nullptr;
}

juce::String readToEnd (int descriptor)
{
    juce::MemoryOutputStream text;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (descriptor, buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.write (buffer, static_cast<size_t> (n));
    }
    return text.toString();
}
} // namespace

ChildOutcome runChildProcess (const juce::File& executable, const juce::StringArray& arguments)
{
    std::vector<std::string> strings { executable.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());
    // Holds pointers into `strings`, which must be complete by now and outlive the spawn: growing
    // it could move the texts.
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    // The pipe is made close-on-exec before any other job starts a child, so that no other
    // child holds it open (its reader would never see the end). macOS has no pipe2.
    static std::mutex starting;
    std::unique_lock<std::mutex> startingAlone { starting };
    int errorPipe[2];
    if (::pipe (errorPipe) != 0)
        return { -1, 0, "cannot start a render: " + juce::String (std::strerror (errno)) };
    for (const auto end : errorPipe)
        ::fcntl (end, F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2 (&actions, errorPipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init (&attributes);
    // The calling thread may have the stop signals blocked, and a child inherits the mask. An
    // empty one is set, or signals passed on by the handler would stay pending in the child.
    sigset_t none;
    sigemptyset (&none);
    ::posix_spawnattr_setsigmask (&attributes, &none);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    int spawnError = ECANCELED;
    std::atomic<pid_t>* slot = nullptr;
    // The count goes up before `stopping` is read, while the handler sets `stopping` before it
    // reads the count. So either this thread sees the flag and starts nothing, leaving ECANCELED
    // to be reported, or the handler sees the count and waits until the start is over.
    ++childrenStarting;
    if (! stopping)
    {
        spawnError = ::posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);
        if (spawnError == 0)
            slot = recordChild (child);
    }
    --childrenStarting;
    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attributes);
    ::close (errorPipe[1]);
    // Released before the long wait, so that children run side by side. The write end is closed by
    // now; kept open here, it would stop the read below from ever ending.
    startingAlone.unlock();

    ChildOutcome outcome;
    if (spawnError != 0)
    {
        ::close (errorPipe[0]);
        outcome.errors = "cannot start a render: " + juce::String (std::strerror (spawnError));
        return outcome;
    }
    // Read before waiting: a child that fills the pipe would block on its write and never exit.
    outcome.errors = readToEnd (errorPipe[0]);
    ::close (errorPipe[0]);

    // The slot is cleared while the child is still a zombie, so the handler never signals a
    // process that has taken over its number.
    siginfo_t ended {};
    while (::waitid (P_PID, static_cast<id_t> (child), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR)
        ;
    if (slot != nullptr)
        slot->store (0);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        ;
    if (WIFEXITED (status))
        outcome.exitCode = WEXITSTATUS (status);
    if (WIFSIGNALED (status))
        outcome.signal = WTERMSIG (status);
    return outcome;
}

void stopChildrenFromHandler (int signalNumber) noexcept
{
    stopping = true;
    while (childrenStarting.load() > 0)
        ;
    // Every child is signalled before the first is waited for, so that they clean up at the same
    // time.
    for (auto& slot : runningChildren)
        if (const auto child = slot.load(); child > 0)
            ::kill (child, signalNumber);
    for (auto& slot : runningChildren)
        if (const auto child = slot.load(); child > 0)
            while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
                ;
}

// Blocks only requests sent to the process; crash signals stay unblocked because they hit the
// thread at fault.
void keepStopSignalsFromThisThread()
{
    sigset_t requests;
    sigemptyset (&requests);
    for (const auto signalNumber : stopRequests)
        sigaddset (&requests, signalNumber);
    ::pthread_sigmask (SIG_BLOCK, &requests, nullptr);
}

bool standardErrorIsTerminal()
{
    return ::isatty (STDERR_FILENO) != 0;
}

int processId()
{
    return static_cast<int> (::getpid());
}

OpenedFile openForReading (const juce::File& file)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const auto descriptor = ::open (pathOf (file), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return { -1, 0, FileKind::other, lastError() };

    struct stat status
    {};
    // Checked on the open descriptor, not the name, so kind and size belong to the file that will
    // be read even if the name is replaced meanwhile.
    const auto kind = ::fstat (descriptor, &status) == 0 ? kindOf (status.st_mode) : FileKind::other;
    if (kind != FileKind::regular)
    {
        ::close (descriptor);
        return { -1, 0, kind, {} };
    }
    return { descriptor, static_cast<juce::int64> (status.st_size), kind, {} };
}

size_t readAt (FileHandle handle, juce::int64 offset, void* destination, size_t numBytes)
{
    size_t done = 0;
    while (done < numBytes)
    {
        // pread moves no shared file position and may return less than asked: with 4 of 10 bytes
        // in, the next call asks for 6 at offset + 4. An interrupted call is repeated; at the end
        // or on an error, what has arrived is kept.
        const auto n = ::pread (static_cast<int> (handle), static_cast<char*> (destination) + done, numBytes - done,
                                static_cast<off_t> (offset) + static_cast<off_t> (done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t> (n);
    }
    return done;
}

void closeFile (FileHandle handle)
{
    ::close (static_cast<int> (handle));
}
} // namespace quorvane::render::platform
