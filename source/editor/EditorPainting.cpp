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

struct Status
{
    const char* word;
    juce::uint32 colour;
};

Status shownStatus (EditorAnimation::MonoStatus status)
{
    switch (status)
    {
        case EditorAnimation::MonoStatus::safe: return { "SAFE", 0xFF43A15B };
        case EditorAnimation::MonoStatus::check: return { "CHECK", 0xFFDEAA36 };
        case EditorAnimation::MonoStatus::phaseRisk: break;
    }
    return { "PHASE RISK", 0xFFC33D33 };
}

void fillEllipse (juce::Graphics& g, artwork::Point centre, float left, float top, float width, float height)
{
    g.fillEllipse (centre.x + left, centre.y + top, width, height);
}
} // namespace

void OrvalumeAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The layers below the lamps that never move (scene, caption, the plate's closed eye, the
    // lower panel) are drawn once per process into a picture of the window; a paint copies it
    // and draws the moving layers over it, which shows exactly what drawing every layer would.
    // Nothing moving overlaps the lower panel, so drawing it before them changes no pixel.
    auto& pictures = artwork->pictures();
    const auto eyeClosedUnderTheLids = animation.eyeOpen < 1.0f;
    auto& still = eyeClosedUnderTheLids ? pictures.stillWindowEyeClosed : pictures.stillWindowEyeOpen;
    still.draw (g, getWidth(), getHeight(), [this, eyeClosedUnderTheLids] (juce::Graphics& once) { paintStillLayers (once, eyeClosedUnderTheLids); });

    // The animation repaints three small areas: a layer that lies wholly outside the area being
    // painted is skipped, which changes no pixel.
    const auto needed = [&g] (const juce::Rectangle<int>& area) { return g.clipRegionIntersects (area); };
    if (eyeClosedUnderTheLids && textPlateImage.isValid() && backgroundImage.isValid() && needed (eyeArea))
        paintEyeLids (g);
    if (needed (lampArea))
        paintLamps (g);
    if (needed (indicatorArea))
        paintMonoCompatibility (g);
}

void OrvalumeAudioProcessorEditor::paintStillLayers (juce::Graphics& g, bool eyeClosedUnderTheLids)
{
    paintScene (g);
    if (textPlateImage.isValid())
        paintCaptionPlate (g);
    if (eyeClosedUnderTheLids && textPlateImage.isValid() && backgroundImage.isValid())
        paintClosedEye (g);
    paintLowerPanel (g);
}

void OrvalumeAudioProcessorEditor::paintScene (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF379F8C));

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, 0, 0, 750, 500, 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
}

void OrvalumeAudioProcessorEditor::paintCaptionPlate (juce::Graphics& g)
{
    // The plate carries the product caption that replaces the scene's.
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path caption;
    caption.addRectangle (artwork::captionPlate);
    g.reduceClipRegion (caption, artwork::toWindow());
    g.drawImage (textPlateImage, 0, 0, 750, 500, 0, 0, textPlateImage.getWidth(), textPlateImage.getHeight());
}

void OrvalumeAudioProcessorEditor::paintClosedEye (juce::Graphics& g)
{
    // Inside the outline the plate's closed eye covers the scene's open one (the outline lies
    // within the plate's eye rectangle).
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (artwork::eyeOutlinePath(), artwork::toWindow());
    g.drawImage (textPlateImage, 0, 0, 750, 500, 0, 0, textPlateImage.getWidth(), textPlateImage.getHeight());
}

void OrvalumeAudioProcessorEditor::paintEyeLids (juce::Graphics& g)
{
    // The scene's open eye shows again only through the opening between the lids, which lies
    // inside the outline.
    if (animation.eyeOpen <= artwork::eyeClosedAtOrBelow)
    {
        g.setColour (juce::Colour (0x73BEB7AA));
        g.strokePath (artwork::closedLidPath(), juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      artwork::toWindow());
        return;
    }

    const juce::Graphics::ScopedSaveState state (g);
    const auto opening = artwork::eyeOpeningPath (animation.eyeOpen);
    g.reduceClipRegion (opening, artwork::toWindow());
    artwork->pictures().windowScene.draw (g, backgroundImage, 750, 500);

    // The lids' rims: a soft shadow along the inside of the opening's edge, so that the lids
    // read as lids lifting rather than a cut. It fades out from 40 to 80 % open,
    // where the scene's own painted liner takes over, so the step to fully open shows no jump.
    const auto rim = juce::jlimit (0.0f, 1.0f, (0.8f - animation.eyeOpen) / 0.4f);
    if (rim <= 0.0f)
        return;
    // Two strokes laid over each other, clipped to the opening, shade it from the edge inward:
    // darkest at the lids, gone 6 artwork pixels in.
    const juce::Colour lidInk (0xFF1A292B);
    g.setColour (lidInk.withAlpha (0.16f * rim));
    const auto edge = artwork::eyeOpeningPolygon (animation.eyeOpen);
    for (const auto width : { 12.0f, 5.0f })
        g.strokePath (edge, juce::PathStrokeType (width), artwork::toWindow());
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

    // On a display of more than one pixel per point the 1x panel would be enlarged and its torn
    // edge blurred; the panel drawn at twice the resolution goes in the same place instead.
    const auto& panel = g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f && controlPanelDoubleScaleImage.isValid()
                          ? controlPanelDoubleScaleImage
                          : controlPanelImage;
    if (panel.isValid())
        g.drawImage (panel, { 0.0f, 500.0f, 750.0f, 230.0f }, juce::RectanglePlacement::centred);
}

void OrvalumeAudioProcessorEditor::paintMonoCompatibility (juce::Graphics& g)
{
    const auto status = shownStatus (EditorAnimation::monoStatus (animation.correlation));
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
