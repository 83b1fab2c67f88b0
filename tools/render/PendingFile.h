#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::render
{
// A file that appears under its name only when it is complete: everything is written to a
// hidden temporary file in the target's folder, and commit() renames it into place in one
// step, replacing an existing file atomically. Until then the target is untouched; a pending
// file that is never committed is removed, also when the process is stopped by SIGINT or
// SIGTERM (see installInterruptCleanup).
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    const juce::File& target() const noexcept { return target_; }
    const juce::File& temporary() const noexcept { return temporary_; }

    // Writes the whole file at once (reports, images, state) and checks that every byte landed.
    void writeAll (const void* data, size_t size);

    // Throws a failure if the rename does not succeed.
    void commit();

private:
    juce::File target_, temporary_;
    int slot_ = -1;
    bool committed_ = false;
};

// Installs handlers for SIGINT and SIGTERM that remove every pending file and then end the
// process as the signal would have.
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

    bool openedOk() const { return file_.openedOk(); }

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return file_.getPosition(); }
    bool write (const void* data, size_t numBytes) override;

private:
    bool check (bool ok);

    juce::FileOutputStream file_;
    Status& status_;
};
} // namespace quorvane::render
