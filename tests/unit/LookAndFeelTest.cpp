// The hand-made look drawn into images: scribbled labels with their shadow and the leaning
// sixth caption, the value boxes, the pencil slider with its torn-paper thumb, the macro
// pointer and the eye knobs.
#include "editor/OrvalumeLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Calls the look-and-feel's drawing methods directly on small transparent images and judges the
// result by its pixels, with no editor or processor involved. The paint helpers each return a
// finished image. Tests then read single pixels, compare areas exactly where drawing must be
// identical, or compare average differences where resampling makes exact equality too strict.
// Because the images start out transparent, an alpha of zero means that nothing was drawn there.
// Expected positions are worked out from the same track, centre and angle figures that the helpers
// pass in.
constexpr juce::uint32 paper = 0xFFF2E8D2;
// In radians clockwise from the top, about 43.4 degrees. A knob drawn at this angle shows the
// artwork unrotated.
constexpr float knobMarkAngle = 0.75762755f;

// The final true clears the image to transparent. Without it the pixels would start undefined and
// the alpha checks would mean nothing.
juce::Image canvas (int width, int height) { return { juce::Image::ARGB, width, height, true }; }

juce::Image paintLabel (OrvalumeLookAndFeel& lookAndFeel, juce::Label& label)
{
    // Calls drawLabel directly instead of painting the component, so a text editor open inside the
    // label is not part of the image.
    auto image = canvas (label.getWidth(), label.getHeight());
    juce::Graphics g (image);
    lookAndFeel.drawLabel (g, label);
    return image;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// The two images may differ in size as long as the area fits inside both.
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // Sums the differences of all four channels and averages them per pixel. A pixel going from
    // transparent to opaque white adds 1020, so one such pixel in a hundred gives a mean of 10.2.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getAlpha() - q.getAlpha()) + std::abs (p.getRed() - q.getRed())
                 + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (a.getWidth() * a.getHeight());
}

class LookAndFeelTest : public ::testing::Test
{
protected:
    juce::Font scribble (float height) const { return makeScribbleFont (lookAndFeel.scribbleTypeface, height); }

    juce::Image paintLinear (float sliderPos)
    {
        juce::Slider slider;
        // The 280 pixel track starts at x 20, which leaves 20 pixels at either end for the thumb
        // and its shadow. sliderPos is a pixel position in this image, not a value.
        auto image = canvas (320, 40);
        juce::Graphics g (image);
        lookAndFeel.drawLinearSlider (g, trackX, trackY, trackWidth, trackHeight, sliderPos, 0.0f, 0.0f,
                                      juce::Slider::LinearHorizontal, slider);
        return image;
    }

    // The position is 0 and the start angle is the wanted one, so the knob is drawn at exactly
    // that angle; the end angle only has to differ. The name selects the drawing: "macro" gives
    // the pointer, while "width" gives the eye.
    juce::Image paintRotary (const juce::String& name, int size, float angle)
    {
        juce::Slider slider;
        slider.setName (name);
        auto image = canvas (size, size);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, 0.0f, angle, angle + 1.0f, slider);
        return image;
    }

    static constexpr int trackX = 20, trackY = 10, trackWidth = 280, trackHeight = 20; // centre line y = 20

    OrvalumeLookAndFeel lookAndFeel;
};
} // namespace

TEST_F (LookAndFeelTest, EveryFontIsTheScribbleFace)
{
    ASSERT_NE (lookAndFeel.scribbleTypeface, nullptr) << "the embedded font should load";
    // Default, bold and already scribbled fonts must all resolve to the same typeface object, so
    // text drawn with any of them gets the hand-made face.
    for (const auto& font : { makeScribbleFont (nullptr, 15.0f), makeScribbleFont (nullptr, 30.0f).boldened(), scribble (12.0f) })
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), lookAndFeel.scribbleTypeface);

    const auto font = scribble (22.0f);
    EXPECT_EQ (font.getTypefaceName(), lookAndFeel.scribbleTypeface->getName());
    EXPECT_EQ (font.getHeight(), 22.0f);
    EXPECT_EQ (makeScribbleFont (nullptr, 17.0f).getHeight(), 17.0f) << "an empty typeface falls back to JUCE's face";
}

TEST_F (LookAndFeelTest, ValueBoxesAreWhiteScribblesOnNothing)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 98, 24);
    slider.setBounds (0, 0, 112, 140);

    // The slider keeps its value box as a child Label, and that is the one found here.
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    EXPECT_EQ (box->getFont().getHeight(), 22.0f);
    EXPECT_EQ (box->getFont().getTypefaceName(), lookAndFeel.scribbleTypeface->getName());
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getAlpha(), 0);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0);

    // Typing shows the same face; the text editor is made anew for every edit.
    for (int edit = 0; edit < 2; ++edit)
    {
        box->showEditor();
        auto* typing = box->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        EXPECT_EQ (typing->getFont().getHeight(), 22.0f) << "edit " << edit;
        EXPECT_EQ (typing->getFont().getTypefaceName(), lookAndFeel.scribbleTypeface->getName()) << "edit " << edit;
        EXPECT_TRUE (isBlank (paintLabel (lookAndFeel, *box))) << "the label draws nothing while it is edited";
        // Discards the edit and removes the text editor, so the second pass has to style a newly
        // made one.
        box->hideEditor (true);
    }
    EXPECT_FALSE (isBlank (paintLabel (lookAndFeel, *box)));
    // Detached while both objects still exist, since JUCE expects no component to refer to a
    // look-and-feel that is being destroyed.
    slider.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, LabelsAreWhiteWithASoftShadowBelowRight)
{
    juce::Label label;
    label.setText ("WIDTH", juce::dontSendNotification);
    label.setFont (scribble (24.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::red); // never used: text is always white
    label.setBounds (0, 0, 140, 30);
    const auto painted = paintLabel (lookAndFeel, label);

    // Where the glyphs cover a pixel completely, drawn as the label should draw them.
    auto glyphs = canvas (140, 30);
    {
        // A reference without the shadow. Font, insets, justification and the 0.75 squeeze limit
        // must match what drawLabel uses, or the glyphs would not line up pixel for pixel. The
        // inner scope ends the Graphics before the image is read.
        juce::Graphics g (glyphs);
        g.setFont (scribble (24.0f));
        g.setColour (juce::Colours::white);
        g.drawFittedText ("WIDTH", juce::BorderSize<int> (1, 5, 1, 5).subtractedFrom (label.getLocalBounds()),
                          juce::Justification::centred, 1, 0.75f);
    }

    int solid = 0, shadowed = 0;
    // Stops one short of the right and bottom edges because each pixel is compared with its
    // neighbour at x + 1, y + 1.
    for (int y = 0; y + 1 < 30; ++y)
        for (int x = 0; x + 1 < 140; ++x)
        {
            // Partly covered edge pixels mix white with the shadow beneath, so only fully covered
            // ones can be expected to be pure white.
            if (glyphs.getPixelAt (x, y).getAlpha() != 255)
                continue;
            ++solid;
            EXPECT_EQ (painted.getPixelAt (x, y), juce::Colours::white) << x << ", " << y;
            // Where the diagonal neighbour holds no glyph at all, whatever the label painted there
            // is shadow alone.
            if (glyphs.getPixelAt (x + 1, y + 1).getAlpha() == 0)
            {
                ++shadowed;
                const auto shadow = painted.getPixelAt (x + 1, y + 1);
                // Forcing the alpha to 255 compares the colour by itself; the next two checks
                // bound the strength, from 97 to 179, with one step allowed for rounding.
                EXPECT_EQ (shadow.withAlpha (juce::uint8 (255)), juce::Colours::black) << x + 1 << ", " << y + 1;
                EXPECT_GT (shadow.getAlpha(), 0x60) << x + 1 << ", " << y + 1;
                EXPECT_LE (shadow.getAlpha(), 0xB2 + 1) << x + 1 << ", " << y + 1;
            }
        }
    // The checks above run only on pixels that qualify. These counts make the test fail if hardly
    // any did.
    EXPECT_GT (solid, 20);
    EXPECT_GT (shadowed, 5);
}

TEST_F (LookAndFeelTest, TheSixthCaptionLeansUpToTheRightWhateverItsSize)
{
    // Only the name and size vary between calls, so any difference between two captions comes from
    // one of those.
    const auto paintCaption = [&] (const juce::String& name, int width, int height) {
        juce::Label label (name, "Rainbow Amount");
        label.setFont (scribble (16.0f));
        label.setJustificationType (juce::Justification::centred);
        label.setBounds (0, 0, width, height);
        return paintLabel (lookAndFeel, label);
    };

    const auto caption = paintCaption ("cloudAmountCaption", 116, 54);
    // Compares the overlap of a larger and then a smaller label with the first. Equal pixels mean
    // the text is placed from the label's top left corner and not centred in its bounds.
    EXPECT_TRUE (samePixels (caption, paintCaption ("cloudAmountCaption", 300, 120), { 0, 0, 116, 54 }));
    EXPECT_TRUE (samePixels (caption, paintCaption ("cloudAmountCaption", 60, 20), { 0, 0, 60, 20 }));
    EXPECT_FALSE (samePixels (caption, paintCaption ("", 116, 54), { 0, 0, 116, 54 }));

    // Counter-clockwise on screen: the text's right half sits higher than its left half.
    double leftY = 0.0, rightY = 0.0;
    // Splits the white pixels at x 58, half the width, and averages y on each side. As y grows
    // downward, a left mean of 32 and a right mean of 22 give a rise of 10, so positive means the
    // right side is higher.
    int left = 0, right = 0;
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 116; ++x)
            if (caption.getPixelAt (x, y) == juce::Colours::white)
                (x < 58 ? (leftY += y, ++left) : (rightY += y, ++right));
    ASSERT_GT (left, 0);
    ASSERT_GT (right, 0);
    const auto rise = leftY / left - rightY / right;
    // tan (0.31) x ~ half the text's width: about 10 pixels.
    EXPECT_GT (rise, 5.0);
    EXPECT_LT (rise, 20.0);
}

TEST_F (LookAndFeelTest, TheThumbRidesOnTheWobblyPencilTrack)
{
    struct Case
    {
        const char* where;
        float sliderPos;
        float thumbX, thumbY;
    };
    // The centre line is y 20, so the ends lie 1.5 and 0.5 above it. Points are 40 pixels apart,
    // which puts points 3 and 4 at x 140 and 180; at 160 the thumb takes the mean of their
    // offsets, 2.75 below the line. Positions off the track are held at its ends, so -50 gives the
    // same thumb as 20.
    const Case cases[] = {
        { "minimum", 20.0f, 20.0f, 18.5f },
        { "maximum", 300.0f, 300.0f, 19.5f },
        { "half way, between points 3 and 4", 160.0f, 160.0f, 22.75f },
        { "far left of the track", -50.0f, 20.0f, 18.5f },
        { "beyond the right end", 400.0f, 300.0f, 19.5f },
    };
    for (const auto& c : cases)
    {
        const auto image = paintLinear (c.sliderPos);
        // A point of the paper well inside the thumb, clear of its outline and pencil mark.
        const auto x = static_cast<int> (std::floor (c.thumbX + 3.0f)), y = static_cast<int> (std::floor (c.thumbY + 1.0f));
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colour (paper)) << c.where;
        // and its drop shadow below right
        EXPECT_GT (image.getPixelAt (static_cast<int> (c.thumbX) + 8, static_cast<int> (c.thumbY) + 11).getAlpha(), 100) << c.where;
    }
}

TEST_F (LookAndFeelTest, TheTrackIsBrightUpToTheThumbAndDimBeyond)
{
    // On the track between points 1 (x 60, offset 1.8) and 2 (x 100, offset -2.5).
    const int x = 80, y = static_cast<int> (std::floor (20.0f + 1.8f - 4.3f * 0.5f));
    // Halfway between the points the offset is 1.8 - 2.15 = -0.35, so the line runs at y 19.65 and
    // row 19 is read. Each call paints a new image with the thumb elsewhere and reads this same
    // pixel.
    const auto brightness = [&] (float sliderPos) { return paintLinear (sliderPos).getPixelAt (x, y).getPerceivedBrightness(); };

    EXPECT_GT (brightness (300.0f), brightness (20.0f) + 0.1f) << "bright at the maximum, dim at the minimum";
    // The thumb stands 15 pixels to the right here and 20 to the left in the next check, far
    // enough that neither its paper nor its shadow should cover the pixel being read.
    EXPECT_GT (brightness (x + 15.0f), brightness (20.0f) + 0.1f) << "bright left of the thumb";
    EXPECT_NEAR (brightness (x - 20.0f), brightness (20.0f), 0.01f) << "dim right of the thumb";

    // At the minimum the bright part would end at the track's start: nothing of it shows, just
    // as when the thumb is far to the left and the bright part has no width at all.
    EXPECT_TRUE (samePixels (paintLinear (20.0f), paintLinear (-50.0f), { 0, 0, 320, 40 }));
}

TEST_F (LookAndFeelTest, TheMacroIsABarePointerOverThePaintedKnob)
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    // The lower left, straight up and the lower right: both ends and the middle of the sweep.
    for (const auto angle : { 1.2f * pi, 2.0f * pi, 2.8f * pi })
    {
        const auto image = paintRotary ("macro", 74, angle);
        // Angles run clockwise from the top while y grows downward, hence the minus sign. At 2 pi
        // the direction is (0, -1), straight up, and at 1.2 pi about (-0.59, 0.81), down to the
        // left.
        const juce::Point<float> centre { 37.0f, 37.0f }, direction { std::sin (angle), -std::cos (angle) };

        // Reads the pixel r away from the centre along the pointer: at 2 pi, r 11 is (37, 26). A
        // negative r looks at the opposite side.
        const auto along = [&] (float r) { const auto p = centre + direction * r; return image.getPixelAt ((int) p.x, (int) p.y); };
        // Radius 11 is midway between the pointer's ends at 3 and 19, so rounding to whole pixels
        // cannot miss it lengthwise.
        EXPECT_GT (along (11.0f).getAlpha(), 120) << angle;
        EXPECT_NEAR (along (11.0f).getRed(), 0xE7, 12) << angle;
        EXPECT_EQ (along (1.0f).getAlpha(), 0) << "the pointer starts 3 pixels out, angle " << angle;
        EXPECT_EQ (along (23.0f).getAlpha(), 0) << "and ends 19 pixels out, angle " << angle;
        EXPECT_EQ (along (-11.0f).getAlpha(), 0) << "no knob body, angle " << angle;
    }
}

TEST_F (LookAndFeelTest, KnobsAreTheEyeTurnedToTheirValue)
{
    // Stops here if the artwork did not load, since the comparisons below would have no eye to
    // compare.
    ASSERT_TRUE (lookAndFeel.knobImage.isValid());

    // Unturned (the angle of the artwork's own mark) the eye fills the knob less 2 pixels a side.
    auto expected = canvas (112, 112);
    {
        juce::Graphics g (expected);
        g.drawImage (lookAndFeel.knobImage, { 2.0f, 2.0f, 108.0f, 108.0f });
    }
    const auto unturned = paintRotary ("width", 112, knobMarkAngle);
    // Scaling and rotating resample the picture slightly differently, so a small mean is allowed
    // in place of exact equality.
    EXPECT_LT (meanDifference (unturned, expected), 6.0);

    // A quarter turn further clockwise draws the same eye turned by a quarter.
    const auto turned = paintRotary ("width", 112, knobMarkAngle + juce::MathConstants<float>::halfPi);
    // A clockwise quarter turn moves pixel (x, y) to (111 - y, x): the top middle (56, 0) lands at
    // (111, 56) on the right. Reading from there undoes the turn without any resampling.
    auto turnedBack = canvas (112, 112);
    for (int y = 0; y < 112; ++y)
        for (int x = 0; x < 112; ++x)
            turnedBack.setPixelAt (x, y, turned.getPixelAt (111 - y, x));
    EXPECT_LT (meanDifference (turnedBack, unturned), 6.0);
    // The control for the check above: were the angle ignored, both images would be equal and this
    // would fail. Its limit is twice the tolerance used for a match.
    EXPECT_GT (meanDifference (turned, unturned), 12.0) << "the eye is not round enough to tell turns apart";
}
