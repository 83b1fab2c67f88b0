#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <system_error>
#include <vector>

// What the tool needs from the operating system beyond the framework: swapping a finished file
// into place in one step, reading a file without ever waiting on it, and cleaning up when the
// process is stopped. PlatformPosix.cpp and PlatformWindows.cpp implement it.
namespace quorvane::render::platform
{
// Moves `from` onto `to` in one step, replacing a file already there: anyone who opens `to`
// gets the old file or the new one, never a part of either.
std::error_code replaceFile (const juce::File& from, const juce::File& to);

// Whether something has this name, a link that leads nowhere included.
bool nameExists (const juce::File&);

// Gives `existing` the second name `newName`; false where the file system has no hard links.
bool addHardLink (const juce::File& existing, const juce::File& newName);

// Removes the file with this UTF-8 path. Safe in a signal handler: no allocation, no lock.
void removeFileFromHandler (const char* utf8Path) noexcept;

// The signals that end the process here unless it handles them: told to stop (Ctrl-C, a closed
// terminal, SIGTERM, SIGPIPE, a file-size limit) or crashed.
std::vector<int> stopSignals();

// Calls `cleanup` when a console window stops the process without a signal (Windows: Ctrl-C,
// Ctrl-Break, a closed console, a logoff); the process then ends as it would have.
void callOnConsoleStop (void (*cleanup)());

// How a render in a process of its own ended, and what it wrote on standard error.
struct ChildOutcome
{
    int exitCode = -1; // when it exited
    int signal = 0;    // when a signal ended it
    juce::String errors;
};

// Runs `executable` with `arguments` and waits for it to end, with its standard output thrown
// away and its standard error collected. Several threads may run children at once. A signal
// that stops this process stops the children first (see stopChildrenFromHandler); a thread that
// runs children must not take those signals itself (see keepStopSignalsFromThisThread).
ChildOutcome runChildProcess (const juce::File& executable, const juce::StringArray& arguments);

// Passes the signal on to every child that runChildProcess started and waits until each has
// ended, so that each has removed its own pending files. Safe in a signal handler.
void stopChildrenFromHandler (int signalNumber) noexcept;

// Leaves the signals that stop the process to the other threads, so that the handler never
// waits on the thread it interrupted.
void keepStopSignalsFromThisThread();

bool standardErrorIsTerminal();

int processId();

// A file opened for reading by position.
using FileHandle = std::intptr_t;

enum class FileKind
{
    regular,
    folder,
    namedPipe,
    socket,
    device,
    other
};

struct OpenedFile
{
    FileHandle handle = -1; // open only when `error` is clear and `kind` is regular
    juce::int64 size = 0;
    FileKind kind = FileKind::other;
    std::error_code error;
};

// Opens without waiting: a named pipe with no writer is reported, not waited on.
OpenedFile openForReading (const juce::File&);

// Reads up to `numBytes` from `offset`; returns how many arrived before the end or a failure.
size_t readAt (FileHandle, juce::int64 offset, void* destination, size_t numBytes);

void closeFile (FileHandle);
} // namespace quorvane::render::platform
