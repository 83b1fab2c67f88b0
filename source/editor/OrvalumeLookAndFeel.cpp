/*
 * Draws the editor's labels, sliders, knobs and tooltips in a hand-drawn style, through overrides
 * that JUCE calls when a component needs painting or measuring. Text is set in one embedded
 * typeface, which passes through makeScribbleFont so that the editor's own paint code can share
 * it. The knob picture comes from the process-wide artwork, while the linear track and its thumb
 * are plain paths. Component names pick out two special cases, the macro knob and the rainbow
 * caption. A tooltip is sized in one call and painted in another, and both must break and measure
 * the text identically.
 */
#include "OrvalumeLookAndFeel.h"

#include "ComponentNames.h"
#include "EditorArtwork.h"
#include "TooltipLines.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float valueBoxFontHeight = 22.0f;

// A tooltip line may be half the window wide; its text sits this far inside the slip's edge.
constexpr float tooltipFontHeight = 19.0f;
constexpr float widestTooltipLine = 330.0f;
constexpr int tooltipPaddingX = 9, tooltipPaddingY = 4;
constexpr juce::uint32 tooltipPaper = 0xFFF2E8D2;
constexpr juce::uint32 tooltipInk = 0xFF1B2429;

// The eye artwork draws its value mark this far clockwise from straight up.
constexpr float knobMarkAngle = 0.75762755f;
// Half of knobImageDiameter. Both are fixed rather than read from the picture, so a knob image of
// another size needs both changed.
constexpr float knobImageCentre = 256.0f;
constexpr float knobImageDiameter = 512.0f;

// Curved joints soften the corners where track segments meet, and butt ends stop the line exactly
// at the track's two ends.
juce::PathStrokeType pencilStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt };
}
} // namespace

// A null typeface, as when the embedded font could not be loaded, falls back to JUCE's default
// font at the same height, so callers need no check of their own.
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

// Asking for the pictures decodes them all if nothing in the process has done so yet, so the first
// construction can be slow and belongs on the message thread.
OrvalumeLookAndFeel::OrvalumeLookAndFeel()
    : knobImage (SharedEditorArtwork()->pictures().knob),
      scribbleTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::VorlenScribble_ttf,
                                                                 static_cast<size_t> (BinaryData::VorlenScribble_ttfSize)))
{
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1F1F1F));

    // Typing into a value box: no frame round the field, and a caret and selection in the white
    // of the text rather than the framework's blue.
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x47FFFFFF));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFFFFFFFF));
}

OrvalumeLookAndFeel::~OrvalumeLookAndFeel() = default;

// The requested font is ignored: whatever its name or style, the answer is the scribble typeface.
juce::Typeface::Ptr OrvalumeLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return scribbleTypeface;
}

void OrvalumeLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While typing, the text editor shows the text; drawing it too would double it.
    if (label.isBeingEdited())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    // The sixth caption leans along the rainbow in the artwork, so it is laid out by hand.
    if (label.getName() == componentNames::rainbowAmountCaption)
    {
        // The turn is about 18 degrees anticlockwise around (58, 27), which is the centre of the
        // area set next: 8 + 100 / 2 and 17 + 20 / 2. Moving that area without moving the pivot
        // would make the caption swing away from its place. The saved state undoes the transform
        // on return.
        g.addTransform (juce::AffineTransform::rotation (-0.31f, 58.0f, 27.0f));
        area = { 8, 17, 100, 20 };
    }

    // Only the height of the label's own font counts; its typeface is replaced.
    g.setFont (makeScribbleFont (scribbleTypeface, label.getFont().getHeight()));
    const auto justification = label.getJustificationType();

    // A translucent black copy one pixel down and right goes first as a shadow. Both copies get an
    // area of the same size and the same squeeze limit, so they are fitted alike.
    g.setColour (juce::Colour (0xB2000000));
    g.drawFittedText (label.getText(), area.translated (1, 1), justification, 1, 0.75f);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.drawFittedText (label.getText(), area, justification, 1, 0.75f);
}

// Paints the full track as a dark stroke with a faint one on top, then a brighter stroke up to the
// value, then the thumb. trackOffsets must hold one entry more than trackSegments, since each
// segment reads the offsets at both its ends.
void OrvalumeLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float, juce::Slider::SliderStyle,
                                            juce::Slider&)
{
    const auto left = static_cast<float> (x);
    const auto span = static_cast<float> (width);
    const auto middleY = static_cast<float> (y) + 0.5f * static_cast<float> (height);
    const auto segments = static_cast<float> (trackSegments);

    juce::Path track;
    track.startNewSubPath (left, middleY + trackOffsets[0]);
    for (size_t point = 1; point < trackOffsets.size(); ++point)
        track.lineTo (left + static_cast<float> (point) * span / segments, middleY + trackOffsets[point]);

    g.setColour (juce::Colour (0xB2000000));
    g.strokePath (track, pencilStroke (6.0f));
    g.setColour (juce::Colour (0x66FFFFFF));
    g.strokePath (track, pencilStroke (2.5f));

    {
        // The pencil is pressed harder up to the thumb (and a little under it).
        const juce::Graphics::ScopedSaveState state (g);
        // The clip starts 4 pixels left of the track, so the added 4 makes it end at the slider
        // position: with x = 10 and sliderPos = 60 the width is 54, covering 6 to 60. A negative
        // width is held at zero.
        const auto brightWidth = std::max (0, static_cast<int> (sliderPos - left) + 4);
        g.reduceClipRegion (x - 4, y - 6, brightWidth, height + 12);
        g.setColour (juce::Colour (0xE6FFFFFF));
        g.strokePath (track, pencilStroke (2.5f));
    }

    // The thumb rides on the wobbly track: interpolate the offset of the segment it is on.
    const auto thumbX = juce::jlimit (left, left + span, sliderPos);
    // Position measured in segments: the whole part picks the segment, the fraction says how far
    // along it the thumb is. The floor of 1 on the span avoids dividing by zero in a slider
    // without width.
    const auto alongTrack = segments * juce::jlimit (0.0f, 1.0f, (thumbX - left) / std::max (span, 1.0f));
    // At the far right alongTrack equals the segment count, which would index one segment too
    // many. Capping it leaves the last segment with a fraction of 1, so the final offset is used.
    const auto segment = std::min (static_cast<size_t> (alongTrack), trackSegments - 1);
    const auto withinSegment = alongTrack - static_cast<float> (segment);
    const auto thumbY = middleY + trackOffsets[segment] * (1.0f - withinSegment) + trackOffsets[segment + 1] * withinSegment;

    juce::Path thumb;
    thumb.startNewSubPath (thumbX - 8.0f, thumbY - 10.0f);
    thumb.lineTo (thumbX + 5.0f, thumbY - 12.0f);
    thumb.lineTo (thumbX + 10.0f, thumbY - 3.0f);
    thumb.lineTo (thumbX + 7.0f, thumbY + 11.0f);
    thumb.lineTo (thumbX - 4.0f, thumbY + 10.0f);
    thumb.lineTo (thumbX - 10.0f, thumbY + 3.0f);
    thumb.closeSubPath();

    g.setColour (juce::Colour (0x8C000000));
    g.fillPath (thumb, juce::AffineTransform::translation (2.0f, 2.0f));
    g.setColour (juce::Colour (0xFFF2E8D2));
    g.fillPath (thumb);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.strokePath (thumb, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (juce::Colour (0xCC000000));
    g.drawLine (thumbX - 1.0f, thumbY - 7.0f, thumbX + 1.0f, thumbY + 7.0f, 1.5f);
}

void OrvalumeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Point<float> centre { static_cast<float> (x) + 0.5f * static_cast<float> (width),
                                      static_cast<float> (y) + 0.5f * static_cast<float> (height) };
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // The macro knob's body is painted in the background artwork: only its pointer moves.
    if (slider.getName() == componentNames::macroKnob)
    {
        // Angles run clockwise from straight up and y grows downward, hence the minus: 0 gives (0,
        // -1), up, and a quarter turn gives (1, 0), right.
        const juce::Point<float> direction { std::sin (angle), -std::cos (angle) };
        g.setColour (juce::Colour (0xF5E7DDC3));
        g.drawLine ({ centre + direction * 3.0f, centre + direction * 19.0f }, 2.6f);
        return;
    }

    if (! knobImage.isValid())
        return;

    // Leaves 2 pixels free on each side of the shorter dimension: a 68 by 80 area gives 64 / 512 =
    // 0.125.
    const auto scale = static_cast<float> (std::min (width, height) - 4) / knobImageDiameter;
    // The order matters: the picture's centre moves to the origin first, so that rotation and
    // scaling happen about it, and only then to the slider's centre. Subtracting the mark's
    // painted angle makes the mark, not the picture's top, point at the value.
    g.drawImageTransformed (knobImage, juce::AffineTransform::translation (-knobImageCentre, -knobImageCentre)
                                           .rotated (angle - knobMarkAngle)
                                           .scaled (scale)
                                           .translated (centre));
}

juce::Label* OrvalumeLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The caller takes ownership of the returned label. The callback below keeps a pointer to this
    // look-and-feel, which must therefore outlive any editing in that label.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeScribbleFont (scribbleTypeface, valueBoxFontHeight));
    // The label makes a fresh text editor for each edit, so its font is set each time one shows.
    // Typing starts where the value stood: same face, same centring.
    label->onEditorShow = [this, label] {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setFont (makeScribbleFont (scribbleTypeface, valueBoxFontHeight));
            editor->setJustification (label->getJustificationType());
        }
    };
    label->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    return label;
}

//==============================================================================
namespace
{
// Rounds up so that whole-pixel rows never cut into the font's height. Sizing and drawing a
// tooltip both use it, which keeps the rows matched to the window.
int lineHeightOf (const juce::Font& font)
{
    return static_cast<int> (std::ceil (font.getHeight()));
}
} // namespace

juce::Font OrvalumeLookAndFeel::tooltipFont() const
{
    return makeScribbleFont (scribbleTypeface, tooltipFontHeight);
}

juce::StringArray OrvalumeLookAndFeel::tooltipLines (const juce::String& text) const
{
    return tooltipLinesFor (text, tooltipFont(), widestTooltipLine);
}

juce::Rectangle<int> OrvalumeLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    const auto font = tooltipFont();
    const auto lines = tooltipLines (tipText);
    const auto width = static_cast<int> (std::ceil (widestLineOf (lines, font))) + 2 * tooltipPaddingX;
    // Three lines at font height 19 give 3 * 19 + 2 * 4 = 65; drawTooltip takes the same padding
    // off again and has exactly three rows left.
    const auto height = lineHeightOf (font) * lines.size() + 2 * tooltipPaddingY;

    // Beside the pointer, on the side of the window with more room.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (width + 12) : screenPos.x + 24;
    // Below the middle the slip goes above the pointer, otherwise under it. The final constraint
    // pulls it back inside the parent area if it still sticks out.
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (height + 6) : screenPos.y + 6;
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void OrvalumeLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The tooltip window is opaque: the slip fills all of it.
    const juce::Rectangle<int> slip { width, height };
    g.fillAll (juce::Colour (tooltipPaper));
    g.setColour (juce::Colour (tooltipInk).withAlpha (0.12f));
    // A faint darker strip along the bottom 3 pixels shades the paper's lower edge.
    g.fillRect (slip.withTop (height - 3));
    g.setColour (juce::Colour (tooltipInk).withAlpha (0.75f));
    g.drawRect (slip, 1);

    const auto font = tooltipFont();
    const auto lineHeight = lineHeightOf (font);
    g.setFont (font);
    g.setColour (juce::Colour (tooltipInk));
    // Each line takes its row off the top of what remains, so the lines must come from the same
    // tooltipLines call that getTooltipBounds counted.
    auto area = slip.reduced (tooltipPaddingX, tooltipPaddingY);
    for (const auto& line : tooltipLines (text))
        g.drawText (line, area.removeFromTop (lineHeight), juce::Justification::centred, false);
}
