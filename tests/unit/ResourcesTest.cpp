// The artwork and the typeface compiled into the plug-in: the by-name lookup, and that each
// file decodes as the drawing code expects it.
#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
// Ties the name used for lookup to the file name it came from and to the embedded bytes. The
// pointer refers to the compiled-in array and is not owned.
struct Resource
{
    const char* name;
    const char* fileName;
    const char* data;
    int size;
};

// The seven files the plug-in was first made with, in their table order, and the panel drawn
// at twice the resolution for high-density displays after them.
const std::array<Resource, 8> resources { {
    { "OrvalumeBackground_png", "OrvalumeBackground.png", BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize },
    { "RainbowFlash_png", "RainbowFlash.png", BinaryData::RainbowFlash_png, BinaryData::RainbowFlash_pngSize },
    { "QuorvaneEyeTextPlate_png", "QuorvaneEyeTextPlate.png", BinaryData::QuorvaneEyeTextPlate_png, BinaryData::QuorvaneEyeTextPlate_pngSize },
    { "EyeKnob_png", "EyeKnob.png", BinaryData::EyeKnob_png, BinaryData::EyeKnob_pngSize },
    { "BlackControlPanel_png", "BlackControlPanel.png", BinaryData::BlackControlPanel_png, BinaryData::BlackControlPanel_pngSize },
    { "TurquoiseBacking_png", "TurquoiseBacking.png", BinaryData::TurquoiseBacking_png, BinaryData::TurquoiseBacking_pngSize },
    { "VorlenScribble_ttf", "VorlenScribble.ttf", BinaryData::VorlenScribble_ttf, BinaryData::VorlenScribble_ttfSize },
    { "BlackControlPanel2x_png", "BlackControlPanel2x.png", BinaryData::BlackControlPanel2x_png, BinaryData::BlackControlPanel2x_pngSize },
} };

// Returns an invalid image when the bytes can't be decoded, so callers check isValid first. The
// cache identifies data by its address, which suits embedded arrays because they never move or
// change.
juce::Image decode (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// JUCE 8 measures glyphs by a chosen kind of metrics, and its fonts use the portable kind;
// JUCE 7 has that one kind only.
void glyphPositions (juce::Typeface& typeface, const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets)
{
#if JUCE_MAJOR_VERSION >= 8
    // For n glyphs, offsets receives n + 1 entries, the last being where the text ends, so
    // neighbouring entries differ by a glyph's advance.
    typeface.getGlyphPositions (juce::TypefaceMetricsKind::portable, text, glyphs, offsets);
#else
    typeface.getGlyphPositions (text, glyphs, offsets);
#endif
}

void glyphOutline (juce::Typeface& typeface, int glyph, juce::Path& outline)
{
#if JUCE_MAJOR_VERSION >= 8
    // Must use the same metrics kind as the positions, or outlines and advances would be on
    // different scales.
    typeface.getOutlineForGlyph (juce::TypefaceMetricsKind::portable, glyph, outline);
#else
    typeface.getOutlineForGlyph (glyph, outline);
#endif
}
} // namespace

TEST (EmbeddedResources, EveryNameFindsItsDataSizeAndFileName)
{
    // Fatal, because the loop reads the generated lists by index. The count also catches a
    // resource added without an entry in this table.
    ASSERT_EQ (BinaryData::namedResourceListSize, static_cast<int> (resources.size()));
    for (size_t i = 0; i < resources.size(); ++i)
    {
        const auto& r = resources[i];
        EXPECT_STREQ (BinaryData::namedResourceList[i], r.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], r.fileName);

        // Starts at a value no lookup returns, so a call that leaves the size unwritten shows.
        int size = -1;
        // Compares addresses, not contents: the lookup must return the embedded array itself.
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data) << r.name;
        EXPECT_EQ (size, r.size) << r.name;
        // An empty file would satisfy the comparison above, since both sizes would be zero.
        EXPECT_GT (size, 0) << r.name;
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.fileName);
    }
}

TEST (EmbeddedResources, UnknownNamesFindNothing)
{
    // Near misses of real names: the file name, other letter cases and names without their suffix.
    // The match must be exact.
    for (const char* name : { "EyeKnob.png", "eyeknob_png", "EYEKNOB_PNG", "", "EyeKnob", "TurquoiseBacking" })
    {
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << '"' << name << '"';
        // A failed lookup must write 0 over the initial -1, so a caller that looks only at the
        // size sees no data.
        EXPECT_EQ (size, 0) << '"' << name << '"';
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr) << '"' << name << '"';
    }

    int size = -1;
    // A null name counts as unknown and gives the same answer as any other.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, ImagesDecodeWithTheirSizeAndAlpha)
{
    struct Expected
    {
        const char* data;
        int size;
        int width;
        int height;
        // Tells whether the pixel format has an alpha channel, not whether any pixel is actually
        // transparent.
        bool alpha;
    };
    // The mask is 1536 by 1024, the same 3:2 shape as the 750 by 500 editor, so it scales by 2.048
    // both ways without distortion. The high-density panel is exactly twice 752 by 231, so it can
    // replace the smaller one in the same place.
    const std::array<Expected, 7> images { {
        { BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize, 1536, 1024, true },
        { BinaryData::RainbowFlash_png, BinaryData::RainbowFlash_pngSize, 1536, 1024, true },
        { BinaryData::QuorvaneEyeTextPlate_png, BinaryData::QuorvaneEyeTextPlate_pngSize, 1536, 1024, false },
        { BinaryData::EyeKnob_png, BinaryData::EyeKnob_pngSize, 512, 512, true },
        { BinaryData::BlackControlPanel_png, BinaryData::BlackControlPanel_pngSize, 752, 231, true },
        { BinaryData::TurquoiseBacking_png, BinaryData::TurquoiseBacking_pngSize, 2048, 682, true },
        { BinaryData::BlackControlPanel2x_png, BinaryData::BlackControlPanel2x_pngSize, 1504, 462, true },
    } };

    for (const auto& e : images)
    {
        const auto image = decode (e.data, e.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
        EXPECT_EQ (image.hasAlphaChannel(), e.alpha) << e.width << " x " << e.height;
    }
}

TEST (EmbeddedResources, RainbowMaskLiesOnTheArcInTheUpperRight)
{
    // The hidden button answers where this alpha exceeds 32; it must stay on the painted arc.
    const auto image = decode (BinaryData::RainbowFlash_png, BinaryData::RainbowFlash_pngSize);
    ASSERT_TRUE (image.isValid());
    // Opened once for the whole scan, which avoids setting up pixel access again for each of about
    // 1.5 million pixels.
    const juce::Image::BitmapData pixels { image, juce::Image::BitmapData::readOnly };

    // The limits start inside out, so the first hit replaces all four.
    int hits = 0, left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > 32)
            {
                ++hits;
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    // Also guards the limits below: with no hits at all they would keep their starting values and
    // pass.
    EXPECT_GT (hits, 20000) << "the arc should be a sizeable target";
    // Limits are in mask pixels. Divided by 2.048, the left edge of 650 is about 317 in the
    // editor, and the rows 76 to 685 are about 37 to 334.
    EXPECT_GE (left, 650);
    EXPECT_LE (right, 1535);
    EXPECT_GE (top, 76);
    EXPECT_LE (bottom, 685);
}

TEST (EmbeddedResources, TypefaceCoversEveryCharacterTheEditorShows)
{
    // Made from the embedded bytes, so the test doesn't depend on the font being installed on the
    // machine.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::VorlenScribble_ttf,
                                                                   static_cast<size_t> (BinaryData::VorlenScribble_ttfSize));
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Vorlen Scribble");

    // A label that brings in a new character needs it added here, or a missing glyph would go
    // unnoticed. Repeated characters are simply checked again.
    const juce::String shown = "WIDTH HARMONICS MICRO DELAY DEPTH GLUE Rainbow Amount MONO BELOW "
                               "MONO COMPATIBILITY SAFE CHECK PHASE RISK ORIGINAL 0123456789.% Hz -";
    for (auto character : shown)
    {
        // A space has no outline and would fail the check for a drawn glyph.
        if (character == ' ')
            continue;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        juce::Path outline;
        // One character at a time, so kerning and ligatures can't affect the result and a failure
        // names the character.
        const auto text = juce::String::charToString (character);
        glyphPositions (*typeface, text, glyphs, offsets);
        // Fatal, because the first glyph is read straight after.
        ASSERT_EQ (glyphs.size(), 1);
        glyphOutline (*typeface, glyphs[0], outline);
        EXPECT_FALSE (outline.isEmpty()) << "no drawn glyph for '" << juce::String::charToString (character) << "'";
        // The difference is the glyph's advance. Without one, the next character would be drawn on
        // top of it.
        EXPECT_GT (offsets[1], offsets[0]) << "zero advance for '" << juce::String::charToString (character) << "'";
    }
}
