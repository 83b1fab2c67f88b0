/*
 * Captures through a shell pipeline of xwd, xwdtopnm and pnmtopng, trying up to five times. An
 * attempt succeeds when the PNG decodes to a valid image, whatever the tools print or return.
 */
#include "WindowCapture.h"

namespace quorvane::testing
{
juce::File screenshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
}

juce::Image captureXWindow (juce::uint64 windowId, const juce::File& png, juce::String& problem,
                            const std::function<void()>& waitBeforeRetry)
{
    png.getParentDirectory().createDirectory();
    const auto command = "xwd -silent -id " + juce::String (windowId) + " | xwdtopnm | pnmtopng > "
                       + png.getFullPathName().quoted();
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        png.deleteFile();
        juce::ChildProcess capture;
        if (! capture.start (juce::StringArray { "sh", "-c", command }, juce::ChildProcess::wantStdErr))
            break;
        // Reads until the pipeline closes its error stream, so the PNG is complete before it is
        // decoded.
        problem = capture.readAllProcessOutput();
        if (auto image = juce::ImageFileFormat::loadFrom (png); image.isValid())
            return image;
        waitBeforeRetry();
    }
    return {};
}
} // namespace quorvane::testing
