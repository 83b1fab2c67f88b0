#pragma once

#include "PendingFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quorvane::render
{
// A hosted VST3 editor paints into a native window of its own, so painting the hosting
// component into an image shows nothing. The snapshot opens the editor in a real desktop
// window, lets it watch the end of the render and captures that window from the X server
// with xwd and xwdtopnm.

// Throws a failure unless a snapshot can be taken here (an X display and the two programs), so
// that a long render is not wasted on a snapshot that cannot happen. Prepares the display for
// the editor's window, so it must come before the plug-in is loaded.
void checkSnapshotPossible();

// Processes the audio due after the editor has been open for the given seconds; returns false
// once there is none left.
using LiveAudio = std::function<bool (double secondsOpen)>;

// Opens the editor of `instance`, plays `play` through it at real-time pace, and writes the
// editor as it looks at the end as PNG into `png`. Runs the message loop while the editor is
// open; must be called on the message thread.
void captureEditor (juce::AudioPluginInstance& instance, PendingFile& png, const LiveAudio& play);
} // namespace quorvane::render
