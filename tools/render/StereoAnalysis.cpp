#include "StereoAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::render
{
namespace
{
// 0/0 stays NaN, x/0 becomes +inf and 0/x becomes -inf.
double decibels (double energy, double reference)
{
    return 10.0 * std::log10 (energy / reference);
}
} // namespace

StereoAnalyser::StereoAnalyser (double sampleRate)
    : rate (sampleRate),
      correlationSmoothing (std::exp (-1.0f / (0.24f * static_cast<float> (sampleRate)))),
      shortSmoothing (std::exp (-1.0 / (0.24 * sampleRate))),
      settleFrames (std::max<std::int64_t> (1, std::llround (settleSeconds * sampleRate))),
      pointHop (std::max<std::int64_t> (1, std::llround (pointInterval * sampleRate))),
      untilNextPoint (pointHop)
{
    plotPoints.reserve (maximumPoints);
}

// A sample that is not a number would poison every running sum from here on.
float StereoAnalyser::measurable (float sample)
{
    if (! std::isfinite (sample))
    {
        ++nonFinite;
        return 0.0f;
    }
    overFullScale += std::abs (sample) > 1.0f ? 1 : 0;
    return sample;
}

void StereoAnalyser::add (const float* left, const float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = measurable (left[i]), r = measurable (right[i]);

        // The plug-in's measure, in its own single precision and order of operations.
        leftPower = correlationSmoothing * leftPower + (1.0f - correlationSmoothing) * l * l;
        rightPower = correlationSmoothing * rightPower + (1.0f - correlationSmoothing) * r * r;
        crossPower = correlationSmoothing * crossPower + (1.0f - correlationSmoothing) * l * r;
        const float corr = std::clamp (crossPower / (std::sqrt (leftPower * rightPower) + 1.0e-12f), -1.0f, 1.0f);

        const double mid = 0.5 * (static_cast<double> (l) + r);
        const double side = 0.5 * (static_cast<double> (l) - r);
        shortMidEnergy = shortSmoothing * shortMidEnergy + (1.0 - shortSmoothing) * mid * mid;
        shortSideEnergy = shortSmoothing * shortSideEnergy + (1.0 - shortSmoothing) * side * side;

        peak[0] = std::max (peak[0], std::abs (l));
        peak[1] = std::max (peak[1], std::abs (r));
        sumSquares[0] += static_cast<double> (l) * l;
        sumSquares[1] += static_cast<double> (r) * r;
        sumMid += mid * mid;
        sumSide += side * side;
        ++framesSeen;

        const bool audible = 0.5 * (static_cast<double> (leftPower) + rightPower) > audibleMeanSquare;
        audibleRun = audible ? audibleRun + 1 : 0;
        if (audible)
        {
            correlationSum += corr;
            ++audibleFrames;
            lowestUnsettled = std::min (lowestUnsettled, corr);
            if (audibleRun >= settleFrames)
            {
                lowestCorrelation = std::min (lowestCorrelation, corr);
                ++settledFrames;
            }
        }

        if (--untilNextPoint == 0)
        {
            untilNextPoint = pointHop;
            const auto width = static_cast<float> (decibels (shortSideEnergy, shortMidEnergy));
            plotPoints.push_back ({ corr, std::isnan (width) ? plotFloorDb : std::clamp (width, plotFloorDb, plotCeilingDb), audible });
            if (plotPoints.size() == maximumPoints)
            {
                // Point i stands for the end of the (i + 1)th interval; the odd ones are the ends
                // of the intervals twice as long.
                for (size_t kept = 0; kept < maximumPoints / 2; ++kept)
                    plotPoints[kept] = plotPoints[2 * kept + 1];
                plotPoints.resize (maximumPoints / 2);
                pointHop *= 2;
                untilNextPoint = pointHop;
            }
        }
    }
}

StereoSummary StereoAnalyser::summary() const
{
    StereoSummary s;
    const auto frames = static_cast<double> (std::max<std::int64_t> (1, framesSeen));
    for (size_t ch = 0; ch < 2; ++ch)
    {
        s.peakDb[ch] = decibels (static_cast<double> (peak[ch]) * peak[ch], 1.0);
        s.rmsDb[ch] = decibels (sumSquares[ch] / frames, 1.0);
    }

    const auto nothing = std::numeric_limits<double>::quiet_NaN();
    s.averageCorrelation = audibleFrames > 0 ? correlationSum / static_cast<double> (audibleFrames) : nothing;
    // A file whose sounds are all too short to settle the measure still has a lowest value.
    s.lowestCorrelation = settledFrames > 0 ? lowestCorrelation : audibleFrames > 0 ? lowestUnsettled
                                                                                    : nothing;
    s.sideToMidDb = decibels (sumSide, sumMid);
    // Summing to mono as (L + R) / 2 keeps a centred sound at its level; what is lost is the
    // energy that cancels between the channels.
    s.monoFoldLossDb = -decibels (sumMid, 0.5 * (sumSquares[0] + sumSquares[1]));
    s.nonFiniteSamples = nonFinite;
    s.samplesOverFullScale = overFullScale;
    return s;
}
} // namespace quorvane::render
