#include "EditorAnimation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
// Animation constants.
constexpr float longestStepSeconds = 2.0f;
constexpr float meterCeilingDb = 6.0f;
constexpr float peakHoldSeconds = 0.06f;
constexpr float meterFallDbPerSecond = 48.0f;
constexpr float lampReleaseSeconds = 0.05f;
constexpr float lampCutOff = 0.001f;
constexpr float eyeEasingSeconds = 0.075f;
constexpr float eyeSnapDistance = 0.0001f;
// Below a full macro the eye stops just short of open, so the closed-lid plate keeps a thin
// ring: only the macro at its maximum shows the scene's eye untouched.
constexpr float eyeCapBelowFull = 0.9999f;
} // namespace

EditorAnimation::MonoStatus EditorAnimation::monoStatus (float correlation) noexcept
{
    if (correlation >= 0.25f)
        return MonoStatus::safe;
    if (correlation >= 0.0f)
        return MonoStatus::check;
    return MonoStatus::phaseRisk; // also what a NaN correlation gives
}

float EditorAnimation::eyeTarget (float macroValue) noexcept
{
    return juce::jlimit (0.0f, 1.0f, 0.01f * macroValue);
}

EditorAnimation::Changes EditorAnimation::step (float elapsedSeconds, float peak, float macroValue, float outputCorrelation) noexcept
{
    const auto lampsBefore = lamps;
    const auto statusBefore = monoStatus (correlation);

    // A stalled message thread gives one long step; a clock running backwards gives none.
    const auto h = juce::jlimit (0.0f, longestStepSeconds, elapsedSeconds);

    const auto isSignal = peak > 0.0f && std::isfinite (peak);
    const auto levelDb = isSignal ? 20.0f * std::log10 (peak) : meterFloorDb;

    if (isSignal && levelDb >= meterDb)
    {
        holdRemaining = peakHoldSeconds;
        meterDb = std::min (levelDb, meterCeilingDb);
    }
    else if (! isSignal && meterDb <= meterFloorDb)
    {
        holdRemaining = peakHoldSeconds;
        meterDb = meterFloorDb;
    }
    else
    {
        // Only the part of the step that outlasts the hold falls.
        const auto falling = std::max (h - holdRemaining, 0.0f);
        holdRemaining = std::max (holdRemaining - h, 0.0f);
        meterDb -= meterFallDbPerSecond * falling;
        if (meterDb <= meterFloorDb)
            meterDb = meterFloorDb;
    }

    const auto lampDecay = std::exp (-h / lampReleaseSeconds);
    for (size_t i = 0; i < lamps.size(); ++i)
    {
        if (meterDb >= lampThresholdsDb[i])
            lamps[i] = 1.0f;
        else if ((lamps[i] *= lampDecay) < lampCutOff)
            lamps[i] = 0.0f;
    }

    const auto target = eyeTarget (macroValue);
    auto eased = eyeOpen + (target - eyeOpen) * (1.0f - std::exp (-h / eyeEasingSeconds));
    if (std::abs (target - eased) < eyeSnapDistance)
        eased = target;
    if (target < 1.0f && eased > eyeCapBelowFull)
        eased = eyeCapBelowFull;

    Changes changes;
    changes.eye = eased != eyeOpen;
    changes.eyeOpenBefore = eyeOpen;
    eyeOpen = eased;

    // In digital silence the output's correlation has nothing to measure and decays to 0,
    // which would read as a warning about programme that is not there: the light keeps what
    // it last said about real signal while the meter shows nothing.
    if (meterDb > meterFloorDb)
        correlation = outputCorrelation;

    for (size_t i = 0; i < lamps.size(); ++i)
        if (lamps[i] != lampsBefore[i])
            changes.lamps |= 1u << i;
    changes.indicator = monoStatus (correlation) != statusBefore;
    return changes;
}
