/*
 * Draws the plug-in's labels, sliders and knobs in a hand-drawn style that fits its artwork. The
 * constructor loads the knob image and the typeface from the embedded data, and the drawing
 * methods share both. Two components are told apart by name: the macro knob, which gets only a
 * pointer, and one caption, which is tilted. Labels and value boxes take their font from
 * makeScribbleFont, so they look the same whether shown or being edited.
 */
#include "OrvalumeLookAndFeel.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// These must equal the names set on the components exactly; a mismatch gives no error, only the
// ordinary knob or an upright caption.
const juce::String macroSliderName { "macro" };
const juce::String rotatedCaptionName { "cloudAmountCaption" };

constexpr float valueBoxFontHeight = 22.0f;

// The eye artwork draws its value mark this far clockwise from straight up.
constexpr float knobMarkAngle = 0.75762755f;
// Both are in the pixels of the knob image, which is taken to be 512 square. An image of another
// size would turn off centre and come out at the wrong scale.
constexpr float knobImageCentre = 256.0f;
constexpr float knobImageDiameter = 512.0f;

// Butt ends stop the stroke exactly at the ends of the track, while curved joints round its
// corners.
juce::PathStrokeType pencilStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt };
}
} // namespace

// Without a typeface this falls back to JUCE's default font at the same height, so text still
// appears.
juce::Font makeScribbleFont (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (typeface != nullptr ? juce::FontOptions (typeface).withHeight (height)
                                           : juce::FontOptions (height));
#else
    auto font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
#endif
}

OrvalumeLookAndFeel::OrvalumeLookAndFeel()
    : knobImage (juce::ImageCache::getFromMemory (BinaryData::EyeKnob_png, BinaryData::EyeKnob_pngSize)),
      scribbleTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::VorlenScribble_ttf,
                                                                 static_cast<size_t> (BinaryData::VorlenScribble_ttfSize)))
{
    // The value boxes have a fully transparent outline and background, so the artwork shows
    // through; only the editor shown while typing gets an opaque one.
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1F1F1F));
}

OrvalumeLookAndFeel::~OrvalumeLookAndFeel() = default;

// Ignores the font asked for. JUCE puts this question to the default look and feel only, so the
// methods here that set text build their font explicitly.
juce::Typeface::Ptr OrvalumeLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return scribbleTypeface;
}

void OrvalumeLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While typing, the text editor shows the text; drawing it too would double it.
    if (label.isBeingEdited())
        return;

    // Restores the context on return, so the rotation below does not leak into whatever is painted
    // next.
    const juce::Graphics::ScopedSaveState state (g);
    auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    // The sixth caption leans along the rainbow in the artwork, so it is laid out by hand.
    if (label.getName() == rotatedCaptionName)
    {
        // The pivot is the middle of the area set next (8 + 100 / 2 = 58, 17 + 20 / 2 = 27), so
        // the caption turns about its own centre, about 18 degrees anticlockwise. Move one and the
        // other has to follow.
        g.addTransform (juce::AffineTransform::rotation (-0.31f, 58.0f, 27.0f));
        area = { 8, 17, 100, 20 };
    }

    g.setFont (makeScribbleFont (scribbleTypeface, label.getFont().getHeight()));
    const auto justification = label.getJustificationType();

    // The shadow goes first, one pixel right and down, so the white text lies over it. Long text
    // is squeezed to 75 % of its width at most before it is shortened, and stays on one line.
    g.setColour (juce::Colour (0xB2000000));
    g.drawFittedText (label.getText(), area.translated (1, 1), justification, 1, 0.75f);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.drawFittedText (label.getText(), area, justification, 1, 0.75f);
}

void OrvalumeLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float, juce::Slider::SliderStyle,
                                            juce::Slider&)
{
    const auto left = static_cast<float> (x);
    const auto span = static_cast<float> (width);
    const auto cy = static_cast<float> (y) + 0.5f * static_cast<float> (height);

    // The track runs through the heights in trackOffsets, measured from the middle line. The fixed
    // 7 here and the 7 and 6 further down rely on eight entries: a width of 140 puts a point every
    // 20 pixels, the last on the right edge.
    juce::Path track;
    track.startNewSubPath (left, cy + trackOffsets[0]);
    for (size_t k = 1; k < trackOffsets.size(); ++k)
        track.lineTo (left + static_cast<float> (k) * span / 7.0f, cy + trackOffsets[k]);

    g.setColour (juce::Colour (0xB2000000));
    g.strokePath (track, pencilStroke (6.0f));
    g.setColour (juce::Colour (0x66FFFFFF));
    g.strokePath (track, pencilStroke (2.5f));

    {
        // The pencil is pressed harder up to the thumb (and a little under it).
        const juce::Graphics::ScopedSaveState state (g);
        // The clip starts 4 pixels left of the track, and the added 4 makes up for that, so it
        // ends at the thumb's centre: x = 10 and sliderPos = 60 give 54 pixels from 6 to 60. A
        // negative width becomes 0.
        const auto brightWidth = std::max (0, static_cast<int> (sliderPos - left) + 4);
        g.reduceClipRegion (x - 4, y - 6, brightWidth, height + 12);
        g.setColour (juce::Colour (0xE6FFFFFF));
        g.strokePath (track, pencilStroke (2.5f));
    }

    // The thumb rides on the wobbly track: interpolate the offset of the segment it is on.
    const auto tx = juce::jlimit (left, left + span, sliderPos);
    // The lower bound of 1 avoids dividing by zero when the slider has no width.
    const auto t = juce::jlimit (0.0f, 1.0f, (tx - left) / std::max (span, 1.0f));
    const auto p = 7.0f * t;
    // At the right end p is 7; the cap keeps segment at 6 with f = 1, so s + 1 still names the
    // last offset. Halfway, p = 3.5 gives the mean of offsets 3 and 4.
    const auto segment = std::min (static_cast<int> (p), 6);
    const auto f = p - static_cast<float> (segment);
    const auto s = static_cast<size_t> (segment);
    const auto ty = cy + trackOffsets[s] * (1.0f - f) + trackOffsets[s + 1] * f;

    juce::Path thumb;
    thumb.startNewSubPath (tx - 8.0f, ty - 10.0f);
    thumb.lineTo (tx + 5.0f, ty - 12.0f);
    thumb.lineTo (tx + 10.0f, ty - 3.0f);
    thumb.lineTo (tx + 7.0f, ty + 11.0f);
    thumb.lineTo (tx - 4.0f, ty + 10.0f);
    thumb.lineTo (tx - 10.0f, ty + 3.0f);
    thumb.closeSubPath();

    // Painted from back to front: shadow, body, outline, then the slanted grip line.
    g.setColour (juce::Colour (0x8C000000));
    g.fillPath (thumb, juce::AffineTransform::translation (2.0f, 2.0f));
    g.setColour (juce::Colour (0xFFF2E8D2));
    g.fillPath (thumb);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.strokePath (thumb, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (juce::Colour (0xCC000000));
    g.drawLine (tx - 1.0f, ty - 7.0f, tx + 1.0f, ty + 7.0f, 1.5f);
}

void OrvalumeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Point<float> centre { static_cast<float> (x) + 0.5f * static_cast<float> (width),
                                      static_cast<float> (y) + 0.5f * static_cast<float> (height) };
    // Angles are in radians, clockwise from straight up.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // The macro knob's body is painted in the background artwork: only its pointer moves.
    if (slider.getName() == macroSliderName)
    {
        // With y pointing down, angle 0 gives (0, -1), which is up, and a quarter turn gives (1,
        // 0), which is right.
        const juce::Point<float> direction { std::sin (angle), -std::cos (angle) };
        g.setColour (juce::Colour (0xF5E7DDC3));
        g.drawLine ({ centre + direction * 3.0f, centre + direction * 19.0f }, 2.6f);
        return;
    }

    if (! knobImage.isValid())
        return;

    // Leaves 2 pixels free on each side of the shorter dimension: a 68 pixel square gives 64 / 512
    // = 0.125.
    const auto scale = static_cast<float> (std::min (width, height) - 4) / knobImageDiameter;
    // The order matters: the image's middle goes to the origin first, so that it turns and shrinks
    // about itself, and only then moves to the knob's centre. Subtracting knobMarkAngle makes the
    // painted mark, not the image's top, point at the angle.
    g.drawImageTransformed (knobImage, juce::AffineTransform::translation (-knobImageCentre, -knobImageCentre)
                                           .rotated (angle - knobMarkAngle)
                                           .scaled (scale)
                                           .translated (centre));
}

juce::Label* OrvalumeLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // drawLabel reads the height back from this font, so it also sets the size of the painted
    // value.
    label->setFont (makeScribbleFont (scribbleTypeface, valueBoxFontHeight));
    // The label makes a fresh text editor for each edit, so its font is set each time one shows.
    label->onEditorShow = [this, label]
    {
        if (auto* editor = label->getCurrentTextEditor())
            editor->setFont (makeScribbleFont (scribbleTypeface, valueBoxFontHeight));
    };
    label->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    return label;
}
