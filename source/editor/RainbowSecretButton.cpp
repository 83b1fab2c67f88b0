/*
 * Uses one image both as the mask that decides where the mouse counts and as the picture shown
 * while the toggle is on. Mouse positions are scaled to image pixels and judged by alpha. Painting
 * goes through a copy kept at the shown size.
 */
#include "RainbowSecretButton.h"

#include "EditorArtwork.h"

namespace
{
// Antialiased edges of the arc fade out; the faintest fringe must not catch clicks.
constexpr int opaqueAlphaAbove = 32;
constexpr float bloomOpacity = 0.341f;
} // namespace

RainbowSecretButton::RainbowSecretButton()
    : RainbowSecretButton (SharedEditorArtwork()->pictures().rainbow)
{
}

RainbowSecretButton::RainbowSecretButton (juce::Image maskAndPicture)
    : juce::Button ("Rainbow Bloom"), rainbowImage (std::move (maskAndPicture))
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RainbowSecretButton::~RainbowSecretButton() = default;

bool RainbowSecretButton::hitTest (int x, int y)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Past this test the width and height are at least 1, so the divisions below cannot be by
    // zero.
    if (x < 0 || y < 0 || x >= w || y >= h || ! rainbowImage.isValid())
        return false;

    const auto imageWidth = rainbowImage.getWidth();
    const auto imageHeight = rainbowImage.getHeight();
    // An image 1500 pixels wide on a 750-wide button gives column 1498 for x = 749.
    const auto ix = static_cast<int> (static_cast<float> (imageWidth) * static_cast<float> (x) / static_cast<float> (w));
    const auto iy = static_cast<int> (static_cast<float> (imageHeight) * static_cast<float> (y) / static_cast<float> (h));
    const auto pixel = rainbowImage.getPixelAt (juce::jlimit (0, imageWidth - 1, ix), juce::jlimit (0, imageHeight - 1, iy));
    return pixel.getAlpha() > opaqueAlphaAbove;
}

void RainbowSecretButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (! getToggleState() || ! rainbowImage.isValid())
        return;

    // Set before drawing because the kept copy is at full strength and takes its opacity from the
    // context.
    g.setOpacity (bloomOpacity);
    shownImage.draw (g, rainbowImage, getWidth(), getHeight());
}
