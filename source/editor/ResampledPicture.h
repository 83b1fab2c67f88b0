#pragma once

#include <juce_graphics/juce_graphics.h>

// A large picture shown smaller, resampled once to the size it is shown at (per display pixel
// scale) and afterwards only copied: resampling is most of what drawing it again would cost.
// At whole-number pixel scales the copy is pixel for pixel what drawing the picture itself
// stretched to that size would show.
class ResampledPicture
{
public:
    // Draws the source stretched to 0, 0, width x height, with the context's opacity.
    void draw (juce::Graphics& g, const juce::Image& source, int width, int height)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (scale != pixelScale || width != shownWidth || height != shownHeight)
        {
            resampled = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (static_cast<float> (width) * scale)),
                                     juce::jmax (1, juce::roundToInt (static_cast<float> (height) * scale)), true);
            juce::Graphics resampling (resampled);
            resampling.addTransform (juce::AffineTransform::scale (scale));
            resampling.drawImage (source, 0, 0, width, height, 0, 0, source.getWidth(), source.getHeight());
            pixelScale = scale;
            shownWidth = width;
            shownHeight = height;
        }
        g.drawImageTransformed (resampled, juce::AffineTransform::scale (1.0f / pixelScale));
    }

private:
    juce::Image resampled;
    float pixelScale = 0.0f;
    int shownWidth = 0, shownHeight = 0;
};
