#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane::render
{
// A few seconds of the project's own music for trying the effect: a soft chord pad with a
// little natural width, a plucked arpeggio moving between the sides, a mono bass and quiet
// hi-hats. Deterministic, peaking at -3 dBFS.
juce::AudioBuffer<float> makeExampleMaterial (double sampleRate);

inline constexpr double exampleSeconds = 8.0;
inline constexpr double exampleSampleRate = 48000.0;
} // namespace quorvane::render
