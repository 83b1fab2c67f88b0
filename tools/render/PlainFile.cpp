/*
 * Gives read access to one regular file through a handle that stays open as long as someone shares
 * the object. open() refuses anything else with a one-line reason, and both read methods work
 * within the size noted at that moment, so data appended later is not seen.
 */
#include "PlainFile.h"

#include "ToolError.h"

namespace quorvane::render
{
namespace
{
// The result is completed by open(), as in "a folder, not a file".
juce::String describe (platform::FileKind kind)
{
    switch (kind)
    {
        case platform::FileKind::folder: return "a folder";
        case platform::FileKind::namedPipe: return "a named pipe";
        case platform::FileKind::socket: return "a socket";
        case platform::FileKind::device: return "a device";
        case platform::FileKind::regular:
        case platform::FileKind::other: break;
    }
    return "not a regular file";
}

juce::String describe (const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory ? juce::String ("no such file") : juce::String (error.message());
}
} // namespace

std::shared_ptr<const PlainFile> PlainFile::open (const juce::File& file, const juce::String& role)
{
    const auto path = file.getFullPathName();
    // `role` is placed directly before the path, so a caller that passes one must include the
    // separating space.
    const auto cannotRead = [&] (const juce::String& why) { return failure ("cannot read " + role + path + ": " + why); };

    const auto opened = platform::openForReading (file);
    if (opened.error)
        throw cannotRead (describe (opened.error));
    // The kind comes from the result of opening, not from a separate look at the path that could
    // describe a different file.
    if (opened.kind != platform::FileKind::regular)
        throw cannotRead (describe (opened.kind) + ", not a file");
    return std::shared_ptr<const PlainFile> (new PlainFile (file, opened.handle, opened.size));
}

PlainFile::PlainFile (const juce::File& file, platform::FileHandle handle, juce::int64 size) : openedFile (file), nativeHandle (handle), sizeWhenOpened (size)
{
}

PlainFile::~PlainFile()
{
    platform::closeFile (nativeHandle);
}

size_t PlainFile::readAt (juce::int64 offset, void* destination, size_t numBytes) const
{
    // A negative offset or one at or past the end reads nothing and is not an error.
    if (offset < 0 || offset >= sizeWhenOpened)
        return 0;
    // With 100 bytes in the file, asking for 20 at offset 90 gives 10. Subtracting the offset,
    // instead of adding the count to it, cannot overflow.
    numBytes = static_cast<size_t> (std::min<juce::int64> (static_cast<juce::int64> (numBytes), sizeWhenOpened - offset));
    return platform::readAt (nativeHandle, offset, destination, numBytes);
}

juce::MemoryBlock PlainFile::readAll (size_t limit) const
{
    // Checked before the block is allocated, so the limit also bounds the memory used; a file of
    // exactly `limit` bytes is accepted.
    if (sizeWhenOpened > static_cast<juce::int64> (limit))
        throw failure (openedFile.getFullPathName() + " is larger than " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (limit)));

    juce::MemoryBlock bytes { static_cast<size_t> (sizeWhenOpened) };
    // A file that has shrunk since it was opened gives a short read. An empty file passes, with
    // zero bytes wanted and zero read.
    if (readAt (0, bytes.getData(), bytes.getSize()) != bytes.getSize())
        throw failure ("cannot read " + openedFile.getFullPathName() + ": it changed while it was read");
    return bytes;
}
} // namespace quorvane::render
