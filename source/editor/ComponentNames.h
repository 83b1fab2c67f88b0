#pragma once

// The names by which the look-and-feel tells apart the components it draws differently from
// their kind: the editor gives them, the look-and-feel asks for them.
namespace componentNames
{
// The macro knob, whose body is painted in the artwork: only its pointer is drawn.
inline constexpr const char* macroKnob = "macro";
// The rainbow amount's caption, which leans along the rainbow.
inline constexpr const char* rainbowAmountCaption = "cloudAmountCaption";
} // namespace componentNames
