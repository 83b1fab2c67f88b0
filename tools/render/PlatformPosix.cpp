/*
 * Wraps the POSIX calls for files, signals and the process, turning failures into error codes,
 * false or short counts rather than exceptions. A reader calls openForReading, goes on only if the
 * error is clear and the kind is regular, then calls readAt as often as it likes and closeFile
 * once.
 */
#include "Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::render::platform
{
namespace
{
// The pointer leads into the File's own string, so it holds only while that File lives unchanged.
const char* pathOf (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

// Call straight after the failure, before another call can overwrite errno.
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
    // A rename cannot cross file systems; both names must be on the same one.
    return std::rename (pathOf (from), pathOf (to)) == 0 ? std::error_code {} : lastError();
}

bool nameExists (const juce::File& file)
{
    struct stat status {};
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

    struct stat status {};
    // Asking the descriptor, not the path, ties kind and size to the file just opened, even if the
    // name is replaced meanwhile.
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
        // pread leaves the descriptor's position alone, so reads through one handle do not disturb
        // each other. Asking for 100 bytes at offset 50 of a 120-byte file brings 70, then 0 at
        // offset 120, and 70 is returned.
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
