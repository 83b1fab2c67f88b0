#pragma once

#include <array>

// What the editor animates: the level meter with its eight lamps, the eye that follows the
// macro, and the last output correlation. Plain arithmetic, advanced by real elapsed time so
// that a slow or irregular refresh changes smoothness, not speed.
struct EditorAnimation
{
    static constexpr std::array<float, 8> lampThresholdsDb { -54.0f, -42.0f, -32.0f, -24.0f,
                                                             -16.0f, -10.0f, -5.0f, -1.0f };
    static constexpr float meterFloorDb = -100.0f;

    // What the mono-compatibility light says about a correlation.
    enum class MonoStatus
    {
        safe,
        check,
        phaseRisk
    };
    static MonoStatus monoStatus (float correlation) noexcept;

    // The eye's resting openness for a macro value of 0 to 100.
    static float eyeTarget (float macroValue) noexcept;

    // What looks different after a step.
    struct Changes
    {
        bool eye = false;
        float eyeOpenBefore = 0.0f;
        unsigned lamps = 0; // bit i for lamp i
        bool indicator = false;
    };

    // One tick: elapsedSeconds since the previous one, the input peak gathered meanwhile
    // (linear), the macro's value and the output correlation.
    Changes step (float elapsedSeconds, float peak, float macroValue, float outputCorrelation) noexcept;

    float eyeOpen = 0.0f;
    std::array<float, 8> lamps {};
    float meterDb = meterFloorDb;
    float holdRemaining = 0.0f;
    float correlation = 1.0f;
};
