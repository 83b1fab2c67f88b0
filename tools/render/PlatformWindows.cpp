#include "Platform.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <io.h>

namespace quorvane::render::platform
{
namespace
{
void (*cleanupOnConsoleStop)() = nullptr;

// Called on a thread of its own. Returning FALSE hands the event on to the default handler,
// which ends the process. A process started with Ctrl-C ignored is not called for it.
BOOL WINAPI cleanUpOnConsoleEvent (DWORD)
{
    cleanupOnConsoleStop();
    return FALSE;
}

const wchar_t* pathOf (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

std::error_code lastError()
{
    return { static_cast<int> (::GetLastError()), std::system_category() };
}
} // namespace

std::error_code replaceFile (const juce::File& from, const juce::File& to)
{
    return ::MoveFileExW (pathOf (from), pathOf (to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? std::error_code {} : lastError();
}

bool nameExists (const juce::File& file)
{
    // The attributes of a link itself, not of what it leads to.
    return ::GetFileAttributesW (pathOf (file)) != INVALID_FILE_ATTRIBUTES;
}

bool addHardLink (const juce::File& existing, const juce::File& newName)
{
    return ::CreateHardLinkW (pathOf (newName), pathOf (existing), nullptr) != 0;
}

void removeFileFromHandler (const char* utf8Path) noexcept
{
    // Pending paths are shorter than 4096 UTF-8 bytes, so as many UTF-16 units hold them.
    wchar_t wide[4096];
    if (::MultiByteToWideChar (CP_UTF8, 0, utf8Path, -1, wide, static_cast<int> (std::size (wide))) > 0)
        ::DeleteFileW (wide);
}

std::vector<int> stopSignals()
{
    // Windows has no SIGHUP, SIGQUIT, SIGPIPE or SIGXFSZ, and Ctrl-C comes as a console event.
    return { SIGSEGV, SIGFPE, SIGILL, SIGABRT };
}

void callOnConsoleStop (void (*cleanup)())
{
    cleanupOnConsoleStop = cleanup;
    ::SetConsoleCtrlHandler (cleanUpOnConsoleEvent, TRUE);
}

ChildOutcome runChildProcess (const juce::File& executable, const juce::StringArray& arguments)
{
    juce::StringArray commandLine { executable.getFullPathName() };
    commandLine.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (commandLine, juce::ChildProcess::wantStdErr))
        return { -1, 0, "cannot start a render of " + arguments[arguments.size() - 2] };
    ChildOutcome outcome;
    outcome.errors = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    outcome.exitCode = static_cast<int> (child.getExitCode());
    return outcome;
}

// Ctrl-C, Ctrl-Break and a closed console reach every process on the console: each child
// removes its own pending files.
void stopChildrenFromHandler (int) noexcept
{
}

void keepStopSignalsFromThisThread()
{
}

bool standardErrorIsTerminal()
{
    return ::_isatty (::_fileno (stderr)) != 0;
}

int processId()
{
    return static_cast<int> (::GetCurrentProcessId());
}

OpenedFile openForReading (const juce::File& file)
{
    const auto attributes = ::GetFileAttributesW (pathOf (file));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return { -1, 0, FileKind::other, lastError() };
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return { -1, 0, FileKind::folder, {} };

    const auto handle = ::CreateFileW (pathOf (file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return { -1, 0, FileKind::other, lastError() };

    const auto type = ::GetFileType (handle);
    LARGE_INTEGER size {};
    if (type != FILE_TYPE_DISK || ! ::GetFileSizeEx (handle, &size))
    {
        ::CloseHandle (handle);
        return { -1, 0, type == FILE_TYPE_PIPE ? FileKind::namedPipe : type == FILE_TYPE_CHAR ? FileKind::device
                                                                                              : FileKind::other,
                 {} };
    }
    return { reinterpret_cast<FileHandle> (handle), static_cast<juce::int64> (size.QuadPart), FileKind::regular, {} };
}

size_t readAt (FileHandle handle, juce::int64 offset, void* destination, size_t numBytes)
{
    size_t done = 0;
    while (done < numBytes)
    {
        const auto position = static_cast<juce::uint64> (offset) + done;
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD> (position & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD> (position >> 32);
        const auto wanted = static_cast<DWORD> (std::min<size_t> (numBytes - done, 1u << 30));
        DWORD arrived = 0;
        if (! ::ReadFile (reinterpret_cast<HANDLE> (handle), static_cast<char*> (destination) + done, wanted, &arrived, &at) || arrived == 0)
            break;
        done += arrived;
    }
    return done;
}

void closeFile (FileHandle handle)
{
    ::CloseHandle (reinterpret_cast<HANDLE> (handle));
}
} // namespace quorvane::render::platform
