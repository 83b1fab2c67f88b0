/*
 * Opens a fixed 750 by 730 window filled with one flat colour; it adds no child components, so
 * resized has nothing to lay out.
 */
#include "PluginEditor.h"

OrvalumeAudioProcessorEditor::OrvalumeAudioProcessorEditor (OrvalumeAudioProcessor& p)
    : AudioProcessorEditor (&p), audioProcessor (p)
{
    setResizable (false, false);
    setSize (750, 730);
}

OrvalumeAudioProcessorEditor::~OrvalumeAudioProcessorEditor() = default;

void OrvalumeAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF379F8C));
}

void OrvalumeAudioProcessorEditor::resized() {}
