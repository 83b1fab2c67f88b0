#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// A font in the given typeface at the given height, or JUCE's fallback face when the typeface
// is empty. JUCE 8 builds fonts from FontOptions; JUCE 7 has no FontOptions.
juce::Font makeScribbleFont (const juce::Typeface::Ptr& typeface, float height);

// The hand-made paper look: scribbled labels and value boxes with a soft shadow, eye-image
// knobs, a bare pointer for the macro knob painted in the artwork, and a wobbly pencil slider.
class OrvalumeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvalumeLookAndFeel();
    ~OrvalumeLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Tooltips are a slip of the card's paper with the text in pencil-black scribble.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The lines a tooltip is set in, broken as TooltipLines.h says, no wider than half the window.
    juce::StringArray tooltipLines (const juce::String& text) const;
    juce::Font tooltipFont() const;

    const juce::Image knobImage;
    const juce::Typeface::Ptr scribbleTypeface;

private:
    // The pencil track's vertical wobble, one offset per track point from left to right; the
    // track is straight between neighbouring points.
    static constexpr std::array<float, 8> trackOffsets { -1.5f, 1.8f, -2.5f, 2.0f, 3.5f, -1.5f, 1.0f, -0.5f };
    static constexpr size_t trackSegments = trackOffsets.size() - 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalumeLookAndFeel)
};
