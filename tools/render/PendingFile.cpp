#include "PendingFile.h"

#include "Platform.h"
#include "ToolError.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvane::render
{
namespace
{
// A signal handler may only touch plain memory and remove files, so pending paths are kept
// in fixed slots. A run has one audio file and a handful of side files.
constexpr size_t maxPending = 16;
constexpr size_t maxPathBytes = 4096;

// `path` is meaningful only while `used` is true; a released slot keeps its old text until it is
// claimed again.
struct Slot
{
    std::atomic<bool> used { false };
    char path[maxPathBytes] {};
};

std::array<Slot, maxPending> slots;

int claimSlot (const juce::File& file)
{
    const auto utf8 = file.getFullPathName().toStdString();
    // A path of exactly maxPathBytes is refused as well, since the terminating zero needs a byte:
    // 4095 is the longest that fits.
    if (utf8.size() >= maxPathBytes)
        throw failure ("path too long: " + file.getFullPathName());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];
        if (slot.used.load())
            continue;
        // The path is complete before the flag is raised, so a handler that interrupts this
        // function cannot act on a half-copied name.
        std::memcpy (slot.path, utf8.c_str(), utf8.size() + 1);
        slot.used.store (true);
        return static_cast<int> (i);
    }
    throw failure ("too many output files");
}

void releaseSlot (int index)
{
    if (index >= 0)
        slots[static_cast<size_t> (index)].used.store (false);
}

extern "C" void removePendingFiles()
{
    for (auto& slot : slots)
        if (slot.used.load())
            platform::removeFileFromHandler (slot.path);
}

extern "C" void removePendingFilesAndStop (int signalNumber)
{
    // A batch's jobs first, so that each has removed its own files before this process ends.
    platform::stopChildrenFromHandler (signalNumber);
    removePendingFiles();
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}
} // namespace

PendingFile::PendingFile (const juce::File& target) : targetFile (target)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        throw failure ("cannot write " + target.getFullPathName() + ": the folder " + folder.getFullPathName() + " does not exist");

    // Hidden, so that a file browser or a DAW's import never offers a half-written file.
    auto& random = juce::Random::getSystemRandom();
    // Only a free name is chosen here; no file is created. Staying in the target's folder keeps
    // the later rename within one file system.
    do
        temporaryFile = folder.getChildFile ("." + target.getFileName() + ".part-" + juce::String::toHexString (random.nextInt64()));
    while (temporaryFile.exists());

    // If this throws, the destructor does not run, which is fine because nothing exists on disk
    // yet.
    slotIndex = claimSlot (temporaryFile);
}

PendingFile::~PendingFile()
{
    // The file is deleted before its slot is released, so an interrupt between the two steps still
    // finds the path registered.
    if (! committed)
        temporaryFile.deleteFile();
    releaseSlot (slotIndex);
}

void PendingFile::writeAll (const void* data, size_t size)
{
    CheckedFileStream::Status status;
    {
        CheckedFileStream stream { temporaryFile, status };
        if (stream.openedOk())
            stream.write (data, size);
    }
    if (status.failed)
        throw failure ("cannot write " + targetFile.getFullPathName() + ": " + status.error);
}

void PendingFile::commit()
{
    if (const auto error = platform::replaceFile (temporaryFile, targetFile))
        throw failure ("cannot move the finished file into place at " + targetFile.getFullPathName() + ": " + juce::String (error.message()));
    // Set only after a successful rename; after a failure the destructor still removes the
    // temporary file.
    committed = true;
}

void commitTogether (const std::vector<PendingFile*>& files)
{
    struct Moved
    {
        PendingFile* file;
        bool replaced;
        std::unique_ptr<PendingFile> original; // a second name of the file it replaced
    };
    std::vector<Moved> moved;

    for (auto* file : files)
    {
        try
        {
            Moved step { file, platform::nameExists (file->target()), nullptr };
            if (step.replaced)
            {
                step.original = std::make_unique<PendingFile> (file->target());
                if (! platform::addHardLink (file->target(), step.original->temporary()))
                    step.original.reset();
            }
            file->commit();
            moved.push_back (std::move (step));
        }
        catch (const ToolError&)
        {
            // Undoing is best effort: the failure to report is the one that stopped the commit.
            for (auto done = moved.rbegin(); done != moved.rend(); ++done)
            {
                try
                {
                    if (done->original != nullptr)
                        done->original->commit();
                    else if (! done->replaced)
                        done->file->target().deleteFile();
                }
                catch (const ToolError&)
                {
                }
            }
            throw;
        }
    }
}

void installInterruptCleanup()
{
    // A signal that the caller has the tool ignore (nohup, a shell's background job) stays ignored.
    // A crash (in a plug-in, say) takes its pending files with it too.
    for (auto signalNumber : platform::stopSignals())
        if (std::signal (signalNumber, removePendingFilesAndStop) == SIG_IGN)
            std::signal (signalNumber, SIG_IGN);
    platform::callOnConsoleStop (removePendingFiles);
    // exit() does not unwind the stack, so PendingFile objects in active functions would not be
    // destroyed.
    std::atexit (removePendingFiles);
}

CheckedFileStream::CheckedFileStream (const juce::File& file, Status& status) : fileStream (file), failureStatus (status)
{
    check (fileStream.openedOk());
}

CheckedFileStream::~CheckedFileStream()
{
    flush();
}

// The first error is kept, since later ones are often just its consequences. A failure stays
// recorded even if later calls succeed.
bool CheckedFileStream::check (bool ok)
{
    if (! ok || fileStream.getStatus().failed())
    {
        if (! failureStatus.failed)
            failureStatus.error = fileStream.getStatus().failed() ? fileStream.getStatus().getErrorMessage() : juce::String ("write failed");
        failureStatus.failed = true;
        return false;
    }
    return true;
}

void CheckedFileStream::flush()
{
    fileStream.flush();
    // The underlying flush returns nothing, so passing true leaves the decision to the stream's
    // own status.
    check (true);
}

bool CheckedFileStream::setPosition (juce::int64 position)
{
    return check (fileStream.setPosition (position));
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    return check (fileStream.write (data, numBytes));
}
} // namespace quorvane::render
