/*
 * Checks that publishing block peaks to a shared atomic keeps the highest one until a reader takes
 * it.
 */
#include "dsp/SoundstageChain.h"

#include <gtest/gtest.h>

#include <limits>

using quorvane::dsp::raisePublishedPeak;

TEST (PeakPublication, OnlyRaisesAndIgnoresSilenceAndNonFinitePeaks)
{
    std::atomic<float> published { 0.0f };

    raisePublishedPeak (published, 0.8f);
    raisePublishedPeak (published, 0.5f);
    EXPECT_EQ (published.load(), 0.8f) << "a lower block peak must not replace a higher one";

    raisePublishedPeak (published, 0.0f);
    raisePublishedPeak (published, std::numeric_limits<float>::infinity());
    raisePublishedPeak (published, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (published.load(), 0.8f);

    // Reading and clearing in one atomic step means a peak raised in between cannot be lost.
    EXPECT_EQ (published.exchange (0.0f), 0.8f);
    raisePublishedPeak (published, 0.5f);
    EXPECT_EQ (published.load(), 0.5f) << "after the editor took the peak, the next block raises it again";
}
