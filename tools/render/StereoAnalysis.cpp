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
    : sampleRate_ (sampleRate),
      k240_ (std::exp (-1.0f / (0.24f * static_cast<float> (sampleRate)))),
      kShort_ (std::exp (-1.0 / (0.24 * sampleRate))),
      settleFrames_ (std::max<std::int64_t> (1, std::llround (settleSeconds * sampleRate))),
      pointHop_ (std::max<std::int64_t> (1, std::llround (pointInterval * sampleRate))),
      untilNextPoint_ (pointHop_)
{
    points_.reserve (maximumPoints);
}

// A sample that is not a number would poison every running sum from here on.
float StereoAnalyser::measurable (float sample)
{
    if (! std::isfinite (sample))
    {
        ++nonFinite_;
        return 0.0f;
    }
    overFullScale_ += std::abs (sample) > 1.0f ? 1 : 0;
    return sample;
}

void StereoAnalyser::add (const float* left, const float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = measurable (left[i]), r = measurable (right[i]);

        // The plug-in's measure, in its own single precision and order of operations.
        pL_ = k240_ * pL_ + (1.0f - k240_) * l * l;
        pR_ = k240_ * pR_ + (1.0f - k240_) * r * r;
        pLR_ = k240_ * pLR_ + (1.0f - k240_) * l * r;
        const float corr = std::clamp (pLR_ / (std::sqrt (pL_ * pR_) + 1.0e-12f), -1.0f, 1.0f);

        const double mid = 0.5 * (static_cast<double> (l) + r);
        const double side = 0.5 * (static_cast<double> (l) - r);
        shortMid_ = kShort_ * shortMid_ + (1.0 - kShort_) * mid * mid;
        shortSide_ = kShort_ * shortSide_ + (1.0 - kShort_) * side * side;

        peak_[0] = std::max (peak_[0], std::abs (l));
        peak_[1] = std::max (peak_[1], std::abs (r));
        sumSquares_[0] += static_cast<double> (l) * l;
        sumSquares_[1] += static_cast<double> (r) * r;
        sumMid_ += mid * mid;
        sumSide_ += side * side;
        ++frames_;

        const bool audible = 0.5 * (static_cast<double> (pL_) + pR_) > audibleMeanSquare;
        audibleRun_ = audible ? audibleRun_ + 1 : 0;
        if (audible)
        {
            correlationSum_ += corr;
            ++audibleFrames_;
            lowestUnsettled_ = std::min (lowestUnsettled_, corr);
            if (audibleRun_ >= settleFrames_)
            {
                lowestCorrelation_ = std::min (lowestCorrelation_, corr);
                ++settledFrames_;
            }
        }

        if (--untilNextPoint_ == 0)
        {
            untilNextPoint_ = pointHop_;
            const auto width = static_cast<float> (decibels (shortSide_, shortMid_));
            points_.push_back ({ corr, std::isnan (width) ? plotFloorDb : std::clamp (width, plotFloorDb, plotCeilingDb), audible });
            if (points_.size() == maximumPoints)
            {
                // Point i stands for the end of the (i + 1)th interval; the odd ones are the ends
                // of the intervals twice as long.
                for (size_t kept = 0; kept < maximumPoints / 2; ++kept)
                    points_[kept] = points_[2 * kept + 1];
                points_.resize (maximumPoints / 2);
                pointHop_ *= 2;
                untilNextPoint_ = pointHop_;
            }
        }
    }
}

StereoSummary StereoAnalyser::summary() const
{
    StereoSummary s;
    const auto frames = static_cast<double> (std::max<std::int64_t> (1, frames_));
    for (size_t ch = 0; ch < 2; ++ch)
    {
        s.peakDb[ch] = decibels (static_cast<double> (peak_[ch]) * peak_[ch], 1.0);
        s.rmsDb[ch] = decibels (sumSquares_[ch] / frames, 1.0);
    }

    const auto nothing = std::numeric_limits<double>::quiet_NaN();
    s.averageCorrelation = audibleFrames_ > 0 ? correlationSum_ / static_cast<double> (audibleFrames_) : nothing;
    // A file whose sounds are all too short to settle the measure still has a lowest value.
    s.lowestCorrelation = settledFrames_ > 0 ? lowestCorrelation_ : audibleFrames_ > 0 ? lowestUnsettled_ : nothing;
    s.sideToMidDb = decibels (sumSide_, sumMid_);
    // Summing to mono as (L + R) / 2 keeps a centred sound at its level; what is lost is the
    // energy that cancels between the channels.
    s.monoFoldLossDb = -decibels (sumMid_, 0.5 * (sumSquares_[0] + sumSquares_[1]));
    s.nonFiniteSamples = nonFinite_;
    s.samplesOverFullScale = overFullScale_;
    return s;
}
} // namespace quorvane::render
