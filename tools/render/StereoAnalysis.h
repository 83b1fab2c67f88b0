#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane::render
{
// What a listener wants to know about one stereo signal, measured over the whole file.
// Levels of silence are -inf dB and a total cancellation loses +inf dB; a value that does not
// exist for the signal (the correlation or side-to-mid ratio of pure silence) is NaN.
struct StereoSummary
{
    std::array<double, 2> peakDb {};
    std::array<double, 2> rmsDb {};
    double averageCorrelation = 0.0; // of the 240 ms measure, over the audible part
    double lowestCorrelation = 0.0;
    double sideToMidDb = 0.0;          // side energy over mid energy
    double monoFoldLossDb = 0.0;       // level lost when left and right are summed to mono
    std::int64_t nonFiniteSamples = 0; // NaN or infinite; the measures count them as silence
    std::int64_t samplesOverFullScale = 0;
};

// One point of the running measures, taken every `pointSeconds()`, for the plot.
struct StereoPoint
{
    float correlation = 1.0f;
    float sideToMidDb = 0.0f; // short-term, limited to a plottable range
    bool audible = false;
};

// Accumulates a stereo signal block by block. The correlation is the plug-in's own measure:
// exponential averages of L², R² and L·R with a 240 ms time constant, the same start values
// and the same 1e-12 guard, so the report and the plug-in's mono-compatibility light agree.
class StereoAnalyser
{
public:
    // A point every 10 ms, until there are `maximumPoints`: then every other one goes and they
    // come half as often, so that the memory stays the same however long the file is.
    static constexpr double pointInterval = 0.01;
    static constexpr size_t maximumPoints = 8192;
    // Below this short-term level (-60 dBFS) the correlation is a leftover of the last sound,
    // of the 1e-9 start values or of the guard term, not a property of the music, so it is not
    // averaged. From here up the start values bend it by less than 0.1 %.
    static constexpr double audibleMeanSquare = 1.0e-6;
    // The lowest correlation is taken once the measure has heard this long without a break:
    // before, it reflects the first few samples of a passage rather than the passage.
    static constexpr double settleSeconds = 0.24;
    static constexpr float plotFloorDb = -40.0f;
    static constexpr float plotCeilingDb = 20.0f;

    explicit StereoAnalyser (double sampleRate);

    void add (const float* left, const float* right, int numSamples);

    StereoSummary summary() const;
    const std::vector<StereoPoint>& points() const noexcept { return plotPoints; }
    double pointSeconds() const noexcept { return static_cast<double> (pointHop) / rate; }
    double seconds() const noexcept { return static_cast<double> (framesSeen) / rate; }

private:
    float measurable (float sample);

    double rate;
    float correlationSmoothing;
    float leftPower = 1.0e-9f, rightPower = 1.0e-9f, crossPower = 0.0f;
    double shortMidEnergy = 0.0, shortSideEnergy = 0.0;
    double shortSmoothing;

    std::array<float, 2> peak {};
    std::array<double, 2> sumSquares {};
    double sumMid = 0.0, sumSide = 0.0;
    std::int64_t framesSeen = 0;

    double correlationSum = 0.0;
    std::int64_t audibleFrames = 0;
    float lowestCorrelation = 1.0f, lowestUnsettled = 1.0f;
    std::int64_t settleFrames, audibleRun = 0, settledFrames = 0;
    std::int64_t nonFinite = 0, overFullScale = 0;

    std::int64_t pointHop;
    std::int64_t untilNextPoint;
    std::vector<StereoPoint> plotPoints;
};
} // namespace quorvane::render
