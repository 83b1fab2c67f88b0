#pragma once

// Screenshots of real X windows for the window tests, with the X tools a user has (xwd and
// netpbm), so what is captured is what the X server shows.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quorvane::testing
{
// Where the window tests leave their pictures for a look by eye: beside the test programs.
juce::File screenshotFolder();

// Captures the X window `windowId`, children included, into `png` and decodes it. A window the
// server has not mapped yet cannot be captured, so failed attempts are retried after
// `waitBeforeRetry`. On failure the image is invalid and the tools' messages are in `problem`.
juce::Image captureXWindow (juce::uint64 windowId, const juce::File& png, juce::String& problem,
                            const std::function<void()>& waitBeforeRetry);

// The editor of a hosted plug-in in a window of its own on the desktop, given `settlePumps` turns
// of the message loop (200 ms each) to paint and settle, captured into `png`.
juce::Image captureHostedEditor (juce::AudioPluginInstance& plugin, const juce::File& png, juce::String& problem,
                                 int settlePumps);

// Whether two captures of the same editor show the same picture: of equal size, with fewer than
// one pixel in a hundred off by more than a little in red, green and blue together (window
// systems round the edges of scaled artwork differently).
bool showsTheSamePicture (const juce::Image& shown, const juce::Image& reference);
} // namespace quorvane::testing
