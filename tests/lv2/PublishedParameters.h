#pragma once

// The nine parameters as an LV2 host must see them: the plug-in's string IDs, display names,
// plain ranges and defaults, and which one is a switch.
#include <array>

namespace quorvane::lv2test
{
struct PublishedParameter
{
    const char* id;
    const char* label;
    float minimum, maximum, defaultValue;
    bool toggled;
};

inline constexpr std::array<PublishedParameter, 9> publishedParameters { {
    { "orvalume", "BRELAN", 0.0f, 100.0f, 0.0f, false },
    { "rainbow", "RAINBOW BLOOM", 0.0f, 1.0f, 0.0f, true },
    { "width", "WIDTH", 0.0f, 100.0f, 100.0f, false },
    { "harmonics", "HARMONICS", 0.0f, 100.0f, 100.0f, false },
    { "micro_delay", "MICRO DELAY", 0.0f, 100.0f, 100.0f, false },
    { "depth", "DEPTH", 0.0f, 100.0f, 100.0f, false },
    { "glue", "GLUE", 0.0f, 100.0f, 100.0f, false },
    { "rainbow_amount", "RAINBOW AMOUNT", 0.0f, 100.0f, 100.0f, false },
    { "mono_below", "MONO BELOW", 0.0f, 1000.0f, 0.0f, false },
} };
} // namespace quorvane::lv2test
