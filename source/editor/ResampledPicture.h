#pragma once

#include <juce_graphics/juce_graphics.h>

// Something costly to draw that never changes, drawn once at the size it is shown at (per display
// pixel scale) and afterwards only copied. At whole-number pixel scales the copy is pixel for
// pixel what drawing it directly would show.
class ResampledPicture
{
public:
    // An opaque picture is kept without alpha, which makes each copy cheaper.
    explicit ResampledPicture (juce::Image::PixelFormat kept = juce::Image::ARGB) : format (kept) {}

    // Shows what paintOnce (Graphics&) draws into 0, 0, width x height, with the context's
    // opacity; paintOnce runs only when the picture is first shown or the display scale changed.
    template <typename PaintOnce>
    void draw (juce::Graphics& g, int width, int height, PaintOnce&& paintOnce)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (scale != pixelScale || width != shownWidth || height != shownHeight)
        {
            resampled = juce::Image (format, juce::jmax (1, juce::roundToInt (static_cast<float> (width) * scale)),
                                     juce::jmax (1, juce::roundToInt (static_cast<float> (height) * scale)), true);
            juce::Graphics resampling (resampled);
            resampling.addTransform (juce::AffineTransform::scale (scale));
            paintOnce (resampling);
            pixelScale = scale;
            shownWidth = width;
            shownHeight = height;
        }
        g.drawImageTransformed (resampled, juce::AffineTransform::scale (1.0f / pixelScale));
    }

    // Shows the source stretched to 0, 0, width x height: a large picture shown smaller, whose
    // resampling is most of what drawing it again would cost.
    void draw (juce::Graphics& g, const juce::Image& source, int width, int height)
    {
        draw (g, width, height, [&] (juce::Graphics& resampling) { resampling.drawImage (source, 0, 0, width, height, 0, 0, source.getWidth(), source.getHeight()); });
    }

private:
    const juce::Image::PixelFormat format;
    juce::Image resampled;
    float pixelScale = 0.0f;
    int shownWidth = 0, shownHeight = 0;
};
