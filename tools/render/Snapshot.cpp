/*
 * Takes a picture of a plug-in editor's real desktop window and hands it over as PNG data. A timer
 * drives the work from inside the message loop: each tick feeds the editor audio, and once the
 * audio has ended the window is dumped by one external program, converted by a second, decoded
 * from its output and encoded as PNG. Failures inside the loop are stored and rethrown after it
 * has ended. The PNG is written to the caller's pending file but not committed here.
 */
#include "Snapshot.h"

#include "Plot.h"
#include "ToolError.h"
#if JUCE_LINUX || JUCE_BSD
 #include "editor/WindowManagerAtoms.h"
#endif

#include <optional>

namespace quorvane::render
{
namespace
{
// Long enough for the editor to open, paint and ease its eye to the macro (75 ms time constant).
constexpr double minimumOpenSeconds = 0.4;
// Twice the editor's own timer rate, so every editor tick sees fresh audio.
constexpr int tickMilliseconds = 15;
constexpr int captureTimeoutMilliseconds = 20000;

#if JUCE_LINUX || JUCE_BSD
const juce::StringArray capturePrograms { "xwd", "xwdtopnm" };

// Returns the first match in PATH order. The result only shows that the program is present, since
// the capture later starts it by its bare name.
std::optional<juce::File> findProgram (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (const auto candidate = juce::File (folder).getChildFile (name); candidate.existsAsFile())
            return candidate;
    return std::nullopt;
}
#endif

// Reads the binary PPM (P6) that xwdtopnm writes.
juce::Image decodePpm (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in { bytes, false };
    // Gives the next header word, skipping whitespace before it and comments from '#' to the end
    // of the line. It consumes exactly one whitespace character after the word, so after the
    // fourth word the stream stands on the first pixel byte. At the end of the data the word may
    // be empty, which reads as 0 and is refused below.
    const auto token = [&]() -> juce::String {
        juce::String text;
        while (! in.isExhausted())
        {
            const auto c = static_cast<char> (in.readByte());
            if (c == '#')
                while (! in.isExhausted() && in.readByte() != '\n') {}
            else if (juce::CharacterFunctions::isWhitespace (c))
            {
                if (text.isNotEmpty())
                    break;
            }
            else
                text += c;
        }
        return text;
    };

    const auto magic = token();
    const auto width = token().getIntValue(), height = token().getIntValue(), maxValue = token().getIntValue();
    // The product is widened to 64 bits first: 40000 x 20000 x 3 is 2.4 billion, more than an int
    // holds.
    if (magic != "P6" || width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 255
        || in.getNumBytesRemaining() < static_cast<juce::int64> (width) * height * 3)
        return {};

    juce::Image image { juce::Image::RGB, width, height, false };
    const juce::Image::BitmapData pixels { image, juce::Image::BitmapData::writeOnly };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Separate declarators are read in order, red, green, blue; as arguments of one call
            // their order would be unspecified.
            const auto r = in.readByte(), g = in.readByte(), b = in.readByte();
            pixels.setPixelColour (x, y, juce::Colour (static_cast<juce::uint8> (r), static_cast<juce::uint8> (g), static_cast<juce::uint8> (b)));
        }
    return image;
}

juce::MemoryBlock runCapture (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        throw failure ("cannot start " + command[0]);

    juce::MemoryOutputStream output;
    char buffer[65536];
    // Drains the pipe before waiting, because a child that fills it would block and never exit.
    for (;;)
    {
        const auto read = process.readProcessOutput (buffer, sizeof (buffer));
        if (read <= 0)
            break;
        output.write (buffer, static_cast<size_t> (read));
    }
    if (! process.waitForProcessToFinish (captureTimeoutMilliseconds) || process.getExitCode() != 0)
        throw failure ("capturing the editor window failed: " + command[0] + " did not succeed");
    return output.getMemoryBlock();
}

juce::Image captureWindow (juce::Component& window, const juce::File& dumpNextTo)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        throw failure ("the editor did not open a window");
    const auto windowId = "0x" + juce::String::toHexString (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));

    // The dump is a pending file that is never committed, so it goes away whatever happens.
    PendingFile dump { dumpNextTo };
    // With -out the picture goes to the dump file, so the returned output is of no use here. The
    // dump has to outlive the second program, which reads it.
    runCapture ({ "xwd", "-silent", "-id", windowId, "-out", dump.temporary().getFullPathName() });
    const auto image = decodePpm (runCapture ({ "xwdtopnm", dump.temporary().getFullPathName() }));
    if (! image.isValid())
        throw failure ("capturing the editor window failed: xwdtopnm gave no picture");
    return image;
}

// Plays the live audio while the editor runs, then captures the window once the editor has
// shown the last of it, and ends the message loop that the snapshot runs.
class LiveCapture : private juce::Timer
{
public:
    LiveCapture (juce::Component& window, PendingFile& png, const LiveAudio& play) : editorWindow (window), pngFile (png), playAudio (play)
    {
        startTimer (tickMilliseconds);
    }

    // Set when the capture failed; read it only after the message loop has ended.
    std::optional<ToolError> error;

private:
    void timerCallback() override
    {
        try
        {
            const auto secondsOpen = (juce::Time::getMillisecondCounterHiRes() - openedAt) * 0.001;
            // The audio call stands first so that it runs on every tick, even while the minimum
            // time has not passed. If the audio ends after 0.2 s, ticks keep returning here until
            // 0.4 s, so the callback must go on returning false once it has nothing left.
            if (playAudio (secondsOpen) || secondsOpen < minimumOpenSeconds)
                return;
            // One more tick for the editor to take in the last blocks and paint them.
            if (! lastBlockShown)
            {
                lastBlockShown = true;
                return;
            }
            const auto png = encodePng (captureWindow (editorWindow, pngFile.target()));
            pngFile.writeAll (png.getData(), png.getSize());
        }
        catch (const ToolError& e)
        {
            error.emplace (e);
        }
        // Reached after success and failure alike, otherwise the message loop would never end.
        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::Component& editorWindow;
    PendingFile& pngFile;
    const LiveAudio& playAudio;
    const double openedAt = juce::Time::getMillisecondCounterHiRes();
    bool lastBlockShown = false;
};
} // namespace

void checkSnapshotPossible()
{
#if JUCE_LINUX || JUCE_BSD
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        throw failure ("--snapshot needs an X display and DISPLAY is not set (run it under Xvfb, e.g. xvfb-run)");
    for (const auto& program : capturePrograms)
        if (! findProgram (program).has_value())
            throw failure ("--snapshot needs the programs xwd and xwdtopnm (Debian packages x11-apps and netpbm); " + program + " is missing");
    // Comes last, so a missing program is reported before any connection to the display is opened.
    // An empty string means success.
    if (const auto problem = editor::prepareWindowManagerAtoms(); ! problem.empty())
        throw failure ("--snapshot: " + juce::String (problem));
#else
    throw failure ("--snapshot captures an X11 window and is available on Linux only");
#endif
}

// Owns the editor for the duration of the call and blocks until the capture has stopped the loop.
void captureEditor (juce::AudioPluginInstance& instance, PendingFile& png, const LiveAudio& play)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor { instance.createEditorIfNeeded() };
    if (editor == nullptr)
        throw failure ("the plug-in has no editor to capture");

    editor->setTopLeftPosition (0, 0);
    // Creates the native window whose handle the capture needs; without it the editor has no peer.
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Declared after the editor, so it is destroyed first and its reference to the window never
    // dangles.
    LiveCapture capture { *editor, png, play };
    juce::MessageManager::getInstance()->runDispatchLoop();
    if (capture.error.has_value())
        throw *capture.error;
}
} // namespace quorvane::render
