/*
 * Declares an editor window that holds its processor by reference, so the processor has to outlive
 * it; painting and layout are its only overrides.
 */
#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OrvalumeAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvalumeAudioProcessorEditor (OrvalumeAudioProcessor&);
    ~OrvalumeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    OrvalumeAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalumeAudioProcessorEditor)
};
