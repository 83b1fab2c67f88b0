#pragma once

// The nine parameters, in the order hosts see them. Hosts automate by index and saved projects
// keep values under the IDs, so neither the order nor an ID may ever change. Plain C++ with no
// JUCE: the processor builds its layout from this table, and the signal chain's tests, the
// benchmarks and the render tool read it as it is.
#include "dsp/ParameterSnapshot.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace quorvane::parameters
{
// How a value is shown and read back as text.
enum class Texts
{
    framework, // the framework's own: two decimals for a percentage, Off/On for a toggle
    macro,     // one decimal and "%"; typing keeps only digits and points
    crossover, // "ORIGINAL" at 0, otherwise hertz on the crossover scale
};

struct Parameter
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float step; // the framework snaps to it; skew is always 1 (a linear knob)
    float defaultValue;
    bool toggle; // on at 0.5 and above; the range and step are then 0, 1, 1
    const char* label;
    Texts texts;
    float dsp::ParameterSnapshot::*value; // where the value goes for the signal chain
};

inline constexpr Parameter orvalume { "orvalume", "BRELAN", 0.0f, 100.0f, 0.01f, 0.0f, false, "%", Texts::macro, &dsp::ParameterSnapshot::orvalume };
inline constexpr Parameter rainbow { "rainbow", "RAINBOW BLOOM", 0.0f, 1.0f, 1.0f, 0.0f, true, "", Texts::framework, &dsp::ParameterSnapshot::rainbow };
inline constexpr Parameter width { "width", "WIDTH", 0.0f, 100.0f, 0.01f, 100.0f, false, "%", Texts::framework, &dsp::ParameterSnapshot::width };
inline constexpr Parameter harmonics { "harmonics", "HARMONICS", 0.0f, 100.0f, 0.01f, 100.0f, false, "%", Texts::framework, &dsp::ParameterSnapshot::harmonics };
inline constexpr Parameter microDelay { "micro_delay", "MICRO DELAY", 0.0f, 100.0f, 0.01f, 100.0f, false, "%", Texts::framework, &dsp::ParameterSnapshot::microDelay };
inline constexpr Parameter depth { "depth", "DEPTH", 0.0f, 100.0f, 0.01f, 100.0f, false, "%", Texts::framework, &dsp::ParameterSnapshot::depth };
inline constexpr Parameter glue { "glue", "GLUE", 0.0f, 100.0f, 0.01f, 100.0f, false, "%", Texts::framework, &dsp::ParameterSnapshot::glue };
inline constexpr Parameter rainbowAmount { "rainbow_amount", "RAINBOW AMOUNT", 0.0f, 100.0f, 0.01f, 100.0f, false, "%", Texts::framework, &dsp::ParameterSnapshot::rainbowAmount };
inline constexpr Parameter monoBelow { "mono_below", "MONO BELOW", 0.0f, 1000.0f, 1.0f, 0.0f, false, "", Texts::crossover, &dsp::ParameterSnapshot::monoBelow };

// Host order, index 0 first.
inline constexpr std::array<const Parameter*, 9> all { &orvalume, &rainbow, &width, &harmonics, &microDelay,
                                                       &depth, &glue, &rainbowAmount, &monoBelow };

// The six percentage controls under the macro, in host order; the editor's knobs.
inline constexpr std::array<const Parameter*, 6> controls { &width, &harmonics, &microDelay, &depth, &glue, &rainbowAmount };

template <std::size_t count, typename Field>
constexpr std::array<Field, count> fieldOf (const std::array<const Parameter*, count>& parameters, Field Parameter::*field)
{
    std::array<Field, count> fields {};
    for (std::size_t i = 0; i < count; ++i)
        fields[i] = parameters[i]->*field;
    return fields;
}

// A value by name for a snapshot made with `snapshotOf`.
struct Setting
{
    const Parameter& parameter;
    float value;
};

// Every parameter at its default, then the settings, so a snapshot names only what differs.
constexpr dsp::ParameterSnapshot snapshotOf (std::initializer_list<Setting> settings = {})
{
    dsp::ParameterSnapshot snapshot {};
    for (const auto* parameter : all)
        snapshot.*(parameter->value) = parameter->defaultValue;
    for (const auto& setting : settings)
        snapshot.*(setting.parameter.value) = setting.value;
    return snapshot;
}

namespace detail
{
constexpr bool eachIdOnce()
{
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (std::string_view (all[i]->id) == all[j]->id)
                return false;
    return true;
}

// Every field of the snapshot is fed by exactly one parameter.
constexpr bool eachSnapshotFieldOnce()
{
    if (all.size() * sizeof (float) != sizeof (dsp::ParameterSnapshot))
        return false;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i]->value == all[j]->value)
                return false;
    return true;
}
} // namespace detail

static_assert (detail::eachIdOnce());
static_assert (detail::eachSnapshotFieldOnce());
} // namespace quorvane::parameters
