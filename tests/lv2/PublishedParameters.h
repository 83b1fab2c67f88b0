#pragma once

// The nine parameters as an LV2 host must see them: the plug-in's string IDs, display names,
// plain ranges and defaults, which one is a switch, which one steps in whole numbers and which
// are percentages. Written out here rather than read from the plug-in's table, so that a change
// there shows.
#include <array>

namespace quorvane::lv2test
{
struct PublishedParameter
{
    const char* id;
    const char* label;
    float minimum, maximum, defaultValue;
    bool toggled, integer, percent;
};

inline constexpr std::array<PublishedParameter, 9> publishedParameters { {
    { "orvalume", "BRELAN", 0.0f, 100.0f, 0.0f, false, false, true },
    { "rainbow", "RAINBOW BLOOM", 0.0f, 1.0f, 0.0f, true, false, false },
    { "width", "WIDTH", 0.0f, 100.0f, 100.0f, false, false, true },
    { "harmonics", "HARMONICS", 0.0f, 100.0f, 100.0f, false, false, true },
    { "micro_delay", "MICRO DELAY", 0.0f, 100.0f, 100.0f, false, false, true },
    { "depth", "DEPTH", 0.0f, 100.0f, 100.0f, false, false, true },
    { "glue", "GLUE", 0.0f, 100.0f, 100.0f, false, false, true },
    { "rainbow_amount", "RAINBOW AMOUNT", 0.0f, 100.0f, 100.0f, false, false, true },
    { "mono_below", "MONO BELOW", 0.0f, 1000.0f, 0.0f, false, true, false },
} };
} // namespace quorvane::lv2test
