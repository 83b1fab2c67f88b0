/*
 * Glues words into pieces that must not be split, then fills lines greedily with as many pieces as
 * fit. A first pass at the full width fixes the number of lines, and a search then narrows the
 * width while that number holds.
 */
#include "TooltipLines.h"

#include <algorithm>

namespace
{
float textWidth (const juce::Font& font, const juce::String& text)
{
    // The -1 measures to the last glyph, and true counts white space.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Words that must stay on one line: a word holding a digit is joined to the word after it.
juce::StringArray unbreakablePieces (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " ", {});
    words.removeEmptyStrings();

    juce::StringArray pieces;
    auto joinNext = false;
    for (const auto& word : words)
    {
        // "20-500 Hz, gradual" gives "20-500 Hz," and "gradual": the first word holds a digit,
        // "Hz," does not.
        if (joinNext && ! pieces.isEmpty())
            pieces.getReference (pieces.size() - 1) << ' ' << word;
        else
            pieces.add (word);
        joinNext = word.containsAnyOf ("0123456789");
    }
    return pieces;
}

juce::StringArray fillLines (const juce::StringArray& pieces, const juce::Font& font, float width)
{
    juce::StringArray lines;
    for (const auto& piece : pieces)
    {
        if (! lines.isEmpty())
        {
            auto& last = lines.getReference (lines.size() - 1);
            const auto longer = last + " " + piece;
            if (textWidth (font, longer) <= width)
            {
                last = longer;
                continue;
            }
        }
        // A piece starting a line is added unmeasured, so one wider than the width still gets its
        // line.
        lines.add (piece);
    }
    return lines;
}
} // namespace

juce::StringArray tooltipLinesFor (const juce::String& text, const juce::Font& font, float widestLine)
{
    const auto pieces = unbreakablePieces (text);
    const auto lineCount = fillLines (pieces, font, widestLine).size();

    // The narrowest width that needs no more lines than the widest does gives even lines.
    auto low = 0.0f, high = widestLine;
    // At each step high is a width known to keep the line count. From 300, nine halvings bring the
    // gap below 1.
    while (high - low > 1.0f)
    {
        const auto mid = 0.5f * (low + high);
        (fillLines (pieces, font, mid).size() <= lineCount ? high : low) = mid;
    }
    // Uses high, as low may need more lines.
    return fillLines (pieces, font, high);
}

float widestLineOf (const juce::StringArray& lines, const juce::Font& font)
{
    auto widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, textWidth (font, line));
    return widest;
}
