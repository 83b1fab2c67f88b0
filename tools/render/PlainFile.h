#pragma once

#include "Platform.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quorvane::render
{
// A regular file opened for reading by position. Opening never waits: a named pipe, a device
// or a folder is refused before anything is read from it, because the tool needs to know
// how many bytes a file really holds and to go back in it.
class PlainFile
{
public:
    // Throws a failure that names the file (after `role`, e.g. "the state file ") and says
    // what is wrong with it.
    static std::shared_ptr<const PlainFile> open (const juce::File&, const juce::String& role = {});
    ~PlainFile();

    PlainFile (const PlainFile&) = delete;
    PlainFile& operator= (const PlainFile&) = delete;

    const juce::File& file() const noexcept { return openedFile; }
    // The size when it was opened; bytes beyond it are never read.
    juce::int64 size() const noexcept { return sizeWhenOpened; }

    // Reads up to `numBytes` from `offset`; returns how many bytes arrived (fewer at the end,
    // or when the file shrank or a read failed).
    size_t readAt (juce::int64 offset, void* destination, size_t numBytes) const;

    // The whole file, refused when it is larger than `limit` bytes.
    juce::MemoryBlock readAll (size_t limit) const;

private:
    PlainFile (const juce::File&, platform::FileHandle, juce::int64 size);

    juce::File openedFile;
    platform::FileHandle nativeHandle;
    juce::int64 sizeWhenOpened;
};
} // namespace quorvane::render
