// The painted window checked pixel by pixel where the layout makes the colour certain: the
// eye against the artwork it is made of, the lamps, the rainbow bloom and the
// mono-compatibility indicator.
#include "EditorFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float imageScale = 750.0f / 1536.0f;

// The window pixel that covers an artwork point.
juce::Point<int> windowPixel (float artworkX, float artworkY)
{
    return { static_cast<int> (std::floor (artworkX * imageScale)), static_cast<int> (std::floor (artworkY * imageScale)) };
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

// Brightness times 1.2, capped at 1, with hue, saturation and alpha kept, worked out from
// 8-bit RGB by the usual six-sector rule.
juce::uint32 brightenedByHsb (juce::uint32 argb)
{
    const auto r = static_cast<double> ((argb >> 16) & 0xFF), g = static_cast<double> ((argb >> 8) & 0xFF),
               b = static_cast<double> (argb & 0xFF);
    const auto hi = std::max ({ r, g, b }), lo = std::min ({ r, g, b });
    const auto saturation = hi > 0.0 ? (hi - lo) / hi : 0.0;
    auto hue = 0.0;
    if (hi > lo)
    {
        const auto span = hi - lo;
        hue = hi == r ? (g - b) / span : hi == g ? 2.0 + (b - r) / span
                                                 : 4.0 + (r - g) / span;
        hue = std::fmod (hue / 6.0 + 1.0, 1.0);
    }
    const auto brightness = std::min (1.0, hi / 255.0 * 1.2);

    const auto sector = hue * 6.0;
    const auto f = sector - std::floor (sector);
    const auto v = brightness * 255.0, p = v * (1.0 - saturation), q = v * (1.0 - saturation * f),
               t = v * (1.0 - saturation * (1.0 - f));
    double rgb[3] {};
    switch (static_cast<int> (sector) % 6)
    {
        case 0:
            rgb[0] = v;
            rgb[1] = t;
            rgb[2] = p;
            break;
        case 1:
            rgb[0] = q;
            rgb[1] = v;
            rgb[2] = p;
            break;
        case 2:
            rgb[0] = p;
            rgb[1] = v;
            rgb[2] = t;
            break;
        case 3:
            rgb[0] = p;
            rgb[1] = q;
            rgb[2] = v;
            break;
        case 4:
            rgb[0] = t;
            rgb[1] = p;
            rgb[2] = v;
            break;
        default:
            rgb[0] = v;
            rgb[1] = p;
            rgb[2] = q;
            break;
    }
    const auto channel = [] (double c) { return static_cast<juce::uint32> (std::lround (c)); };
    return (argb & 0xFF000000) | channel (rgb[0]) << 16 | channel (rgb[1]) << 8 | channel (rgb[2]);
}

// The eight lamps: centre in artwork pixels and colour.
struct Lamp
{
    float x, y;
    juce::uint32 rgb;
};
constexpr Lamp lamps[] = { { 242, 672, 0xFF391E }, { 283, 665, 0xFF391E }, { 324, 660, 0xFF391E }, { 366, 652, 0x9DD923 }, { 534, 631, 0x9DD923 }, { 576, 624, 0xFF391E }, { 617, 619, 0xFF391E }, { 661, 612, 0xFF391E } };

// Pixels that a glyph of the text covers completely when drawn the way the indicator draws it.
std::vector<juce::Point<int>> solidGlyphPixels (const juce::String& text, float fontHeight, juce::Rectangle<int> area)
{
    OrvalumeLookAndFeel lookAndFeel;
    juce::Image mask (juce::Image::ARGB, 750, 730, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.setFont (makeScribbleFont (lookAndFeel.scribbleTypeface, fontHeight));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    }
    std::vector<juce::Point<int>> solid;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (mask.getPixelAt (x, y).getAlpha() == 255)
                solid.push_back ({ x, y });
    return solid;
}

// Between each upper-lid point of the open eye's contour and the matching point of the
// plate's outline (1.04 x 1.06 about 427, 420), the first window pixel where scene and plate
// differ, or (-1, -1).
juce::Point<int> ringPixelWhereArtworkDiffers (const juce::Image& scene, const juce::Image& plate)
{
    const std::pair<float, float> upperLid[] = { { 310, 334 }, { 351, 320 }, { 386, 316 }, { 426, 311 }, { 460, 319 }, { 500, 331 }, { 535, 345 }, { 570, 361 }, { 607, 381 } };
    for (const auto& [x, y] : upperLid)
    {
        const auto outlineY = 420.0f + 1.06f * (y - 420.0f);
        const auto outlineX = 427.0f + 1.04f * (x - 427.0f);
        const auto p = windowPixel (0.5f * (x + outlineX), 0.5f * (y + outlineY));
        if (distance (scene.getPixelAt (p.x, p.y), plate.getPixelAt (p.x, p.y)) > 24)
            return p;
    }
    return { -1, -1 };
}

// Whether the image is the same colour all around a pixel, so that scaling it cannot blur it.
bool uniformAround (const juce::Image& image, int x, int y)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (image.getPixelAt (x + dx, y + dy) != image.getPixelAt (x, y))
                return false;
    return true;
}

bool showsText (const juce::Image& window, const juce::String& text, float fontHeight, juce::Rectangle<int> area)
{
    const auto solid = solidGlyphPixels (text, fontHeight, area);
    return ! solid.empty()
        && std::all_of (solid.begin(), solid.end(), [&] (auto p) { return window.getPixelAt (p.x, p.y) == juce::Colours::white; });
}
} // namespace

TEST (EditorIndicatorColours, AreTheStatusColoursBrightenedByTwentyPercent)
{
    struct Case
    {
        juce::uint32 status;
        juce::uint32 shown;
    };
    for (const auto& c : { Case { 0xFF43A15B, 0xFF50C16D }, Case { 0xFFDEAA36, 0xFFFFC33E }, Case { 0xFFC33D33, 0xFFEA493D } })
        EXPECT_EQ (brightenedByHsb (c.status), c.shown) << std::hex << c.status;
}

using PaintedEditor = EditorFixture;

TEST_F (PaintedEditor, TheIndicatorShowsTheStatusOfTheLatestCorrelation)
{
    struct Case
    {
        float correlation;
        const char* word;
        juce::uint32 colour;
    };
    const Case cases[] = {
        { 1.0f, "SAFE", 0xFF50C16D },
        { 0.25f, "SAFE", 0xFF50C16D },
        { 0.2499f, "CHECK", 0xFFFFC33E },
        { 0.0f, "CHECK", 0xFFFFC33E },
        { -0.01f, "PHASE RISK", 0xFFEA493D },
        { -1.0f, "PHASE RISK", 0xFFEA493D },
        { std::numeric_limits<float>::quiet_NaN(), "PHASE RISK", 0xFFEA493D },
    };
    const juce::Rectangle<int> wordArea { 525, 434, 210, 26 };

    openEditor();
    EXPECT_EQ (render().getPixelAt (497, 450), juce::Colour (0xFF50C16D)) << "before the first tick the light shows SAFE";

    for (const auto& c : cases)
    {
        processor.inputPeak.store (0.5f); // programme playing: the light follows its correlation
        processor.outputCorrelation.store (c.correlation);
        tick();
        const auto window = render();
        // Two pixels of the status circle clear of its highlight.
        EXPECT_EQ (window.getPixelAt (497, 450), juce::Colour (c.colour)) << c.correlation;
        EXPECT_EQ (window.getPixelAt (488, 441), juce::Colour (c.colour)) << c.correlation;
        EXPECT_TRUE (showsText (window, "MONO COMPATIBILITY", 18.0f, { 525, 410, 210, 22 })) << c.correlation;
        for (const char* word : { "SAFE", "CHECK", "PHASE RISK" })
            EXPECT_EQ (showsText (window, word, 23.0f, wordArea), juce::String (word) == c.word) << c.correlation << " " << word;
    }
    keepForInspection (render(), "editor-phase-risk");
}

TEST_F (PaintedEditor, TheLampsShowTheInputLevel)
{
    const auto scene = sceneFrom (BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize);

    const auto dark = [&] (juce::Point<int> p) { return scene.getPixelAt (p.x, p.y).overlaidWith (juce::Colour (0xDB000000)); };
    const auto lit = [&] (juce::Point<int> p, juce::uint32 rgb) {
        // Glow (alpha 0.48 at its centre) under the core (alpha 0.23), no darkening.
        return scene.getPixelAt (p.x, p.y).overlaidWith (juce::Colour (rgb).withAlpha (juce::uint8 (122))).overlaidWith (juce::Colour (rgb).withAlpha (juce::uint8 (59)));
    };

    openEditor();
    const auto unlit = render();
    keepForInspection (render (OrvalumeAudioProcessorEditor::lampArea, 2.0f), "editor-lamps-dark@2x");
    for (const auto& lamp : lamps)
    {
        const auto p = windowPixel (lamp.x, lamp.y);
        EXPECT_LE (distance (unlit.getPixelAt (p.x, p.y), dark (p)), 8) << "lamp at " << lamp.x;
    }

    struct Case
    {
        float peak;
        int lit;
    };
    for (const auto& c : { Case { 1.0f, 8 }, Case { 0.5f, 6 } })
    {
        openEditor();
        processor.inputPeak.store (c.peak);
        tick();
        const auto window = render();
        keepForInspection (render (OrvalumeAudioProcessorEditor::lampArea, 2.0f), "editor-lamps-" + juce::String (c.lit) + "-lit@2x");
        for (int i = 0; i < 8; ++i)
        {
            const auto& lamp = lamps[i];
            const auto p = windowPixel (lamp.x, lamp.y);
            const auto shown = window.getPixelAt (p.x, p.y);
            if (i < c.lit)
            {
                EXPECT_LE (distance (shown, lit (p, lamp.rgb)), 24) << "peak " << c.peak << " lamp " << i;
            }
            else
            {
                EXPECT_LE (distance (shown, dark (p)), 8) << "peak " << c.peak << " lamp " << i;
            }
        }
    }
    keepForInspection (render(), "editor-lamps-half-scale");
}

TEST_F (PaintedEditor, LitLampsGlowInTheirColourInDarkSocketsAndDarkOnesStayDark)
{
    openEditor();
    const auto dark = render();
    processor.inputPeak.store (1.0f);
    tick();
    const auto lit = render();

    for (const auto& lamp : lamps)
    {
        const auto centre = windowPixel (lamp.x, lamp.y);
        const auto glass = lit.getPixelAt (centre.x, centre.y);
        EXPECT_GT (glass.getSaturation(), 0.65f) << "lamp at " << lamp.x << ": a lit lamp is its colour, not a pale tint";
        EXPECT_NEAR (glass.getHue(), juce::Colour (lamp.rgb).getHue(), 0.04f) << "lamp at " << lamp.x;
        EXPECT_LT (dark.getPixelAt (centre.x, centre.y).getPerceivedBrightness(), 0.2f) << "lamp at " << lamp.x;

        // The socket round the glass is dark metal, so the lit glass stands out of it.
        for (const auto side : { -16.5f, 16.5f })
        {
            const auto rim = windowPixel (lamp.x + side, lamp.y);
            EXPECT_LT (lit.getPixelAt (rim.x, rim.y).getPerceivedBrightness(), glass.getPerceivedBrightness() - 0.25f)
                << "lamp at " << lamp.x << ", rim " << side;
        }
    }
}

TEST_F (PaintedEditor, TheEyeOpensWithTheMacro)
{
    const auto scene = sceneFrom (BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize);
    const auto plate = sceneFrom (BinaryData::QuorvaneEyeTextPlate_png, BinaryData::QuorvaneEyeTextPlate_pngSize);
    const auto lidLine = juce::Colour (0x73BEB7AA);

    // Inside the open eye, and on the closed lids' curve.
    const auto centre = windowPixel (427, 420), onLid = windowPixel (428.25f, 455.5f);
    for (const auto p : { centre, onLid })
        ASSERT_GT (distance (scene.getPixelAt (p.x, p.y), plate.getPixelAt (p.x, p.y)), 24)
            << "the artwork should tell open and closed eye apart at " << p.toString();
    ASSERT_GT (distance (plate.getPixelAt (onLid.x, onLid.y), plate.getPixelAt (onLid.x, onLid.y).overlaidWith (lidLine)), 12);

    // In the ring between the contour and the slightly larger outline that the plate covers:
    // a point along the upper lid where the two pictures differ (where they are alike, which
    // of them shows cannot be seen and is not checked).
    const auto ring = ringPixelWhereArtworkDiffers (scene, plate);

    enum Shows
    {
        Scene,
        Plate,
        PlateWithLid
    };
    struct Case
    {
        float macro;
        Shows centre, onLid, ring;
    };
    const Case cases[] = {
        { 0.0f, Plate, PlateWithLid, Plate },
        { 0.1f, Plate, PlateWithLid, Plate }, // eyeOpen 0.001 still counts as closed
        { 0.2f, Plate, Plate, Plate },        // a hairline opening along the corner line, no lid line
        { 20.0f, Scene, Plate, Plate },
        { 50.0f, Scene, Scene, Plate },
        { 80.0f, Scene, Scene, Plate },
        { 99.99f, Scene, Scene, Plate }, // the eye stays just short of open
        { 100.0f, Scene, Scene, Scene }, // the scene's eye untouched
    };

    const auto expected = [&] (Shows what, juce::Point<int> p) {
        const auto platePixel = plate.getPixelAt (p.x, p.y);
        return what == Scene ? scene.getPixelAt (p.x, p.y) : what == Plate ? platePixel
                                                                           : platePixel.overlaidWith (lidLine);
    };
    const auto others = [] (Shows what) { return what == Scene ? std::vector<Shows> { Plate, PlateWithLid } : what == Plate ? std::vector<Shows> { Scene, PlateWithLid }
                                                                                                                            : std::vector<Shows> { Scene, Plate }; };

    for (const auto& c : cases)
    {
        setParameter ("orvalume", c.macro);
        openEditor();
        const auto window = render();
        for (const auto& [p, what] : { std::pair { centre, c.centre }, std::pair { onLid, c.onLid }, std::pair { ring, c.ring } })
        {
            if (p.x < 0)
                continue;
            const auto shown = window.getPixelAt (p.x, p.y);
            for (const auto other : others (what))
                EXPECT_LT (distance (shown, expected (what, p)), distance (shown, expected (other, p)))
                    << "macro " << c.macro << " at " << p.toString() << " shows " << other << " instead of " << what;
        }
        const auto name = "editor-macro-" + juce::String (c.macro);
        keepForInspection (window, name);
        keepForInspection (render (OrvalumeAudioProcessorEditor::eyeArea, 2.0f), name + "-eye@2x");
    }
}

namespace
{
// The opening's edges at an openness, in artwork pixels, on two columns of the eye: beside the
// iris near the inner corner (x 300), and close to each corner (x 240 and 615), where the lids
// are only a few window pixels apart. Each edge lies the openness of the way from the corner
// line to the contour (upper lid at x 300; lower lid at x 240 and 615).
struct LidColumn
{
    float x, cornerLineY, contourY;
};
constexpr LidColumn upperLidBesideIris { 300.0f, 442.83f, 341.33f };
constexpr LidColumn lowerLidsNearCorners[] = { { 240.0f, 448.45f, 469.97f }, { 615.0f, 413.37f, 442.52f } };

float lidEdgeY (const LidColumn& column, float openness)
{
    return column.cornerLineY + (column.contourY - column.cornerLineY) * openness;
}

float brightnessAt (const juce::Image& window, float artworkX, float artworkY)
{
    const auto p = windowPixel (artworkX, artworkY);
    return window.getPixelAt (p.x, p.y).getPerceivedBrightness();
}
} // namespace

TEST_F (PaintedEditor, TheEyeOpensLikeALidWithNoStrayLashes)
{
    // The closed eye's lash line runs under the closed lids' curve, up to a third of the lower
    // lid below the corner line near the corners: from half open on it is gone.
    for (const auto macro : { 50.0f, 80.0f })
    {
        setParameter ("orvalume", macro);
        openEditor();
        const auto window = render();
        const auto openness = 0.01f * macro;

        // The lid above the opening is clearly darker than the white of the eye below its edge.
        const auto edge = lidEdgeY (upperLidBesideIris, openness);
        const auto lid = brightnessAt (window, upperLidBesideIris.x, edge - 8.0f);
        const auto eye = brightnessAt (window, upperLidBesideIris.x, edge + 8.0f);
        EXPECT_GT (eye - lid, 0.15f) << "macro " << macro << ": lid " << lid << ", eye " << eye;

        // Between the opening and the contour near the corners only lid shows: no lash of the
        // closed eye is left hanging there once the eye has opened past a quarter.
        // (on the column itself, a few pixels clear of the opening's shaded rim)
        for (const auto& column : lowerLidsNearCorners)
            for (auto y = lidEdgeY (column, openness) + 3.0f; y < column.contourY - 1.0f; y += 1.0f)
                EXPECT_GT (brightnessAt (window, column.x, y), 0.4f) << "macro " << macro << ": ink at artwork " << column.x << ", " << y;
    }
}

TEST_F (PaintedEditor, TheLastStepToFullyOpenShowsNoJump)
{
    // At 99.99 the plate still covers the ring between contour and outline; at 100 it is gone.
    for (const auto pixelScale : { 1.0f, 2.0f })
    {
        setParameter ("orvalume", 99.99f);
        openEditor();
        const auto nearlyOpen = render (pixelScale);
        setParameter ("orvalume", 100.0f);
        openEditor();
        const auto open = render (pixelScale);

        const auto area = (OrvalumeAudioProcessorEditor::eyeArea.toFloat() * pixelScale).getSmallestIntegerContainer();
        int worst = 0, visible = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto d = distance (nearlyOpen.getPixelAt (x, y), open.getPixelAt (x, y));
                worst = std::max (worst, d);
                visible += d > 24 ? 1 : 0;
            }
        EXPECT_LT (worst, 60) << "at " << pixelScale << "x";
        EXPECT_LT (visible, 20) << "at " << pixelScale << "x: pixels that change visibly";
    }
}

TEST_F (PaintedEditor, TheMacroScaleEndsWhereThePointerStops)
{
    auto& ui = openEditor();
    auto& macro = dynamic_cast<juce::Slider&> (*ui.getChildComponent (0));
    const auto sweep = macro.getRotaryParameters();
    const auto knob = macro.getBounds();

    // The painted scale in the 2x window: its ticks lie 84 to 91 artwork pixels out.
    constexpr float scale = 2.0f;
    const auto area = knob.expanded (40);
    const auto picture = render (area, scale);
    const auto centre = (knob.getCentre() - area.getPosition()).toFloat() * scale;
    const auto tickRadius = 87.5f * imageScale * scale;
    const auto brightnessAlong = [&] (float angle) {
        const auto p = centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * tickRadius;
        auto darkest = 1.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min (darkest, picture.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy).getPerceivedBrightness());
        return darkest;
    };

    const auto degree = juce::MathConstants<float>::pi / 180.0f;
    for (const auto end : { sweep.startAngleRadians, sweep.endAngleRadians })
    {
        // The darkest mark near the end of the sweep is the end tick, right at the pointer's end angle.
        auto darkestAngle = end;
        for (auto offset = -10.0f; offset <= 10.0f; offset += 0.5f)
            if (brightnessAlong (end + offset * degree) < brightnessAlong (darkestAngle))
                darkestAngle = end + offset * degree;
        EXPECT_LT (brightnessAlong (end), 0.4f) << "no tick at the pointer's end angle " << end;
        EXPECT_NEAR (darkestAngle, end, 2.0f * degree);
    }
    // Past the ends, where the pointer never goes, the scale has no tick (one step on).
    const auto step = (sweep.endAngleRadians - sweep.startAngleRadians) / 10.0f;
    EXPECT_GT (brightnessAlong (sweep.startAngleRadians - step), 0.6f);
    EXPECT_GT (brightnessAlong (sweep.endAngleRadians + step), 0.6f);
    keepForInspection (picture, "editor-macro-scale@2x");
}

TEST_F (PaintedEditor, TheRainbowBloomGlowsOverTheArtworkWhileItIsOn)
{
    auto& ui = openEditor();
    auto* button = childNamed (ui, "Rainbow Bloom");
    ASSERT_NE (button, nullptr);

    const auto rainbow = juce::ImageCache::getFromMemory (BinaryData::RainbowFlash_png, BinaryData::RainbowFlash_pngSize);
    juce::Point<int> onArc { -1, -1 }, offArc { -1, -1 };
    for (int y = 0; y < 500 && (onArc.x < 0 || offArc.x < 0); y += 2)
        for (int x = 0; x < 750; x += 2)
        {
            const auto alpha = rainbow.getPixelAt (x * 2048 / 1000, y * 2048 / 1000).getAlpha();
            if (alpha > 32 && onArc.x < 0 && uniformAround (rainbow, x * 2048 / 1000, y * 2048 / 1000)
                && ui.getComponentAt (x, y) == button)
                onArc = { x, y };
            if (alpha == 0 && offArc.x < 0 && ui.getComponentAt (x, y) == &ui)
                offArc = { x, y };
        }
    ASSERT_GE (onArc.x, 0);
    ASSERT_GE (offArc.x, 0);

    const auto off = render();
    setParameter ("rainbow", 1.0f); // as the host would
    const auto on = render();
    keepForInspection (on, "editor-rainbow-bloom");
    setParameter ("rainbow", 0.0f);
    const auto offAgain = render();

    const auto glow = rainbow.getPixelAt (onArc.x * 2048 / 1000, onArc.y * 2048 / 1000).withMultipliedAlpha (0.341f);
    const auto under = off.getPixelAt (onArc.x, onArc.y);
    EXPECT_LE (distance (on.getPixelAt (onArc.x, onArc.y), under.overlaidWith (glow)), 12) << onArc.toString();
    EXPECT_GT (distance (under, under.overlaidWith (glow)), 12) << "the glow should be visible at " << onArc.toString();
    EXPECT_EQ (on.getPixelAt (offArc.x, offArc.y), off.getPixelAt (offArc.x, offArc.y));
    EXPECT_EQ (offAgain.getPixelAt (onArc.x, onArc.y), under);
}
