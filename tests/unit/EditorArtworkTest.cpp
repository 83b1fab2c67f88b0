// The seams a designer looks for in the painted window: the closed eye's lash line under the
// lid stroke and no stray mark beside it, the sixth control's value and caption on a calm
// backing, a rainbow bloom that reads as switched on, the panel's torn edge as sharp at 2x as
// the scene, and the knobs' marks clear of their captions.
#include "EditorFixture.h"

#include <cmath>

namespace
{
constexpr float imageScale = 750.0f / 1536.0f;

float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }

// The closed lids' stroke (a quadratic from one eye corner to the other), in artwork pixels.
juce::Point<float> lidStrokePoint (float t)
{
    const auto u = 1.0f - t;
    return { u * u * 202.0f + 2.0f * u * t * 430.0f + t * t * 651.0f, u * u * 452.0f + 2.0f * u * t * 480.0f + t * t * 410.0f };
}

// How sharp an image's edges are: the mean absolute difference between neighbouring pixels'
// alpha (or brightness, for an opaque image) over an area.
double edgeEnergy (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x + 1 < area.getRight(); ++x)
        {
            sum += std::abs (brightness (image.getPixelAt (x, y)) - brightness (image.getPixelAt (x + 1, y)));
            ++count;
        }
    return sum / std::max (count, 1);
}
} // namespace

using ArtworkSeams = EditorFixture;

TEST_F (ArtworkSeams, TheClosedEyeHasItsLashLineUnderTheLidStrokeAndNoStrayMark)
{
    setParameter ("orvalume", 0.0f);
    openEditor();
    const auto eye = render (OrvalumeAudioProcessorEditor::eyeArea, 2.0f);
    keepForInspection (eye, "editor-closed-eye@2x");

    // Along the stroke, away from the corners, the lash line's ink runs on both sides of it:
    // the stroke is a faint sheen on the lash line, not a light ghost on bare lid.
    const auto origin = OrvalumeAudioProcessorEditor::eyeArea.getPosition().toFloat();
    for (float t = 0.3f; t <= 0.7f; t += 0.05f)
    {
        const auto p = (lidStrokePoint (t) * imageScale - origin) * 2.0f;
        for (const auto side : { -4, 4 })
            EXPECT_LT (brightness (eye.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y) + side)), 0.35f)
                << "at t = " << t << ", " << side << " px";
    }

    // Just beyond the inner corner only bare lid and paper: nothing pink or dark.
    const auto corner = (juce::Point<float> (202.0f, 452.0f) * imageScale - origin) * 2.0f;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -14; dx <= -4; ++dx)
        {
            const auto c = eye.getPixelAt (juce::roundToInt (corner.x) + dx, juce::roundToInt (corner.y) + dy);
            EXPECT_LT (c.getSaturation(), 0.25f) << dx << ", " << dy;
            EXPECT_GT (brightness (c), 0.55f) << dx << ", " << dy;
        }
}

TEST_F (ArtworkSeams, TheSixthControlsValueAndCaptionStandOnACalmDarkBacking)
{
    openEditor();
    const auto window = render();
    keepForInspection (render ({ 580, 330, 170, 80 }, 2.0f), "editor-sixth-control@2x");

    // Around the white letters of "100.00%" and of "Rainbow Amount" (leaning -0.31 rad about
    // 694, 374), most of what shows is a dark backing, not the mid-tone hills: white letters
    // and their shadows then read at a glance.
    const auto darkShare = [&] (auto&& rowsAt, int left, int right) {
        int dark = 0, all = 0;
        for (int x = left; x <= right; ++x)
            for (const auto y : rowsAt (x))
            {
                dark += brightness (window.getPixelAt (x, y)) < 0.3f ? 1 : 0;
                ++all;
            }
        return static_cast<float> (dark) / static_cast<float> (all);
    };
    const auto valueRows = [] (int) { std::vector<int> rows; for (int y = 358; y < 378; ++y) rows.push_back (y); return rows; };
    const auto captionRows = [] (int x) {
        const auto centre = juce::roundToInt (374.0f - static_cast<float> (x - 694) * std::tan (0.31f));
        std::vector<int> rows;
        for (int y = centre - 7; y <= centre + 7; ++y)
            rows.push_back (y);
        return rows;
    };
    EXPECT_GT (darkShare (valueRows, 606, 700), 0.6f) << "behind 100.00%";
    EXPECT_GT (darkShare (captionRows, 650, 740), 0.6f) << "behind Rainbow Amount";
}

TEST_F (ArtworkSeams, TheRainbowBloomLightsTheArcUp)
{
    openEditor();
    const auto off = render();
    setParameter ("rainbow", 1.0f);
    const auto on = render();

    // Along the arc's middle, where all its colours are: the bloom makes them more vivid,
    // not paler.
    double saturationGain = 0.0, brightnessGain = 0.0;
    int samples = 0;
    for (int x = 440; x <= 720; x += 20)
        for (int y = 60; y < 330; ++y)
            if (on.getPixelAt (x, y) != off.getPixelAt (x, y))
            {
                saturationGain += on.getPixelAt (x, y).getSaturation() - off.getPixelAt (x, y).getSaturation();
                brightnessGain += brightness (on.getPixelAt (x, y)) - brightness (off.getPixelAt (x, y));
                ++samples;
            }
    ASSERT_GT (samples, 200);
    EXPECT_GT (saturationGain / samples, 0.04) << "the bloom should saturate the arc";
    EXPECT_GT (brightnessGain / samples, 0.02) << "and brighten it";
    keepForInspection (on.getClippedImage ({ 300, 0, 450, 340 }), "editor-rainbow-bloom-arc");
}

TEST_F (ArtworkSeams, At2xThePanelsTornEdgeIsAsSharpAsAt1x)
{
    openEditor();
    // The panel's top edge over the backing, in window pixels: the torn edge runs through it.
    // An edge enlarged from the 1x picture spreads each step over two pixels, so from pixel to
    // pixel it changes about half as much as at 1x; an edge drawn at 2x changes nearly as much
    // (the enlarged backing above it is in the area too).
    const juce::Rectangle<int> edge { 20, 506, 320, 16 };
    const auto at1x = edgeEnergy (render (edge, 1.0f), { 0, 0, edge.getWidth(), edge.getHeight() });
    const auto at2x = edgeEnergy (render (edge, 2.0f), { 0, 0, edge.getWidth() * 2, edge.getHeight() * 2 });
    EXPECT_GT (at2x, 0.6 * at1x) << "1x: " << at1x;
    keepForInspection (render ({ 0, 480, 375, 60 }, 2.0f), "editor-panel-edge@2x");
}

TEST_F (ArtworkSeams, AtHalfWayTheKnobMarksStayClearOfTheirCaptions)
{
    for (const auto* id : { "width", "glue" })
        setParameter (id, 50.0f); // the mark points straight up at its caption
    openEditor();
    keepForInspection (render ({ 590, 520, 160, 130 }, 2.0f), "editor-glue-at-50@2x");

    // A few pixels below the caption's letters (past their soft edge and their shadow) the
    // column over the knob's centre shows only the panel: no bright mark.
    for (const auto column : { 90, 670 }) // WIDTH and GLUE
    {
        const auto picture = render ({ column - 3, 527, 7, 40 }, 2.0f);
        int lowestLetter = -1;
        for (int y = 0; y < 30 * 2; ++y)
            for (int x = 0; x < 14; ++x)
                if (brightness (picture.getPixelAt (x, y)) > 0.85f)
                    lowestLetter = y;
        ASSERT_GE (lowestLetter, 0) << "the caption's letters were expected in the column";
        for (int y = lowestLetter + 3; y < lowestLetter + 8 && y < picture.getHeight(); ++y)
            for (int x = 0; x < 14; ++x)
                EXPECT_LT (brightness (picture.getPixelAt (x, y)), 0.6f) << "column " << column << " at 2x row " << y;
    }
}
