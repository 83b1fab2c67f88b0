#include "PlainFile.h"

#include "ToolError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::render
{
namespace
{
juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a named pipe";
    if (S_ISSOCK (mode))
        return "a socket";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    return "not a regular file";
}

juce::String describeError (int error)
{
    return error == ENOENT ? juce::String ("no such file") : juce::String (std::strerror (error));
}
} // namespace

std::shared_ptr<const PlainFile> PlainFile::open (const juce::File& file, const juce::String& role)
{
    const auto path = file.getFullPathName();
    const auto cannotRead = [&] (const juce::String& why) { return failure ("cannot read " + role + path + ": " + why); };

    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw cannotRead (describeError (errno));

    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        const auto why = S_ISREG (status.st_mode) ? describeError (errno) : kindOf (status.st_mode) + ", not a file";
        ::close (descriptor);
        throw cannotRead (why);
    }
    return std::shared_ptr<const PlainFile> (new PlainFile (file, descriptor, static_cast<juce::int64> (status.st_size)));
}

PlainFile::PlainFile (const juce::File& file, int descriptor, juce::int64 size) : file_ (file), descriptor_ (descriptor), size_ (size)
{
}

PlainFile::~PlainFile()
{
    ::close (descriptor_);
}

size_t PlainFile::readAt (juce::int64 offset, void* destination, size_t numBytes) const
{
    if (offset < 0 || offset >= size_)
        return 0;
    numBytes = static_cast<size_t> (std::min<juce::int64> (static_cast<juce::int64> (numBytes), size_ - offset));

    size_t done = 0;
    while (done < numBytes)
    {
        const auto n = ::pread (descriptor_, static_cast<char*> (destination) + done, numBytes - done, static_cast<off_t> (offset) + static_cast<off_t> (done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t> (n);
    }
    return done;
}

juce::MemoryBlock PlainFile::readAll (size_t limit) const
{
    if (size_ > static_cast<juce::int64> (limit))
        throw failure (file_.getFullPathName() + " is larger than " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (limit)));

    juce::MemoryBlock bytes { static_cast<size_t> (size_) };
    if (readAt (0, bytes.getData(), bytes.getSize()) != bytes.getSize())
        throw failure ("cannot read " + file_.getFullPathName() + ": it changed while it was read");
    return bytes;
}
} // namespace quorvane::render
