// The editor's paint: the window's layers, bottom to top. The scene is always drawn; each layer
// above it only where the area being painted reaches it.
#include "PluginEditor.h"

namespace
{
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

void fillEllipse (juce::Graphics& g, artwork::Point centre, float left, float top, float width, float height)
{
    g.fillEllipse (centre.x + left, centre.y + top, width, height);
}
} // namespace

void OrvalumeAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The timer repaints three small areas many times a second: layers that lie wholly outside
    // the area being painted are skipped, which changes no pixel.
    const auto needed = [&g] (const juce::Rectangle<int>& area) { return g.clipRegionIntersects (area); };

    paintScene (g);
    if (textPlateImage.isValid() && needed (artwork::captionArea))
        paintCaptionPlate (g);
    if (textPlateImage.isValid() && backgroundImage.isValid() && animation.eyeOpen < 1.0f && needed (eyeArea))
        paintEyeLids (g);
    if (needed (lampArea))
        paintLamps (g);
    if (needed (artwork::lowerPanelArea))
        paintLowerPanel (g);
    if (needed (indicatorArea))
        paintMonoCompatibility (g);
}

void OrvalumeAudioProcessorEditor::paintScene (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF379F8C));

    if (backgroundImage.isValid())
        windowScene.draw (g, backgroundImage, 750, 500);
}

void OrvalumeAudioProcessorEditor::paintCaptionPlate (juce::Graphics& g)
{
    // The plate carries the product caption that replaces the scene's.
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path caption;
    caption.addRectangle (artwork::captionPlate);
    g.reduceClipRegion (caption, artwork::toWindow());
    windowPlate.draw (g, textPlateImage, 750, 500);
}

void OrvalumeAudioProcessorEditor::paintEyeLids (juce::Graphics& g)
{
    // Inside the outline the plate's closed eye covers the scene's open one (the outline lies
    // within the plate's eye rectangle); the scene shows again only through the opening
    // between the lids.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (artwork::eyeOutlinePath(), artwork::toWindow());
    windowPlate.draw (g, textPlateImage, 750, 500);

    if (animation.eyeOpen <= 0.001f)
    {
        g.setColour (juce::Colour (0x73BEB7AA));
        g.strokePath (artwork::closedLidPath(), juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      artwork::toWindow());
    }
    else
    {
        g.reduceClipRegion (artwork::eyeOpeningPath (animation.eyeOpen), artwork::toWindow());
        windowScene.draw (g, backgroundImage, 750, 500);
    }
}

void OrvalumeAudioProcessorEditor::paintLamps (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (artwork::toWindow());
    for (size_t i = 0; i < artwork::lampCentres.size(); ++i)
    {
        const auto [centre, rgb] = artwork::lampCentres[i];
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

void OrvalumeAudioProcessorEditor::paintLowerPanel (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, 0, 500, 750, 230, 0, backgroundImage.getHeight() - 1, backgroundImage.getWidth(), 1);

    if (backingImage.isValid())
        g.drawImage (backingImage, { -75.0f, 460.0f, 900.0f, 299.70703125f }, juce::RectanglePlacement::stretchToFit);

    if (controlPanelImage.isValid())
        g.drawImage (controlPanelImage, { 0.0f, 500.0f, 750.0f, 230.0f }, juce::RectanglePlacement::centred);
}

void OrvalumeAudioProcessorEditor::paintMonoCompatibility (juce::Graphics& g)
{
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
