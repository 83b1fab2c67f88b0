#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
//==============================================================================
// Animation constants.
constexpr float longestStepSeconds = 2.0f;
constexpr float meterCeilingDb = 6.0f;
constexpr float peakHoldSeconds = 0.06f;
constexpr float meterFallDbPerSecond = 48.0f;
constexpr float lampReleaseSeconds = 0.05f;
constexpr float lampCutOff = 0.001f;
constexpr float eyeEasingSeconds = 0.075f;
constexpr float eyeSnapDistance = 0.0001f;
// Below a full macro the eye stops just short of open, so the closed-lid plate keeps a thin
// ring: only the macro at its maximum shows the scene's eye untouched.
constexpr float eyeCapBelowFull = 0.9999f;

//==============================================================================
// The scene is painted in the pixel space of its 1536 x 1024 artwork.
constexpr float imageScale = 750.0f / 1536.0f;

struct ArtworkPoint { float x, y; };

// The open eye's outline, clockwise from the left corner: upper lid to the right corner
// (point 14), lower lid back to a repeat of point 0.
constexpr std::array<ArtworkPoint, 29> eyeContour { {
    { 202, 452 }, { 220, 427 }, { 247, 398 }, { 280, 356 }, { 310, 334 }, { 351, 320 }, { 386, 316 },
    { 426, 311 }, { 460, 319 }, { 500, 331 }, { 535, 345 }, { 570, 361 }, { 607, 381 }, { 637, 399 },
    { 651, 410 }, { 631, 425 }, { 610, 448 }, { 579, 470 }, { 548, 492 }, { 512, 512 }, { 475, 521 },
    { 438, 530 }, { 398, 528 }, { 358, 517 }, { 320, 507 }, { 285, 492 }, { 251, 474 }, { 221, 463 },
    { 202, 452 },
} };

// The plate covers a little more than the contour, so no rim of the open eye peeks out.
constexpr ArtworkPoint outlinePoint (ArtworkPoint p)
{
    return { 427.0f + 1.04f * (p.x - 427.0f), 420.0f + 1.06f * (p.y - 420.0f) };
}

// The closed lids meet on the straight line through the two eye corners.
constexpr ArtworkPoint leftCorner = eyeContour[0];
constexpr ArtworkPoint rightCorner = eyeContour[14];

float closedLidY (float x)
{
    return leftCorner.y + (x - leftCorner.x) * ((rightCorner.y - leftCorner.y) / (rightCorner.x - leftCorner.x));
}

struct Lamp { ArtworkPoint centre; juce::uint32 rgb; };

constexpr std::array<Lamp, 8> lampCentres { {
    { { 242, 672 }, 0xFF391E }, { { 283, 665 }, 0xFF391E }, { { 324, 660 }, 0xFF391E }, { { 366, 652 }, 0x9DD923 },
    { { 534, 631 }, 0x9DD923 }, { { 576, 624 }, 0xFF391E }, { { 617, 619 }, 0xFF391E }, { { 661, 612 }, 0xFF391E },
} };

juce::uint8 alphaOf (float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<juce::uint8> (juce::roundToInt (255.0f * v));
}

juce::Colour withAlphaOf (juce::uint32 rgb, float v)
{
    return juce::Colour (rgb).withAlpha (alphaOf (v));
}

struct Status { const char* word; juce::uint32 colour; };

Status statusFor (float correlation)
{
    if (correlation >= 0.25f)
        return { "SAFE", 0xFF43A15B };
    if (correlation >= 0.0f)
        return { "CHECK", 0xFFDEAA36 };
    return { "PHASE RISK", 0xFFC33D33 }; // also what a NaN correlation shows
}

juce::Path eyeOutlinePath()
{
    juce::Path path;
    path.startNewSubPath (outlinePoint (eyeContour[0]).x, outlinePoint (eyeContour[0]).y);
    for (size_t i = 1; i < eyeContour.size(); ++i)
        path.lineTo (outlinePoint (eyeContour[i]).x, outlinePoint (eyeContour[i]).y);
    path.closeSubPath();
    return path;
}

// The opening between the lids: every contour point pulled toward the closed-lid line.
juce::Path eyeOpeningPath (float eyeOpen)
{
    juce::Path path;
    path.startNewSubPath (leftCorner.x, leftCorner.y);
    for (size_t i = 1; i < eyeContour.size(); ++i)
    {
        const auto [x, y] = eyeContour[i];
        const auto lid = closedLidY (x);
        path.lineTo (x, lid + (y - lid) * eyeOpen);
    }
    path.closeSubPath();
    return path;
}

juce::Path closedLidPath()
{
    juce::Path path;
    path.startNewSubPath (leftCorner.x, leftCorner.y);
    path.quadraticTo (430.0f, 480.0f, rightCorner.x, rightCorner.y);
    return path;
}

void fillEllipse (juce::Graphics& g, ArtworkPoint centre, float left, float top, float width, float height)
{
    g.fillEllipse (centre.x + left, centre.y + top, width, height);
}
} // namespace

//==============================================================================
float EditorAnimation::eyeTarget (float macroValue) noexcept
{
    return juce::jlimit (0.0f, 1.0f, 0.01f * macroValue);
}

bool EditorAnimation::step (float elapsedSeconds, float peak, float macroValue, float outputCorrelation) noexcept
{
    // A stalled message thread gives one long step; a clock running backwards gives none.
    const auto h = juce::jlimit (0.0f, longestStepSeconds, elapsedSeconds);

    const auto isSignal = peak > 0.0f && std::isfinite (peak);
    const auto levelDb = isSignal ? 20.0f * std::log10 (peak) : meterFloorDb;

    if (isSignal && levelDb >= meterDb)
    {
        holdRemaining = peakHoldSeconds;
        meterDb = std::min (levelDb, meterCeilingDb);
    }
    else if (! isSignal && meterDb <= meterFloorDb)
    {
        holdRemaining = peakHoldSeconds;
        meterDb = meterFloorDb;
    }
    else
    {
        // Only the part of the step that outlasts the hold falls.
        const auto falling = std::max (h - holdRemaining, 0.0f);
        holdRemaining = std::max (holdRemaining - h, 0.0f);
        meterDb -= meterFallDbPerSecond * falling;
        if (meterDb <= meterFloorDb)
            meterDb = meterFloorDb;
    }

    const auto lampDecay = std::exp (-h / lampReleaseSeconds);
    for (size_t i = 0; i < lamps.size(); ++i)
    {
        if (meterDb >= lampThresholdsDb[i])
            lamps[i] = 1.0f;
        else if ((lamps[i] *= lampDecay) < lampCutOff)
            lamps[i] = 0.0f;
    }

    const auto target = eyeTarget (macroValue);
    auto eased = eyeOpen + (target - eyeOpen) * (1.0f - std::exp (-h / eyeEasingSeconds));
    if (std::abs (target - eased) < eyeSnapDistance)
        eased = target;
    if (target < 1.0f && eased > eyeCapBelowFull)
        eased = eyeCapBelowFull;

    const auto eyeMoved = eased != eyeOpen;
    eyeOpen = eased;
    correlation = outputCorrelation;
    return eyeMoved;
}

//==============================================================================
const juce::Rectangle<int> OrvalumeAudioProcessorEditor::eyeArea { 91, 142, 239, 124 };
const juce::Rectangle<int> OrvalumeAudioProcessorEditor::lampArea { 106, 285, 232, 57 };
const juce::Rectangle<int> OrvalumeAudioProcessorEditor::indicatorArea { 465, 398, 275, 65 };

namespace
{
// Window areas that hold all of a layer's pixels: the plate's caption (artwork 370..700 by
// 838..935), and the band with the backing and the panel (the backing starts at y = 460).
const juce::Rectangle<int> captionArea { 180, 409, 163, 49 };
const juce::Rectangle<int> lowerPanelArea { 0, 460, 750, 270 };
} // namespace

OrvalumeAudioProcessorEditor::OrvalumeAudioProcessorEditor (OrvalumeAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    setLookAndFeel (&lookAndFeel);
    setResizable (false, false);
    setSize (750, 730);

    const auto decode = [] (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); };
    backgroundImage = decode (BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize);
    backingImage = decode (BinaryData::TurquoiseBacking_png, BinaryData::TurquoiseBacking_pngSize);
    controlPanelImage = decode (BinaryData::BlackControlPanel_png, BinaryData::BlackControlPanel_pngSize);
    textPlateImage = decode (BinaryData::QuorvaneEyeTextPlate_png, BinaryData::QuorvaneEyeTextPlate_pngSize);

    auto& state = audioProcessor.parameterState;
    // The first paint shows the macro where it is instead of animating the eye from closed.
    macroValue = state.getRawParameterValue ("orvalume");
    animation.eyeOpen = EditorAnimation::eyeTarget (macroValue->load());

    macroSlider.setName ("macro");
    macroSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    macroSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    macroSlider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    macroSlider.setDoubleClickReturnValue (true, 0.0);
    macroSlider.setMouseDragSensitivity (260);
    macroSlider.setTooltip ("Analog soundstage expansion");
    addAndMakeVisible (macroSlider);
    macroAttachment = attachToParameter<SliderAttachment> (state, "orvalume", macroSlider);

    addAndMakeVisible (rainbowButton);
    rainbowAttachment = attachToParameter<ButtonAttachment> (state, "rainbow", rainbowButton);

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
        label.setText (i == 5 ? "Rainbow Amount" : OrvalumeAudioProcessor::controlNames[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (captionFont);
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

    monoBelowAttachment = attachToParameter<SliderAttachment> (state, "mono_below", monoBelowSlider);

    // The look-and-feel was installed before these controls joined the window, and JUCE tells
    // a component about its look-and-feel only when it is set, not when the component is
    // added later. Until told, each slider keeps the value box it made while it stood alone,
    // in the framework's default look; telling them now has them make ours.
    sendLookAndFeelChange();

    resized();

    // A peak gathered while no editor was open is stale.
    audioProcessor.inputPeak.exchange (0.0f);
    lastTimerMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (33);
}

OrvalumeAudioProcessorEditor::~OrvalumeAudioProcessorEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void OrvalumeAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto artworkSpace = juce::AffineTransform::scale (imageScale);
    // The timer repaints three small areas many times a second: layers that lie wholly outside
    // the area being painted are skipped, which changes no pixel.
    const auto needed = [&g] (const juce::Rectangle<int>& area) { return g.clipRegionIntersects (area); };

    g.fillAll (juce::Colour (0xFF379F8C));

    if (backgroundImage.isValid())
        windowScene.draw (g, backgroundImage, 750, 500);

    if (textPlateImage.isValid() && needed (captionArea))
    {
        // The plate carries the product caption that replaces the scene's.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path caption;
        caption.addRectangle (370.0f, 838.0f, 330.0f, 97.0f);
        g.reduceClipRegion (caption, artworkSpace);
        windowPlate.draw (g, textPlateImage, 750, 500);
    }

    if (textPlateImage.isValid() && backgroundImage.isValid() && animation.eyeOpen < 1.0f && needed (eyeArea))
    {
        // Inside the outline the plate's closed eye covers the scene's open one (the outline
        // lies within the plate's eye rectangle); the scene shows again only through the
        // opening between the lids.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (eyeOutlinePath(), artworkSpace);
        windowPlate.draw (g, textPlateImage, 750, 500);

        if (animation.eyeOpen <= 0.001f)
        {
            g.setColour (juce::Colour (0x73BEB7AA));
            g.strokePath (closedLidPath(), juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                          artworkSpace);
        }
        else
        {
            g.reduceClipRegion (eyeOpeningPath (animation.eyeOpen), artworkSpace);
            windowScene.draw (g, backgroundImage, 750, 500);
        }
    }

    if (needed (lampArea))
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (artworkSpace);
        for (size_t i = 0; i < lampCentres.size(); ++i)
        {
            const auto [centre, rgb] = lampCentres[i];
            const auto b = animation.lamps[i];

            g.setColour (juce::Colours::black.withAlpha (alphaOf ((1.0f - b) * 0.86f)));
            fillEllipse (g, centre, -14, -15, 28, 30);
            if (b <= 0.0f)
                continue;

            g.setGradientFill (juce::ColourGradient (withAlphaOf (rgb, 0.48f * b), centre.x, centre.y,
                                                     withAlphaOf (rgb, 0.0f), centre.x + 24.0f, centre.y, true));
            fillEllipse (g, centre, -24, -25, 48, 50);
            g.setColour (withAlphaOf (rgb, 0.23f * b));
            fillEllipse (g, centre, -11, -12, 22, 24);
            g.setColour (juce::Colours::white.withAlpha (alphaOf (0.52f * b)));
            fillEllipse (g, centre, -5, -8, 5, 3);
        }
    }

    if (needed (lowerPanelArea))
    {
        if (backgroundImage.isValid())
            g.drawImage (backgroundImage, 0, 500, 750, 230, 0, backgroundImage.getHeight() - 1, backgroundImage.getWidth(), 1);

        if (backingImage.isValid())
            g.drawImage (backingImage, { -75.0f, 460.0f, 900.0f, 299.70703125f }, juce::RectanglePlacement::stretchToFit);

        if (controlPanelImage.isValid())
            g.drawImage (controlPanelImage, { 0.0f, 500.0f, 750.0f, 230.0f }, juce::RectanglePlacement::centred);
    }

    if (! needed (indicatorArea))
        return;

    const auto status = statusFor (animation.correlation);
    g.setColour (juce::Colour (0x38000000));
    g.fillEllipse (481, 425, 32, 32);
    g.setColour (juce::Colour (status.colour).withMultipliedBrightness (1.2f));
    g.fillEllipse (485, 429, 24, 24);
    g.setColour (juce::Colour (0x70FFFFFF));
    g.fillEllipse (490, 433, 14, 14);

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.setFont (makeScribbleFont (lookAndFeel.scribbleTypeface, 18.0f));
    g.drawText ("MONO COMPATIBILITY", 525, 410, 210, 22, juce::Justification::centredLeft, true);
    g.setFont (makeScribbleFont (lookAndFeel.scribbleTypeface, 23.0f));
    g.drawText (status.word, 525, 434, 210, 26, juce::Justification::centredLeft, true);
}

void OrvalumeAudioProcessorEditor::resized()
{
    macroSlider.setBounds (194, 355, 74, 74);
    rainbowButton.setBounds (0, 0, 750, 500);

    for (int i = 0; i < 5; ++i)
    {
        const auto index = static_cast<size_t> (i);
        controlLabels[index].setBounds (20 + 145 * i, 527, 140, 30);
        controlSliders[index].setBounds (34 + 145 * i, 539, 112, 112);
    }

    // The sixth caption leans along the rainbow; the look-and-feel knows it by this name.
    auto& rainbowCaption = controlLabels[5];
    rainbowCaption.setName ("cloudAmountCaption");
    rainbowCaption.setFont (makeScribbleFont (lookAndFeel.scribbleTypeface, 16.0f));
    rainbowCaption.setBounds (636, 347, 116, 54);
    controlSliders[5].setBounds (602, 276, 104, 104);

    monoBelowLabel.setBounds (36, 660, 130, 30);
    monoBelowSlider.setBounds (171, 658, 539, 34);
}

void OrvalumeAudioProcessorEditor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedSeconds = static_cast<float> ((now - lastTimerMs) * 0.001);
    const auto eyeMoved = animation.step (elapsedSeconds, audioProcessor.inputPeak.exchange (0.0f), macroValue->load(),
                                          audioProcessor.outputCorrelation.load (std::memory_order_relaxed));
    lastTimerMs = now;

    if (eyeMoved)
        repaint (eyeArea);
    repaint (lampArea);
    repaint (indicatorArea);
}
