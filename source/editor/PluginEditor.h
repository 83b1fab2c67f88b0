#pragma once

#include "OrvalumeLookAndFeel.h"
#include "PluginProcessor.h"
#include "PolledAttachments.h"
#include "RainbowSecretButton.h"
#include "ResampledPicture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// What the editor animates: the level meter with its eight lamps, the eye that follows the
// macro, and the last output correlation. Plain arithmetic, advanced by real elapsed time so
// that a slow or irregular timer changes smoothness, not speed.
struct EditorAnimation
{
    static constexpr std::array<float, 8> lampThresholdsDb { -54.0f, -42.0f, -32.0f, -24.0f,
                                                             -16.0f, -10.0f, -5.0f, -1.0f };
    static constexpr float meterFloorDb = -100.0f;

    // The eye's resting openness for a macro value of 0 to 100.
    static float eyeTarget (float macroValue) noexcept;

    // One tick: elapsedSeconds since the previous one, the input peak gathered meanwhile
    // (linear), the macro's value and the output correlation. Returns whether the eye moved.
    bool step (float elapsedSeconds, float peak, float macroValue, float outputCorrelation) noexcept;

    float eyeOpen = 0.0f;
    std::array<float, 8> lamps {};
    float meterDb = meterFloorDb;
    float holdRemaining = 0.0f;
    float correlation = 1.0f;
};

class OrvalumeAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    explicit OrvalumeAudioProcessorEditor (OrvalumeAudioProcessor&);
    ~OrvalumeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The only parts of the window that the timer repaints.
    static const juce::Rectangle<int> eyeArea, lampArea, indicatorArea;

private:
    void timerCallback() override;

    // Attachments that never make the audio thread post to the message thread.
    using SliderAttachment = PolledSliderAttachment;
    using ButtonAttachment = PolledButtonAttachment;

    // Declaration order matters: every attachment comes after its control so that it is
    // destroyed first, and the look-and-feel outlives every component that draws with it.
    OrvalumeAudioProcessor& audioProcessor;
    OrvalumeLookAndFeel lookAndFeel;

    juce::Slider macroSlider;
    std::array<juce::Slider, 6> controlSliders;
    std::array<juce::Label, 6> controlLabels;
    std::array<std::unique_ptr<SliderAttachment>, 6> controlAttachments;

    juce::Slider monoBelowSlider;
    juce::Label monoBelowLabel;
    std::unique_ptr<SliderAttachment> monoBelowAttachment;

    juce::TooltipWindow tooltipWindow { this, 700 };
    RainbowSecretButton rainbowButton;
    std::unique_ptr<SliderAttachment> macroAttachment;
    std::unique_ptr<ButtonAttachment> rainbowAttachment;

    juce::Image backgroundImage;
    juce::Image controlPanelImage;
    juce::Image backingImage;
    juce::Image textPlateImage;

    std::atomic<float>* macroValue = nullptr;
    EditorAnimation animation;
    double lastTimerMs = 0.0;

    // The scene and the plate as the window shows them, kept ready for the repaints.
    ResampledPicture windowScene, windowPlate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalumeAudioProcessorEditor)
};
