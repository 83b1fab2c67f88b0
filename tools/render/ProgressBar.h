#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

namespace quorvane::render
{
// A bar on standard error, redrawn in place at most ten times a second.
class ProgressBar
{
public:
    // `enabled` false makes a bar that never draws.
    ProgressBar (bool enabled, juce::int64 totalFrames, double sampleRate);

    // Redraws the bar for `done` of the total frames, unless it was drawn less than a tenth of a
    // second ago.
    void update (juce::int64 done);

    // Clears the bar from the line, if it was ever drawn.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    bool shown, drawn = false;
    juce::int64 frames;
    double rate;
    Clock::time_point started = Clock::now(), lastDraw {}; // the first block draws the bar at once
};
} // namespace quorvane::render
