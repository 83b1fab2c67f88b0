#pragma once

#include "Parameters.h"
#include "dsp/SoundstageChain.h"
#include "editor/EditorArtwork.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class OrvalumeAudioProcessor : public juce::AudioProcessor
{
private:
    // Declared first: outputCorrelation below refers into it.
    quorvane::dsp::SoundstageChain chain;

    // Each parameter's live plain value as the framework holds it, read once per block.
    struct LiveValue
    {
        const quorvane::parameters::Parameter* parameter;
        const std::atomic<float>* value;
    };
    std::array<LiveValue, quorvane::parameters::all.size()> liveValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalumeAudioProcessor)

public:
    OrvalumeAudioProcessor();
    ~OrvalumeAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The six percentage controls' IDs and names, in host order; the editor builds its knobs from these.
    static constexpr auto controlIds = quorvane::parameters::fieldOf (quorvane::parameters::controls, &quorvane::parameters::Parameter::id);
    static constexpr auto controlNames = quorvane::parameters::fieldOf (quorvane::parameters::controls, &quorvane::parameters::Parameter::name);

    juce::AudioProcessorValueTreeState parameterState;

    // Published for the editor: the audio thread only raises inputPeak, the editor takes it
    // with an exchange; outputCorrelation is the chain's latest output correlation. Both are
    // read while the audio thread writes them, which must never take a lock.
    static_assert (std::atomic<float>::is_always_lock_free);
    std::atomic<float>& outputCorrelation { chain.outputCorrelation };
    std::atomic<float> inputPeak { 0.0f };

private:
    // The editor's pictures, shared by every instance and decoded when the first editor opens,
    // so that no later editor of any instance decodes them again.
    SharedEditorArtwork editorArtwork;
};
