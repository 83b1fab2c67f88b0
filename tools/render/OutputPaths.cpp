/*
 * Refuses unusable output paths by throwing, and creates or changes nothing itself. Each path is
 * compared with the input and with the outputs accepted before it, then looked up on disk. The
 * comparison goes through the file system, so differently spelled or linked names of one file
 * still clash.
 */
#include "OutputPaths.h"

#include "ToolError.h"

#include <filesystem>

namespace quorvane::render
{
namespace
{
std::filesystem::path pathOf (const juce::File& file)
{
    // The framework's paths are UTF-8; Windows would read a plain string in its ANSI code page.
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// Two names for one file: the same resolved path, or (through hard links) the same inode.
bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    if (std::filesystem::equivalent (pathOf (a), pathOf (b), error))
        return true;
    // Names still to be created have no inode to compare, so they are matched by path: the
    // existing part is resolved and the rest normalised.
    const auto resolvedA = std::filesystem::weakly_canonical (pathOf (a), error);
    const auto resolvedB = std::filesystem::weakly_canonical (pathOf (b), error);
    return ! error && resolvedA == resolvedB;
}
} // namespace

void checkReplaceable (const juce::String& what, const juce::File& file, bool force)
{
    std::error_code error;
    const auto link = std::filesystem::symlink_status (pathOf (file), error);
    // Tested before `error`, which a missing name may set too. A link that leads nowhere does not
    // stop here and fails the plain-file test below.
    if (link.type() == std::filesystem::file_type::not_found)
        return;
    if (error)
        throw failure ("cannot write " + what + file.getFullPathName() + ": " + juce::String (error.message()));
    if (! std::filesystem::is_regular_file (std::filesystem::status (pathOf (file), error)))
        throw usageError (what + file.getFullPathName() + " exists and is not a plain file");
    if (! force)
        throw usageError (what + file.getFullPathName() + " exists; use --force to replace it");
}

void checkOutputs (const RenderOptions& options)
{
    const auto& out = options.output;
    if (sameFile (options.input, out))
        throw usageError ("OUT " + out.getFullPathName() + " is the same file as IN");
    checkReplaceable ("OUT ", out, options.force);

    // Grows as side files pass: if --report and --plot both name a.png, the plot is refused as the
    // same file as --report.
    std::vector<std::pair<const char*, juce::File>> outputs { { "OUT", out } };
    for (const auto& [name, file] : { std::pair { "--report", options.report }, std::pair { "--plot", options.plot },
                                      std::pair { "--snapshot", options.snapshot }, std::pair { "--save-state", options.saveState } })
    {
        if (! file.has_value())
            continue;
        if (sameFile (*file, options.input))
            throw usageError (juce::String (name) + " " + file->getFullPathName() + " is the same file as IN");
        for (const auto& [otherName, other] : outputs)
            if (sameFile (*file, other))
                throw usageError (juce::String (name) + " " + file->getFullPathName() + " is the same file as " + otherName);
        // Passing true waives --force for side files but keeps the plain-file test.
        checkReplaceable (juce::String (name) + " ", *file, true);
        outputs.emplace_back (name, *file);
    }
}
} // namespace quorvane::render
