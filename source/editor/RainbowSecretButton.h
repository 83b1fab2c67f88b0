#pragma once

#include "ResampledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The hidden switch of the rainbow bloom: a toggle with no face of its own that answers the
// mouse only where its image is opaque (the rainbow arc of the artwork), and shows that image
// faintly over the artwork while the mode is on.
class RainbowSecretButton : public juce::Button
{
public:
    RainbowSecretButton();
    // Any image may serve as mask and picture; it is stretched over the button's bounds.
    explicit RainbowSecretButton (juce::Image maskAndPicture);
    ~RainbowSecretButton() override;

    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const juce::Image rainbowImage;
    ResampledPicture shownImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RainbowSecretButton)
};
