#include "PluginEditor.h"

#include "ComponentNames.h"

#include "Parameters.h"

namespace
{
// The parameters the controls show, by ID; the six percentage knobs show the processor's
// controlIds, in order.
constexpr const char* macroParameterId = quorvane::parameters::orvalume.id;
constexpr const char* rainbowParameterId = quorvane::parameters::rainbow.id;
constexpr const char* monoBelowParameterId = quorvane::parameters::monoBelow.id;

// Of the six percentage knobs, the first five make the row on the panel; the last, the rainbow
// amount, sits up in the artwork beside the rainbow.
constexpr size_t panelRowKnobs = 5;
constexpr size_t rainbowAmountKnob = 5;
static_assert (quorvane::parameters::controls[rainbowAmountKnob] == &quorvane::parameters::rainbowAmount);
} // namespace

OrvalumeAudioProcessorEditor::OrvalumeAudioProcessorEditor (OrvalumeAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    setLookAndFeel (&lookAndFeel);
    setResizable (false, false);
    setSize (750, 730);

    const auto& pictures = artwork->pictures();
    backgroundImage = pictures.background;
    backingImage = pictures.backing;
    controlPanelImage = pictures.controlPanel;
    controlPanelDoubleScaleImage = pictures.controlPanelDoubleScale;
    textPlateImage = pictures.textPlate;

    auto& state = audioProcessor.parameterState;
    // The first paint shows the macro where it is instead of animating the eye from closed.
    macroValue = state.getRawParameterValue (macroParameterId);
    animation.eyeOpen = EditorAnimation::eyeTarget (macroValue->load());

    macroSlider.setName (componentNames::macroKnob);
    macroSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    macroSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    macroSlider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    macroSlider.setDoubleClickReturnValue (true, 0.0);
    macroSlider.setMouseDragSensitivity (260);
    macroSlider.setTooltip ("Analog soundstage expansion");
    addAndMakeVisible (macroSlider);
    macroAttachment = attachToParameter<SliderAttachment> (state, macroParameterId, macroSlider);

    addAndMakeVisible (rainbowButton);
    rainbowAttachment = attachToParameter<ButtonAttachment> (state, rainbowParameterId, rainbowButton);

    const auto captionFont = makeScribbleFont (lookAndFeel.scribbleTypeface, 24.0f);
    for (size_t i = 0; i < controlSliders.size(); ++i)
    {
        auto& slider = controlSliders[i];
        slider.setName (OrvalumeAudioProcessor::controlIds[i]);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 98, 24);
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
        slider.setTextValueSuffix ("%");
        slider.setDoubleClickReturnValue (true, 100.0);
        slider.setTooltip ("100% = original contribution. Double-click to restore.");
        addAndMakeVisible (slider);

        auto& label = controlLabels[i];
        if (i == rainbowAmountKnob)
        {
            // Smaller, and leaning along the rainbow: the look-and-feel knows it by its name.
            label.setName (componentNames::rainbowAmountCaption);
            // Its leaning letters are drawn as paths, not from the glyph cache: kept as a
            // picture, they are not laid out again whenever the light beside them repaints.
            label.setBufferedToImage (true);
            label.setText ("Rainbow Amount", juce::dontSendNotification);
            label.setFont (makeScribbleFont (lookAndFeel.scribbleTypeface, 16.0f));
        }
        else
        {
            label.setText (OrvalumeAudioProcessor::controlNames[i], juce::dontSendNotification);
            label.setFont (captionFont);
        }
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
        addAndMakeVisible (label);

        controlAttachments[i] = attachToParameter<SliderAttachment> (state, OrvalumeAudioProcessor::controlIds[i], slider);
    }

    monoBelowSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    monoBelowSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 108, 26);
    monoBelowSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
    monoBelowSlider.setDoubleClickReturnValue (true, 0.0);
    monoBelowSlider.setTooltip ("ORIGINAL preserves Brelan bass behavior. Otherwise 20-500 Hz, gradual 12 dB/oct "
                                "Side roll-off. Double-click for ORIGINAL.");
    addAndMakeVisible (monoBelowSlider);

    monoBelowLabel.setText ("MONO BELOW", juce::dontSendNotification);
    monoBelowLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    monoBelowLabel.setFont (captionFont);
    addAndMakeVisible (monoBelowLabel);

    monoBelowAttachment = attachToParameter<SliderAttachment> (state, monoBelowParameterId, monoBelowSlider);

    // The look-and-feel was installed before these controls joined the window, and JUCE tells
    // a component about its look-and-feel only when it is set, not when the component is
    // added later. Until told, each slider keeps the value box it made while it stood alone,
    // in the framework's default look; telling them now has them make ours.
    sendLookAndFeelChange();

    resized();

    // A peak gathered while no editor was open is stale.
    audioProcessor.inputPeak.exchange (0.0f);
    lastStepMs = juce::Time::getMillisecondCounterHiRes();
}

OrvalumeAudioProcessorEditor::~OrvalumeAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void OrvalumeAudioProcessorEditor::resized()
{
    macroSlider.setBounds (194, 355, 74, 74);
    rainbowButton.setBounds (0, 0, 750, 500);

    for (size_t i = 0; i < panelRowKnobs; ++i)
    {
        const auto column = static_cast<int> (i);
        controlLabels[i].setBounds (20 + 145 * column, 527, 140, 30);
        controlSliders[i].setBounds (34 + 145 * column, 539, 112, 112);
    }

    controlLabels[rainbowAmountKnob].setBounds (636, 347, 116, 54);
    controlSliders[rainbowAmountKnob].setBounds (602, 276, 104, 104);

    monoBelowLabel.setBounds (36, 660, 130, 30);
    monoBelowSlider.setBounds (171, 658, 539, 34);
}

void OrvalumeAudioProcessorEditor::onDisplayRefresh()
{
    const auto showChange = [] (const auto& attachment) {
        if (attachment != nullptr)
            attachment->showParameterChange();
    };
    showChange (macroAttachment);
    showChange (rainbowAttachment);
    showChange (monoBelowAttachment);
    for (const auto& attachment : controlAttachments)
        showChange (attachment);

    // About thirty steps a second, as many as the lamps and the eye need to look smooth, on
    // displays of 50 to 144 Hz alike: a refresh 25 ms or more after the last step takes the next.
    constexpr double shortestStepMs = 25.0;
    if (juce::Time::getMillisecondCounterHiRes() - lastStepMs >= shortestStepMs)
        stepAnimation();
}

void OrvalumeAudioProcessorEditor::stepAnimation()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedSeconds = static_cast<float> ((now - lastStepMs) * 0.001);
    const auto changed = animation.step (elapsedSeconds, audioProcessor.inputPeak.exchange (0.0f), macroValue->load(),
                                         audioProcessor.outputCorrelation.load (std::memory_order_relaxed));
    lastStepMs = now;

    // Only what changed is repainted: an editor on a stopped transport with the eye at rest
    // paints nothing at all.
    if (changed.eye)
    {
        // The still picture under the eye differs, inside the outline, between fully open and not.
        const auto wholeEye = changed.eyeOpenBefore >= 1.0f || animation.eyeOpen >= 1.0f;
        repaint (wholeEye ? eyeArea
                          : artwork::windowAreaOf (artwork::eyeLidsBounds (changed.eyeOpenBefore)
                                                       .getUnion (artwork::eyeLidsBounds (animation.eyeOpen)))
                                .getIntersection (eyeArea));
    }
    for (size_t i = 0; i < artwork::lampCentres.size(); ++i)
        if ((changed.lamps & (1u << i)) != 0)
            repaint (artwork::lampGlowArea (i));
    if (changed.indicator)
    {
        repaint (artwork::indicatorLightArea);
        repaint (artwork::indicatorWordArea);
    }
}
