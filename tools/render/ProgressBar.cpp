/*
 * Draws a one-line text bar by returning to the start of the line and printing over it.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <string>

namespace quorvane::render
{
// A total of at least 1 keeps the fraction in update from dividing by zero.
ProgressBar::ProgressBar (bool enabled, juce::int64 totalFrames, double sampleRate)
    : shown (enabled), frames (std::max<juce::int64> (1, totalFrames)), rate (sampleRate)
{
}

void ProgressBar::update (juce::int64 done)
{
    const auto now = Clock::now();
    if (! shown || now - lastDraw < std::chrono::milliseconds (100))
        return;
    lastDraw = now;

    constexpr int width = 40;
    const auto fraction = static_cast<double> (done) / static_cast<double> (frames);
    // `done` must not exceed the total, or width - filled turns negative.
    const auto filled = static_cast<int> (fraction * width);
    const auto elapsed = std::chrono::duration<double> (now - started).count();
    // Ten seconds of audio finished in two gives 5x.
    const auto speed = elapsed > 0.0 ? static_cast<double> (done) / rate / elapsed : 0.0;
    std::fprintf (stderr, "\r[%s%s] %3d%%  %.0fx real time ", std::string (static_cast<size_t> (filled), '#').c_str(),
                  std::string (static_cast<size_t> (width - filled), '.').c_str(), static_cast<int> (fraction * 100.0), speed);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::finish()
{
    // With a two-digit speed the bar takes 63 columns, so 72 spaces cover it.
    if (drawn)
        std::fprintf (stderr, "\r%*s\r", 72, "");
}
} // namespace quorvane::render
