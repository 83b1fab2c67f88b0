// The report's measures on signals whose answers are known in closed form.
#include "StereoAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using quorvane::render::StereoAnalyser;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;
const double inf = std::numeric_limits<double>::infinity();

struct Stereo
{
    std::vector<float> left, right;
};

// `seconds` of a signal given per sample as (left, right).
Stereo make (double seconds, const std::function<std::pair<float, float> (int)>& sample)
{
    Stereo s;
    const auto n = static_cast<int> (seconds * rate);
    for (int i = 0; i < n; ++i)
    {
        const auto [l, r] = sample (i);
        s.left.push_back (l);
        s.right.push_back (r);
    }
    return s;
}

float sine (int i) { return 0.5f * static_cast<float> (std::sin (2.0 * pi * 441.0 * i / rate)); }

StereoAnalyser analyse (const Stereo& s)
{
    StereoAnalyser analyser { rate };
    // Odd block sizes: the measures must not depend on how the file is cut into blocks.
    for (size_t start = 0; start < s.left.size(); start += 777)
    {
        const auto n = std::min<size_t> (777, s.left.size() - start);
        analyser.add (s.left.data() + start, s.right.data() + start, static_cast<int> (n));
    }
    return analyser;
}

void expectDb (double actual, double expected, const char* what)
{
    if (std::isinf (expected))
        EXPECT_EQ (actual, expected) << what;
    else
        EXPECT_NEAR (actual, expected, 0.05) << what;
}
} // namespace

TEST (StereoAnalysis, KnownStereoPicturesGiveTheirCorrelationWidthAndMonoLoss)
{
    std::mt19937 random { 3 };
    std::normal_distribution<float> noise { 0.0f, 0.1f };

    struct Case
    {
        const char* what;
        std::function<std::pair<float, float> (int)> sample;
        double correlation, sideToMidDb, monoLossDb;
    };
    const std::vector<Case> cases {
        { "same in both channels", [] (int i) { return std::pair { sine (i), sine (i) }; }, 1.0, -inf, 0.0 },
        { "right = -left", [] (int i) { return std::pair { sine (i), -sine (i) }; }, -1.0, inf, inf },
        { "left only", [] (int i) { return std::pair { sine (i), 0.0f }; }, 0.0, 0.0, 3.01 },
        { "independent noise", [&] (int) { return std::pair { noise (random), noise (random) }; }, 0.0, 0.0, 3.01 },
        { "right at half level", [] (int i) { return std::pair { sine (i), 0.5f * sine (i) }; }, 1.0, -9.54, 0.46 },
    };

    for (const auto& c : cases)
    {
        const auto s = analyse (make (2.0, c.sample)).summary();
        EXPECT_NEAR (s.averageCorrelation, c.correlation, 0.05) << c.what;
        expectDb (s.sideToMidDb, c.sideToMidDb, c.what);
        expectDb (s.monoFoldLossDb, c.monoLossDb, c.what);
    }
}

TEST (StereoAnalysis, LevelsArePeakAndRmsPerChannel)
{
    const auto s = analyse (make (1.0, [] (int i) { return std::pair { sine (i), 0.25f * sine (i) }; })).summary();
    EXPECT_NEAR (s.peakDb[0], -6.02, 0.01);
    EXPECT_NEAR (s.rmsDb[0], -9.03, 0.01);
    EXPECT_NEAR (s.peakDb[1], -18.06, 0.01);
    EXPECT_NEAR (s.rmsDb[1], -21.07, 0.01);
}

// Equal power, correlation switching from +1 to -1: the averaged L·R falls as 2·exp(-t/τ) − 1,
// so with the plug-in's 240 ms it crosses zero after τ·ln 2 = 166 ms.
TEST (StereoAnalysis, CorrelationFollowsWithTheTimeConstantOf240Milliseconds)
{
    const auto switchAt = static_cast<int> (rate);
    const auto analyser = analyse (make (2.0, [&] (int i) { return std::pair { sine (i), i < switchAt ? sine (i) : -sine (i) }; }));
    const auto& points = analyser.points();
    const auto at = [&] (double seconds) { return points[static_cast<size_t> (seconds / StereoAnalyser::pointInterval) - 1].correlation; };

    EXPECT_GT (at (1.0), 0.99f);
    EXPECT_NEAR (at (1.0 + 0.24 * std::log (2.0)), 0.0f, 0.03f);
    EXPECT_LT (at (2.0), -0.95f);
    EXPECT_NEAR (analyser.summary().lowestCorrelation, at (2.0), 0.01);
}

// In silence the plug-in's measure holds its last value and then sinks to 0 through its guard
// term: neither says anything about the music, so silence is left out of the averages.
TEST (StereoAnalysis, SilenceNeitherLowersTheCorrelationNorHasOne)
{
    const auto withTail = analyse (make (12.0, [] (int i) { return i < static_cast<int> (rate) ? std::pair { sine (i), sine (i) } : std::pair { 0.0f, 0.0f }; })).summary();
    EXPECT_GT (withTail.averageCorrelation, 0.99);
    EXPECT_GT (withTail.lowestCorrelation, 0.99);

    const auto silent = analyse (make (1.0, [] (int) { return std::pair { 0.0f, 0.0f }; })).summary();
    EXPECT_TRUE (std::isnan (silent.averageCorrelation));
    EXPECT_TRUE (std::isnan (silent.sideToMidDb));
    EXPECT_TRUE (std::isnan (silent.monoFoldLossDb));
    EXPECT_EQ (silent.peakDb[0], -inf);
}

// Until the 240 ms measure has heard a passage for that long, it stands for the passage's first
// few samples only: on near-mono material that starts from silence they would set the lowest
// correlation.
TEST (StereoAnalysis, TheLowestCorrelationIsTakenOnceTheMeasureHasSettled)
{
    std::mt19937 random { 7 };
    std::normal_distribution<float> noise { 0.0f, 0.01f };
    const auto nearMono = [&] (int i) { return std::pair { sine (i) + noise (random), 0.95f * sine (i) + noise (random) }; };

    const auto settled = analyse (make (2.0, nearMono)).summary();
    EXPECT_GT (settled.averageCorrelation, 0.99);
    EXPECT_NEAR (settled.lowestCorrelation, settled.averageCorrelation, 0.005);

    // Sounds too short to settle the measure still have a lowest value.
    const auto brief = analyse (make (0.1, nearMono)).summary();
    EXPECT_FALSE (std::isnan (brief.lowestCorrelation));
}

TEST (StereoAnalysis, CountsSamplesThatAreNotNumbersOrOverFullScaleAndMeasuresTheRest)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto s = analyse (make (1.0, [&] (int i) { return i % 10 == 0 ? std::pair { nan, -std::numeric_limits<float>::infinity() }
                                                                        : std::pair { sine (i), 3.0f * sine (i) }; })).summary();
    EXPECT_EQ (s.nonFiniteSamples, 2 * 4800);
    // The right channel is 1.5 times full scale at its peak: over it for a third of each cycle.
    EXPECT_NEAR (static_cast<double> (s.samplesOverFullScale), 0.9 * 48000.0 * (1.0 - 2.0 * std::asin (1.0 / 1.5) / pi), 500.0);
    EXPECT_NEAR (s.peakDb[0], -6.02, 0.01);
    EXPECT_NEAR (s.averageCorrelation, 1.0, 0.05);
    EXPECT_TRUE (std::isfinite (s.monoFoldLossDb));
}

// The plot's points stay within a fixed number whatever the length, also at 1 Hz, where one
// point per 10 ms would be one per sample.
TEST (StereoAnalysis, KeepsAFixedNumberOfPointsHoweverLongTheFile)
{
    struct Case
    {
        double rate;
        std::int64_t frames;
    };
    for (const auto& c : { Case { rate, 48000 * 200 }, Case { 1.0, 1000000 } })
    {
        StereoAnalyser analyser { c.rate };
        const std::vector<float> block (4096, 0.25f);
        for (std::int64_t done = 0; done < c.frames; done += 4096)
            analyser.add (block.data(), block.data(), 4096);
        const auto points = analyser.points().size();
        EXPECT_LE (points, StereoAnalyser::maximumPoints) << c.rate;
        EXPECT_GE (points, StereoAnalyser::maximumPoints / 2) << c.rate;
        EXPECT_NEAR (static_cast<double> (points) * analyser.pointSeconds(), analyser.seconds(), analyser.pointSeconds()) << c.rate;
    }
}
