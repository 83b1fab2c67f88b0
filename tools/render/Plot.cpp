/*
 * Turns two stereo analyses, one of the input and one of the output, into a picture with a
 * correlation panel above a width panel. drawAnalysisPlot fixes the layout and one time span for
 * both files, has drawPanel paint the frames and grids, and then lays the curves over them with
 * drawSeries. Panel::yFor places grid lines, shading and curves alike, so they agree on the scale.
 * Painting order matters throughout, since later shapes cover earlier ones. encodePng turns the
 * finished image into bytes for a file.
 */
#include "Plot.h"

#include <cmath>

namespace quorvane::render
{
namespace
{
// The panel rectangles in drawAnalysisPlot are set in these pixels. The lower panel ends at y =
// 750, which leaves 70 rows for its time labels and the axis name.
constexpr int imageWidth = 1400, imageHeight = 820;

const juce::Colour background { 0xff15191e };
const juce::Colour panelColour { 0xff1e242b };
const juce::Colour gridColour { 0xff343c46 };
const juce::Colour axisText { 0xffaab4bf };
const juce::Colour titleText { 0xffe8edf2 };
const juce::Colour inputColour { 0xff6fa8dc };
const juce::Colour outputColour { 0xfff2a541 };
// The leading byte is the opacity: 0x22 of 0xff, about 13 percent, lets the grid show through the
// shading.
const juce::Colour riskColour { 0x22e0524a };

void setFontHeight (juce::Graphics& g, float height, bool bold = false)
{
    auto font = g.getCurrentFont().withHeight (height);
    g.setFont (bold ? font.boldened() : font);
}

// Tick spacing of 1, 2 or 5 times a power of ten that gives about `wanted` ticks.
double niceStep (double span, int wanted)
{
    // The span must be above zero for the logarithm. A span of 42 with 10 ticks wanted gives raw
    // 4.2 and power 1; 1 and 2 are too small, so the step is 5 and the ticks run from 0 to 40.
    const auto raw = span / wanted;
    const auto power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (auto m : { 1.0, 2.0, 5.0 })
        if (raw <= m * power)
            return m * power;
    // Reached when raw lies between 5 and 10 times the power: a raw spacing of 7 becomes 10.
    return 10.0 * power;
}

juce::String tickLabel (double value, double step)
{
    // Enough decimals to tell neighbouring ticks apart: a step of 0.5 gives ceil (0.30) = 1, a
    // step of 0.05 gives ceil (1.30) = 2.
    const int decimals = step >= 1.0 ? 0 : static_cast<int> (std::ceil (-std::log10 (step)));
    return juce::String (value, decimals);
}

struct Panel
{
    juce::Rectangle<float> area;
    float lowest, highest;
    juce::String title, unit;

    // Larger values lie higher up, while y grows downwards. With the range -1 to 1 on an area from
    // y = 110 to 370, the value 0 lands at 370 - 0.5 * 260 = 240. The range must not be empty, as
    // its size is the divisor.
    float yFor (float value) const
    {
        // Values off the scale are drawn along the panel's edge instead of running into the titles
        // and labels.
        const auto clamped = juce::jlimit (lowest, highest, value);
        return area.getBottom() - (clamped - lowest) / (highest - lowest) * area.getHeight();
    }
};

// One line per series; each pixel column draws the range of the points that fall in it, so a
// long file stays readable, and silent stretches (where the measures mean nothing) are gaps.
template <typename Value>
void drawSeries (juce::Graphics& g, const Panel& panel, const StereoAnalyser& analysis, double duration,
                 juce::Colour colour, float thickness, Value value)
{
    const auto& points = analysis.points();
    if (points.empty())
        return;

    juce::Path path;
    bool drawing = false;
    // There are never more buckets than points, so no bucket is empty and a short file gets one
    // bucket per point.
    const auto buckets = std::min (points.size(), static_cast<size_t> (panel.area.getWidth()));

    for (size_t bucket = 0; bucket < buckets; ++bucket)
    {
        // The end of one bucket is the start of the next, so no point is lost or used twice. With
        // 3000 points in 1260 buckets, the first takes points 0 and 1, the second 2 and 3, and
        // some later ones take three.
        const auto first = bucket * points.size() / buckets;
        const auto last = (bucket + 1) * points.size() / buckets;

        float low = 0.0f, high = 0.0f;
        bool audible = false;
        for (auto i = first; i < last; ++i)
            if (points[i].audible)
            {
                const auto v = value (points[i]);
                // The first audible point sets both ends of the range; starting from the 0 above
                // would stretch the range to zero.
                low = audible ? std::min (low, v) : v;
                high = audible ? std::max (high, v) : v;
                audible = true;
            }

        if (! audible)
        {
            // Makes the next audible bucket start a new subpath, so no line bridges the silence.
            drawing = false;
            continue;
        }
        // The middle of the bucket in time: points 2 and 3 have first = 2 and last = 4, which
        // gives 3 times pointSeconds().
        const auto seconds = 0.5 * static_cast<double> (first + last) * analysis.pointSeconds();
        const auto x = panel.area.getX() + static_cast<float> (seconds / duration) * panel.area.getWidth();
        if (drawing)
            path.lineTo (x, panel.yFor (low));
        else
            path.startNewSubPath (x, panel.yFor (low));
        // The stroke from low to high shows the spread within the column; the line to the next
        // column then leaves from the high end.
        if (high != low)
            path.lineTo (x, panel.yFor (high));
        drawing = true;
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawPanel (juce::Graphics& g, const Panel& panel, double duration, float valueStep)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel.area.expanded (8.0f), 6.0f);

    setFontHeight (g, 17.0f, true);
    g.setColour (titleText);
    g.drawText (panel.title, panel.area.withY (panel.area.getY() - 40.0f).withHeight (24.0f), juce::Justification::centredLeft);

    setFontHeight (g, 13.0f);
    // The small margin keeps the top line when repeated float additions end slightly above the
    // highest value. The test for the brighter zero line allows for the same rounding.
    for (auto v = panel.lowest; v <= panel.highest + 1.0e-4f; v += valueStep)
    {
        const auto y = panel.yFor (v);
        g.setColour (std::abs (v) < 1.0e-4f ? gridColour.brighter (0.4f) : gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), panel.area.getX(), panel.area.getRight());
        g.setColour (axisText);
        g.drawText (tickLabel (v, valueStep) + panel.unit, juce::Rectangle<float> (panel.area.getX() - 76.0f, y - 9.0f, 64.0f, 18.0f),
                    juce::Justification::centredRight);
    }

    const auto step = niceStep (duration, 10);
    // Adding 0.1 three times gives slightly more than 0.3, so without the margin a tick at the
    // very end could be missing.
    for (double t = 0.0; t <= duration + 1.0e-9; t += step)
    {
        const auto x = panel.area.getX() + static_cast<float> (t / duration) * panel.area.getWidth();
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (x), panel.area.getY(), panel.area.getBottom());
        g.setColour (axisText);
        g.drawText (tickLabel (t, step) + " s", juce::Rectangle<float> (x - 40.0f, panel.area.getBottom() + 6.0f, 80.0f, 18.0f),
                    juce::Justification::centredTop);
    }
}
} // namespace

juce::Image drawAnalysisPlot (const StereoAnalyser& before, const StereoAnalyser& after, const juce::String& title)
{
    juce::Image image { juce::Image::RGB, imageWidth, imageHeight, true };
    juce::Graphics g { image };
    g.fillAll (background);

    // Both curves are scaled to the longer analysis, so equal times line up. The lower bound
    // covers an empty file, because the duration is a divisor in drawPanel and drawSeries.
    const auto duration = std::max ({ StereoAnalyser::pointInterval, before.seconds(), after.seconds() });

    setFontHeight (g, 22.0f, true);
    g.setColour (titleText);
    g.drawText (title, juce::Rectangle<float> (40.0f, 18.0f, 1000.0f, 30.0f), juce::Justification::centredLeft);

    // Legend, top right.
    setFontHeight (g, 15.0f);
    const std::array<std::pair<const char*, juce::Colour>, 2> legend { { { "input", inputColour }, { "output", outputColour } } };
    auto legendX = static_cast<float> (imageWidth) - 250.0f;
    for (const auto& [label, colour] : legend)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (legendX, 30.0f, 28.0f, 5.0f, 2.5f);
        g.setColour (titleText);
        g.drawText (label, juce::Rectangle<float> (legendX + 36.0f, 22.0f, 80.0f, 20.0f), juce::Justification::centredLeft);
        legendX += 120.0f;
    }

    const auto left = 100.0f, right = static_cast<float> (imageWidth) - 40.0f;
    // The 100 pixels between this panel's bottom at 370 and the next one's top at 470 hold the
    // time labels of this panel and the title of the next.
    const Panel correlation { { left, 110.0f, right - left, 260.0f }, -1.0f, 1.0f, "Left/right correlation (240 ms)", "" };
    const Panel width { { left, 470.0f, right - left, 280.0f }, StereoAnalyser::plotFloorDb, StereoAnalyser::plotCeilingDb, "Width: side-to-mid energy", " dB" };

    drawPanel (g, correlation, duration, 0.5f);
    // Below zero the fold-down to mono starts to cancel: shade it so risky passages stand out.
    g.setColour (riskColour);
    // Covers y = 240 to 370, the lower half of the panel. It has to follow drawPanel, whose
    // background would hide it, and precede the curves, which stay on top.
    g.fillRect (correlation.area.withTop (correlation.yFor (0.0f)));
    setFontHeight (g, 13.0f);
    g.setColour (riskColour.withAlpha (0.9f));
    g.drawText ("cancels in mono", correlation.area.withTop (correlation.yFor (-0.9f)).reduced (10.0f, 0.0f), juce::Justification::topRight);
    drawPanel (g, width, duration, 10.0f);

    for (const auto* analysis : { &before, &after })
    {
        // The input is drawn wider underneath, so it still shows where the output follows it.
        const auto colour = analysis == &before ? inputColour : outputColour;
        const auto thickness = analysis == &before ? 4.0f : 2.0f;
        drawSeries (g, correlation, *analysis, duration, colour, thickness, [] (const StereoPoint& p) { return p.correlation; });
        drawSeries (g, width, *analysis, duration, colour, thickness, [] (const StereoPoint& p) { return p.sideToMidDb; });
    }

    setFontHeight (g, 13.0f);
    g.setColour (axisText);
    g.drawText ("time", juce::Rectangle<float> (left, static_cast<float> (imageHeight) - 34.0f, right - left, 20.0f),
                juce::Justification::centred);
    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return png.getMemoryBlock();
}
} // namespace quorvane::render
