#pragma once

#include "ResampledPicture.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

// The pictures the editor draws, as EditorArtwork decodes and composes them. Outside that class
// so that std::optional can see it whole where the class is still being defined.
struct EditorPictures
{
    juce::Image background, textPlate, backing, controlPanel, controlPanelDoubleScale, knob, rainbow;

    // As the window shows them, drawn once per display scale: the scene alone, and the
    // window's still layers (everything but the opening eye, the lamps and the light) with
    // the eye closed and with it fully open.
    // All three are opaque.
    ResampledPicture windowScene { juce::Image::RGB }, stillWindowEyeClosed { juce::Image::RGB },
        stillWindowEyeOpen { juce::Image::RGB };
};

// The editor's pictures, decoded once and then shared by every editor, look-and-feel and
// rainbow button of every plug-in instance in the process. Every instance holds it (through
// SharedEditorArtwork), so the pictures stay decoded from the first editor that opens until the
// last instance is gone: closing and reopening a window, or opening a second instance's, never
// decodes again. Message thread only.
class EditorArtwork
{
public:
    using Pictures = EditorPictures;

    // The first call decodes every picture, side by side on several threads, through the
    // framework's image cache (so one already there is not decoded again).
    Pictures& pictures();

private:
    std::optional<Pictures> decoded;
};

using SharedEditorArtwork = juce::SharedResourcePointer<EditorArtwork>;
