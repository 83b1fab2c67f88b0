/*
 * Takes pictures of plug-in editors through the X server and compares them pixel by pixel. An
 * editor is opened, given time on the message loop, then captured by its native window handle
 * through a shell pipeline whose PNG is decoded again. The same message loop runs between failed
 * attempts, so the window can still appear while the capture is being retried.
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
    // The shell creates the PNG even when xwd fails, so success is judged by whether the file
    // decodes and not by an exit code.
    const auto command = "xwd -silent -id " + juce::String (windowId) + " | xwdtopnm | pnmtopng > "
                       + png.getFullPathName().quoted();
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Without this, a picture left by an earlier run could be decoded as the result of a
        // failed attempt.
        png.deleteFile();
        juce::ChildProcess capture;
        if (! capture.start (juce::StringArray { "sh", "-c", command }, juce::ChildProcess::wantStdErr))
            break;
        // Reading until the pipeline closes its error stream also waits for the tools to finish,
        // so the PNG is complete before it is decoded.
        problem = capture.readAllProcessOutput();
        if (auto image = juce::ImageFileFormat::loadFrom (png); image.isValid())
            return image;
        waitBeforeRetry();
    }
    return {};
}

juce::Image captureHostedEditor (juce::AudioPluginInstance& plugin, const juce::File& png, juce::String& problem,
                                 int settlePumps)
{
    // Owned here, so the editor and its window last until the capture has returned.
    std::unique_ptr<juce::AudioProcessorEditor> editor { plugin.createEditorIfNeeded() };
    if (editor == nullptr)
    {
        problem = "the plug-in made no editor";
        return {};
    }
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (200); };
    for (int i = 0; i < settlePumps; ++i)
        pump();
    const auto id = reinterpret_cast<juce::pointer_sized_uint> (editor->getPeer()->getNativeHandle());
    return captureXWindow (id, png, problem, pump);
}

bool showsTheSamePicture (const juce::Image& shown, const juce::Image& reference)
{
    if (! shown.isValid() || ! reference.isValid() || shown.getBounds() != reference.getBounds())
        return false;
    // Summed over three channels: a pixel off by 8 in each gives 24 and passes, while 9, 8 and 8
    // give 25 and count as differing.
    const auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    int differing = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            differing += distance (shown.getPixelAt (x, y), reference.getPixelAt (x, y)) > 24 ? 1 : 0;
    // Integer division: 200 by 100 pixels give a limit of 200, so 199 differing pixels pass and
    // 200 do not.
    return differing < shown.getWidth() * shown.getHeight() / 100;
}
} // namespace quorvane::testing
