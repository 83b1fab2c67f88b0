#pragma once

#include <juce_graphics/juce_graphics.h>

// Breaks a tooltip's text into lines: as even in length as `widestLine` allows, and never broken
// after a number, so that a value keeps its unit ("20-500 Hz", "12 dB/oct"). A word wider than
// `widestLine` stands alone on its line, whole.
juce::StringArray tooltipLinesFor (const juce::String& text, const juce::Font& font, float widestLine);

// How wide the widest of `lines` is set in `font`.
float widestLineOf (const juce::StringArray& lines, const juce::Font& font);
