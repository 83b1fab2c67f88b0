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
      pointHop_ (std::max<std::int64_t> (1, std::llround (pointInterval * sampleRate))),
      untilNextPoint_ (pointHop_)
{
}

void StereoAnalyser::add (const float* left, const float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];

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
        if (audible)
        {
            correlationSum_ += corr;
            ++audibleFrames_;
            lowestCorrelation_ = std::min (lowestCorrelation_, corr);
        }

        if (--untilNextPoint_ == 0)
        {
            untilNextPoint_ = pointHop_;
            const auto width = static_cast<float> (decibels (shortSide_, shortMid_));
            points_.push_back ({ corr, std::isnan (width) ? plotFloorDb : std::clamp (width, plotFloorDb, plotCeilingDb), audible });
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
    s.lowestCorrelation = audibleFrames_ > 0 ? lowestCorrelation_ : nothing;
    s.sideToMidDb = decibels (sumSide_, sumMid_);
    // Summing to mono as (L + R) / 2 keeps a centred sound at its level; what is lost is the
    // energy that cancels between the channels.
    s.monoFoldLossDb = -decibels (sumMid_, 0.5 * (sumSquares_[0] + sumSquares_[1]));
    return s;
}
} // namespace quorvane::render
