#pragma once

#include "ArtworkGeometry.h"
#include "EditorAnimation.h"
#include "EditorArtwork.h"
#include "OrvalumeLookAndFeel.h"
#include "PluginProcessor.h"
#include "PolledAttachments.h"
#include "RainbowSecretButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class OrvalumeAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvalumeAudioProcessorEditor (OrvalumeAudioProcessor&);
    ~OrvalumeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // One step of the animation, from what the processor published since the last one: what the
    // display's refresh runs about thirty times a second.
    void stepAnimation();

    // The only parts of the window that the animation repaints.
    static constexpr const juce::Rectangle<int>& eyeArea = artwork::eyeArea;
    static constexpr const juce::Rectangle<int>& lampArea = artwork::lampArea;
    static constexpr const juce::Rectangle<int>& indicatorArea = artwork::indicatorArea;

private:
    // Every refresh of the display: the controls show what another thread changed, and the
    // animation steps when its time has come.
    void onDisplayRefresh();

    // The layers of the window, bottom to top. The still ones never change and are drawn once,
    // into a picture of the window that every paint copies; the others are drawn over it.
    void paintStillLayers (juce::Graphics&, bool eyeClosedUnderTheLids);
    void paintScene (juce::Graphics&);
    void paintCaptionPlate (juce::Graphics&);
    void paintClosedEye (juce::Graphics&);
    void paintEyeLids (juce::Graphics&);
    void paintLamps (juce::Graphics&);
    void paintLowerPanel (juce::Graphics&);
    void paintMonoCompatibility (juce::Graphics&);

    // Attachments that never make the audio thread post to the message thread.
    using SliderAttachment = PolledSliderAttachment;
    using ButtonAttachment = PolledButtonAttachment;

    // Declaration order matters: every attachment comes after its control so that it is
    // destroyed first, and the look-and-feel outlives every component that draws with it.
    OrvalumeAudioProcessor& audioProcessor;
    SharedEditorArtwork artwork;
    OrvalumeLookAndFeel lookAndFeel;

    juce::Slider macroSlider;
    static constexpr size_t controlCount = OrvalumeAudioProcessor::controlIds.size();
    std::array<juce::Slider, controlCount> controlSliders;
    std::array<juce::Label, controlCount> controlLabels;
    std::array<std::unique_ptr<SliderAttachment>, controlCount> controlAttachments;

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
    // The panel drawn at twice the resolution, for displays of more than one pixel per point.
    juce::Image controlPanelDoubleScaleImage;

    std::atomic<float>* macroValue = nullptr;
    EditorAnimation animation;
    double lastStepMs = 0.0;

    // The editor keeps no timer of its own: the framework refreshes a window at the display's
    // rate whether anything changed or not, and the editor's work rides on that refresh instead
    // of waking the message thread again. Last, so that it stops before anything it reaches goes.
    juce::VBlankAttachment displayRefresh { this, [this] { onDisplayRefresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalumeAudioProcessorEditor)
};
