// The hidden rainbow switch with a made-up mask: where it answers the mouse and what it draws.
#include "editor/RainbowSecretButton.h"

#include <gtest/gtest.h>

namespace
{
// A transparent mask of the artwork's size, laid over the editor's 750 x 500 like the real one.
juce::Image clearMask (int width = 1536, int height = 1024)
{
    // The last argument clears the pixels. Without it their content would be undefined, and so
    // would the alpha the tests rely on.
    return { juce::Image::ARGB, width, height, true };
}

struct Spot
{
    int x, y;
};

// Asks a fresh button of the editor's size directly, without a window or mouse events. The mask is
// passed by value, so moving it into the button leaves the caller's image usable.
bool hits (juce::Image mask, Spot spot)
{
    RainbowSecretButton button { std::move (mask) };
    button.setBounds (0, 0, 750, 500);
    return button.hitTest (spot.x, spot.y);
}
} // namespace

TEST (RainbowSecretButton, HitsOnlyWhereTheMaskIsMoreThanFaintlyOpaque)
{
    struct Case
    {
        const char* what;
        Spot spot;
        Spot maskPixel;
        // Kept as a byte so that withAlpha takes it on the 0 to 255 scale. A float would select
        // the overload that runs from 0 to 1.
        juce::uint8 alpha;
        bool hit;
    };
    // Spot 100, 100 maps to 1536 * 100 / 750 = 204.8 and 1024 * 100 / 500 = 204.8, both truncated
    // to 204. Alpha must be strictly above 32 to count.
    const Case cases[] = {
        { "alpha 33", { 100, 100 }, { 204, 204 }, 33, true },
        { "alpha 32", { 100, 100 }, { 204, 204 }, 32, false },
        { "alpha 255", { 100, 100 }, { 204, 204 }, 255, true },
        { "the neighbouring mask pixel does not count", { 100, 100 }, { 205, 204 }, 255, false },
        // 1536 x 749 / 750 = 1533.95 and 1024 x 499 / 500 = 1021.95, truncated.
        { "last column and row", { 749, 499 }, { 1533, 1021 }, 255, true },
        { "last column and row, mask corner", { 749, 499 }, { 1535, 1023 }, 255, false },
        { "first pixel", { 0, 0 }, { 0, 0 }, 200, true },
    };
    for (const auto& c : cases)
    {
        // A new mask for each case, so exactly one pixel is ever opaque.
        auto mask = clearMask();
        mask.setPixelAt (c.maskPixel.x, c.maskPixel.y, juce::Colours::orange.withAlpha (c.alpha));
        EXPECT_EQ (hits (mask, c.spot), c.hit) << c.what;
    }
}

TEST (RainbowSecretButton, ScalesAnyMaskOverItsBounds)
{
    // Three columns, two rows: only the middle of the top row is opaque.
    auto mask = clearMask (3, 2);
    mask.setPixelAt (1, 0, juce::Colours::red);
    struct Case
    {
        Spot spot;
        bool hit;
    };
    // Each mask pixel covers 250 by 250 points. Column 249 * 3 / 750 = 0.996 truncates to 0 and
    // 250 gives exactly 1, while row 249 is still in the top half and 250 is not.
    for (const auto& c : { Case { { 249, 0 }, false }, Case { { 250, 0 }, true }, Case { { 499, 249 }, true },
                           Case { { 500, 0 }, false }, Case { { 300, 250 }, false }, Case { { 749, 499 }, false } })
        EXPECT_EQ (hits (mask, c.spot), c.hit) << c.spot.x << ", " << c.spot.y;
}

TEST (RainbowSecretButton, NeverHitsOutsideItsBoundsOrWithoutAMask)
{
    // Opaque everywhere, so a miss can only come from the bounds and not from a transparent pixel.
    auto opaque = clearMask();
    opaque.clear (opaque.getBounds(), juce::Colours::white);
    for (const auto spot : { Spot { -1, 0 }, Spot { 0, -1 }, Spot { 750, 0 }, Spot { 0, 500 }, Spot { 10000, 10000 } })
        EXPECT_FALSE (hits (opaque, spot)) << spot.x << ", " << spot.y;

    for (const auto spot : { Spot { 0, 0 }, Spot { 375, 250 }, Spot { 749, 499 } })
        EXPECT_FALSE (hits (juce::Image(), spot)) << spot.x << ", " << spot.y;

    // Never given bounds, so its width and height are zero and there is nothing to scale the mask
    // by.
    RainbowSecretButton sizeless { opaque };
    EXPECT_FALSE (sizeless.hitTest (0, 0));
}

TEST (RainbowSecretButton, GlowsFaintlyWhileOnAndDrawsNothingWhileOffOrWithoutAMask)
{
    // The opaque left pixel stretches over the left half. The points sampled later, x = 100 and x
    // = 600, lie far from the seam at 375, where smoothing may blend the two.
    auto mask = clearMask (2, 1);
    mask.setPixelAt (0, 0, juce::Colour (0xFF2080FF));

    const auto paint = [] (juce::Image picture, bool on) {
        RainbowSecretButton button { std::move (picture) };
        button.setBounds (0, 0, 750, 500);
        button.setToggleState (on, juce::dontSendNotification);
        // Starts fully transparent, so any alpha found afterwards was drawn by the button.
        juce::Image canvas (juce::Image::ARGB, 750, 500, true);
        juce::Graphics g (canvas);
        button.paintEntireComponent (g, false);
        return canvas;
    };

    const auto on = paint (mask, true);
    const auto glow = on.getPixelAt (100, 250);
    // 34.1 % of full opacity, give or take the renderer's 8-bit rounding.
    EXPECT_NEAR (glow.getAlpha(), 87, 1);
    // The tolerance is wider than for alpha: colours are stored multiplied by alpha, and at alpha
    // 87 one stored step is about 255 / 87 = 2.9 once divided back.
    EXPECT_NEAR (glow.getRed(), 0x20, 4);
    EXPECT_NEAR (glow.getGreen(), 0x80, 4);
    EXPECT_NEAR (glow.getBlue(), 0xFF, 4);
    EXPECT_EQ (on.getPixelAt (600, 250).getAlpha(), 0) << "transparent mask pixels stay transparent";

    // One picture has a mask but is switched off, the other is switched on but has no mask, so
    // each condition is tested alone.
    for (const auto& blank : { paint (mask, false), paint (juce::Image(), true) })
        for (const auto spot : { Spot { 100, 250 }, Spot { 600, 250 } })
            EXPECT_EQ (blank.getPixelAt (spot.x, spot.y).getAlpha(), 0);
}

TEST (RainbowSecretButton, TogglesOnClickWithoutTakingKeyboardFocus)
{
    RainbowSecretButton button;
    EXPECT_EQ (button.getName(), "Rainbow Bloom");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // A tooltip would give the hidden switch away.
    EXPECT_TRUE (button.getTooltip().isEmpty());
}
