#pragma once

// The gentle glue and the saturation after it, the last stages. Stepped in the feedback loop's
// output pass (OutputStage-inl.h).
#include "Filters.h"

namespace quorvane::dsp
{
// One detector for both channels, so that the level reduction never shifts the image.
struct Glue
{
    void prepare (float sampleRate) noexcept { peak.prepare (28.0f * 0.001f, 190.0f * 0.001f, sampleRate); }
    void reset() noexcept { peak.reset(); }

    EnvelopeFollower peak;
};

// The saturation's blend per unit of drive: 5.5 % at full macro. The exact chain, the
// transcription and the figure tests hold their own copies on purpose (see README.md here).
inline constexpr float saturationBlendPerDrive = 0.055f;
} // namespace quorvane::dsp
