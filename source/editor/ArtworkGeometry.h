#pragma once

// Where things lie in the window's artwork: the eye's outline and lids, the meter's lamps, and
// the window areas that hold each layer's pixels.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>

namespace artwork
{
// The scene is painted in the pixel space of its 1536 x 1024 artwork.
constexpr float imageScale = 750.0f / 1536.0f;

inline juce::AffineTransform toWindow()
{
    return juce::AffineTransform::scale (imageScale);
}

struct Point
{
    float x, y;
};

// The open eye's outline, clockwise from the left corner: upper lid to the right corner
// (point 14), lower lid back to a repeat of point 0.
constexpr std::array<Point, 29> eyeContour { {
    { 202, 452 },
    { 220, 427 },
    { 247, 398 },
    { 280, 356 },
    { 310, 334 },
    { 351, 320 },
    { 386, 316 },
    { 426, 311 },
    { 460, 319 },
    { 500, 331 },
    { 535, 345 },
    { 570, 361 },
    { 607, 381 },
    { 637, 399 },
    { 651, 410 },
    { 631, 425 },
    { 610, 448 },
    { 579, 470 },
    { 548, 492 },
    { 512, 512 },
    { 475, 521 },
    { 438, 530 },
    { 398, 528 },
    { 358, 517 },
    { 320, 507 },
    { 285, 492 },
    { 251, 474 },
    { 221, 463 },
    { 202, 452 },
} };

// The plate covers a little more than the contour, so no rim of the open eye peeks out.
constexpr Point outlinePoint (Point p)
{
    return { 427.0f + 1.04f * (p.x - 427.0f), 420.0f + 1.06f * (p.y - 420.0f) };
}

// The closed lids meet on the straight line through the two eye corners.
constexpr Point leftCorner = eyeContour[0];
constexpr Point rightCorner = eyeContour[14];

inline float closedLidY (float x)
{
    return leftCorner.y + (x - leftCorner.x) * ((rightCorner.y - leftCorner.y) / (rightCorner.x - leftCorner.x));
}

inline juce::Path eyeOutlinePath()
{
    juce::Path path;
    path.startNewSubPath (outlinePoint (eyeContour[0]).x, outlinePoint (eyeContour[0]).y);
    for (size_t i = 1; i < eyeContour.size(); ++i)
        path.lineTo (outlinePoint (eyeContour[i]).x, outlinePoint (eyeContour[i]).y);
    path.closeSubPath();
    return path;
}

// The opening between the lids: every contour point pulled toward the closed-lid line, and each
// lid drawn as a smooth curve through the midpoints between its points (within the polygon of
// the points, so no wider than it), meeting the other lid in a sharp corner at each end.
inline std::array<juce::Point<float>, eyeContour.size()> eyeOpeningPoints (float eyeOpen)
{
    std::array<juce::Point<float>, eyeContour.size()> points;
    for (size_t i = 0; i < eyeContour.size(); ++i)
    {
        const auto [x, y] = eyeContour[i];
        const auto lid = closedLidY (x);
        points[i] = { x, lid + (y - lid) * eyeOpen };
    }
    return points;
}

// The same opening as a polygon through its points: cheaper to stroke, for shading that blurs
// its corners anyway.
inline juce::Path eyeOpeningPolygon (float eyeOpen)
{
    const auto points = eyeOpeningPoints (eyeOpen);
    juce::Path path;
    path.startNewSubPath (points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);
    path.closeSubPath();
    return path;
}

inline juce::Path eyeOpeningPath (float eyeOpen)
{
    const auto points = eyeOpeningPoints (eyeOpen);

    juce::Path path;
    path.startNewSubPath (points[0]);
    const auto lidThrough = [&] (size_t first, size_t last) {
        path.lineTo ((points[first] + points[first + 1]) * 0.5f);
        for (auto i = first + 1; i < last; ++i)
            path.quadraticTo (points[i], (points[i] + points[i + 1]) * 0.5f);
        path.lineTo (points[last]);
    };
    lidThrough (0, 14);
    lidThrough (14, eyeContour.size() - 1);
    path.closeSubPath();
    return path;
}

// At or below this openness the eye is drawn closed, with the lid line.
constexpr float eyeClosedAtOrBelow = 0.001f;

// The box the eye's moving layer paints into at an openness below 1, in artwork pixels: the
// opening between the lids, or the closed lids' line.
inline juce::Rectangle<float> eyeLidsBounds (float eyeOpen)
{
    if (eyeOpen <= eyeClosedAtOrBelow)
        return juce::Rectangle<float>::leftTopRightBottom (leftCorner.x, rightCorner.y, rightCorner.x, 480.0f).expanded (2.0f);

    auto top = leftCorner.y, bottom = leftCorner.y;
    for (const auto [x, y] : eyeContour)
    {
        const auto lid = closedLidY (x);
        top = std::min (top, lid + (y - lid) * eyeOpen);
        bottom = std::max (bottom, lid + (y - lid) * eyeOpen);
    }
    return juce::Rectangle<float>::leftTopRightBottom (leftCorner.x, top, rightCorner.x, bottom).expanded (2.0f);
}

inline juce::Path closedLidPath()
{
    juce::Path path;
    path.startNewSubPath (leftCorner.x, leftCorner.y);
    path.quadraticTo (430.0f, 480.0f, rightCorner.x, rightCorner.y);
    return path;
}

struct Lamp
{
    Point centre;
    juce::uint32 rgb;
};

constexpr std::array<Lamp, 8> lampCentres { {
    { { 242, 672 }, 0xFF391E },
    { { 283, 665 }, 0xFF391E },
    { { 324, 660 }, 0xFF391E },
    { { 366, 652 }, 0x9DD923 },
    { { 534, 631 }, 0x9DD923 },
    { { 576, 624 }, 0xFF391E },
    { { 617, 619 }, 0xFF391E },
    { { 661, 612 }, 0xFF391E },
} };

// The plate's caption that replaces the scene's, in artwork pixels.
inline const juce::Rectangle<float> captionPlate { 370.0f, 838.0f, 330.0f, 97.0f };

// Window areas that hold all of a layer's pixels: the eye, the lamps, the mono-compatibility
// indicator (the three the animation repaints), the plate's caption (captionPlate in window
// pixels), and the band with the backing and the panel (the backing starts at y = 460).
inline const juce::Rectangle<int> eyeArea { 91, 142, 239, 124 };
inline const juce::Rectangle<int> lampArea { 106, 285, 232, 57 };
inline const juce::Rectangle<int> indicatorArea { 465, 398, 275, 65 };
inline const juce::Rectangle<int> captionArea { 180, 409, 163, 49 };
inline const juce::Rectangle<int> lowerPanelArea { 0, 460, 750, 270 };

// The smallest window area that holds all of an artwork box.
inline juce::Rectangle<int> windowAreaOf (juce::Rectangle<float> artworkBox)
{
    return artworkBox.transformedBy (toWindow()).getSmallestIntegerContainer().expanded (1);
}

// The parts of the animated areas that change on their own: one lamp with its glow, the
// indicator's light, and its status word (the caption beside the light never changes).
inline juce::Rectangle<int> lampGlowArea (size_t lamp)
{
    const auto [x, y] = lampCentres[lamp].centre;
    return windowAreaOf ({ x - 24.0f, y - 25.0f, 48.0f, 50.0f }).getIntersection (lampArea);
}
inline const juce::Rectangle<int> indicatorLightArea { 480, 424, 34, 34 };
inline const juce::Rectangle<int> indicatorWordArea { 523, 432, 214, 30 };
} // namespace artwork
