#pragma once

#include "PendingFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane::render
{
// A hosted VST3 editor paints into a native window of its own, so painting the hosting
// component into an image shows nothing. The snapshot opens the editor in a real desktop
// window, lets it run its timers for a moment and captures that window from the X server
// with xwd and xwdtopnm.

// Throws a failure unless a snapshot can be taken here (an X display and the two programs), so
// that a long render is not wasted on a snapshot that cannot happen.
void checkSnapshotPossible();

// Writes the editor of `instance`, as it looks now, as PNG into `png`. Runs the message loop
// while the editor is open; must be called on the message thread.
void captureEditor (juce::AudioPluginInstance& instance, PendingFile& png);
} // namespace quorvane::render
