#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvane::render
{
// A file that appears under its name only when it is complete: everything is written to a
// hidden temporary file in the target's folder, and commit() renames it into place in one
// step, replacing an existing file atomically. Until then the target is untouched; a pending
// file that is never committed is removed, also when the process is stopped by a signal or
// ends through exit() (see installInterruptCleanup).
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    const juce::File& target() const noexcept { return targetFile; }
    const juce::File& temporary() const noexcept { return temporaryFile; }

    // Writes the whole file at once (reports, images, state) and checks that every byte landed.
    void writeAll (const void* data, size_t size);

    // Throws a failure if the rename does not succeed.
    void commit();

private:
    juce::File targetFile, temporaryFile;
    int slotIndex = -1;
    bool committed = false;
};

// Moves every file into place in the order given, or none of them: when one cannot be moved,
// those already moved are put back as they were and the failure is thrown. What a file
// replaced is kept under a hidden hard link until all are in place; on a file system without
// hard links a file that was replaced cannot be put back.
void commitTogether (const std::vector<PendingFile*>& files);

// Installs handlers for the signals that end a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGXFSZ, and those of a crash; on Windows the console's Ctrl-C, Ctrl-Break and close
// events instead of the POSIX ones) and for exit(), which remove every pending file; a signal
// then ends the process as it would have. Signals that the tool was started with ignored stay
// ignored.
void installInterruptCleanup();

// A stream over a file that remembers any failed write or flush, including those made from the
// destructor of whoever owns it (an audio format writer rewrites its header and flushes there).
class CheckedFileStream : public juce::OutputStream
{
public:
    struct Status
    {
        bool failed = false;
        juce::String error;
    };

    CheckedFileStream (const juce::File& file, Status& status);
    ~CheckedFileStream() override;

    bool openedOk() const { return fileStream.openedOk(); }

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return fileStream.getPosition(); }
    bool write (const void* data, size_t numBytes) override;

private:
    bool check (bool ok);

    juce::FileOutputStream fileStream;
    Status& failureStatus;
};
} // namespace quorvane::render
